// The settings pages for app preferences, data and about, and their notice line.
#pragma once

#include "app/app_state.h"

// Empties the notice line.
void notice_clear();
