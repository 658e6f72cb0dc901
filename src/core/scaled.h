// Layout lengths are written at the 320 x 560 design size; S turns one into
// pixels at the window's current interface scale. Short because layout code
// uses it in nearly every expression.
#pragma once

#include "kovra.h"

inline int S(int v) { return kovra_scale(v); }
