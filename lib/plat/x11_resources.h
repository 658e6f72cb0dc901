// What an X11 desktop tells its programs through the resource database
// (x11_resources.cpp). Apart from the other files for the same reason as
// x11_icon.h: Xlib's headers name types that clash with the layer's own.
#pragma once

#include <string>

namespace plat::detail {

// The RESOURCE_MANAGER text of the display SDL uses (xrdb's merged
// resources, where the desktop writes Xft.dpi); empty without an X display
// or without resources.
std::string x11_resource_text();

} // namespace plat::detail
