// A header that reaches the frame loop by a relative path, spaced out.
#pragma once
// clang-format off
#  include "../app/main_loop.h"
// clang-format on
