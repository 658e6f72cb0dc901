// The window's icon in every size on X11. SDL_SetWindowIcon takes a single
// surface, so a window manager asking for a 16-pixel title-bar icon or a
// 128-pixel switcher entry would scale that one picture; the _NET_WM_ICON
// property can hold them all and the window manager picks the nearest.
#include "x11_icon.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace plat::detail {

bool set_x11_window_icons(SDL_Window *window, const IconPixels *icons, int count) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;

    // Per picture: width, height, then its pixels row by row as ARGB. Xlib
    // takes the items of a 32-bit property as longs, whatever a long's size.
    std::vector<unsigned long> items;
    for (int i = 0; i < count; i++) {
        const IconPixels &icon = icons[i];
        if (!icon.rgba || icon.width <= 0 || icon.height <= 0) continue;
        const unsigned char *rgba = icon.rgba;
        const size_t pixels = (size_t)icon.width * (size_t)icon.height;
        items.reserve(items.size() + 2 + pixels);
        items.push_back((unsigned long)icon.width);
        items.push_back((unsigned long)icon.height);
        for (size_t k = 0; k < pixels; k++) {
            const unsigned char *px = rgba + 4 * k;
            items.push_back((unsigned long)px[3] << 24 | (unsigned long)px[0] << 16 | (unsigned long)px[1] << 8 |
                            (unsigned long)px[2]);
        }
    }
    if (items.empty()) return false;

    Display *display = info.info.x11.display;
    const Atom net_wm_icon = XInternAtom(display, "_NET_WM_ICON", False);
    XChangeProperty(display, info.info.x11.window, net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(items.data()), (int)items.size());
    XFlush(display);
    return true;
}

} // namespace plat::detail
