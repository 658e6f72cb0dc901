// Text helpers the settings pages share (settings_pages.cpp, the Data tab).
#pragma once

#include <string>

#include "plat.h"

namespace settings_detail {

// A text button's width for its label.
int button_width(const char *label);
// A piece too wide for w keeps its end (the part naming a file or folder)
// behind "...".
std::string fit_end(const std::string &piece, int w, int size);
// Draws text in lines no wider than w, broken at spaces; returns the lines used.
int draw_wrapped(const char *text, int x, int y, int w, Color color);

} // namespace settings_detail
