// The window's handle for other programs. Kept apart from the rest of the
// layer: the X11 headers SDL_syswm.h pulls in define names (Font, None, Bool)
// that collide with ours, so not even plat.h is included here.
#include <SDL_syswm.h>
#include <cstdio>
#include <string>

namespace plat {
namespace detail {
SDL_Window *sdl_window(); // window.cpp
} // namespace detail

std::string window_parent_handle() {
    SDL_Window *window = detail::sdl_window();
    if (!window) return {};
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return {};
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        char handle[32];
        std::snprintf(handle, sizeof handle, "x11:%lx", static_cast<unsigned long>(info.info.x11.window));
        return handle;
    }
#endif
    // Wayland would need an exported surface handle (xdg-foreign), which SDL
    // 2.26 does not offer: the portal then opens its dialog unparented.
    return {};
}

} // namespace plat
