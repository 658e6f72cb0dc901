// Reads the X server's resource database once, before the window exists.
// GNOME and KDE put the desktop's text scale there as Xft.dpi (192 on a 2x
// screen) and every toolkit sizes itself from it, so a window that ignores it
// opens at half the size of its neighbours.
#include "x11_resources.h"

#include <X11/Xlib.h>
#include <cstdlib>

namespace plat::detail {

std::string x11_resource_text() {
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name) return {};
    // A connection of its own: SDL's is made later, and this one is closed
    // again straight away.
    Display *display = XOpenDisplay(name);
    if (!display) return {};
    std::string text;
    if (const char *resources = XResourceManagerString(display)) text = resources;
    XCloseDisplay(display);
    return text;
}

} // namespace plat::detail
