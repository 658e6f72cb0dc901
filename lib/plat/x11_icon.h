// The window's icon in every size on X11 (x11_icon.cpp). Apart from the
// other files because Xlib's headers name types (Font, Window, Display) that
// clash with the layer's own.
#pragma once

struct SDL_Window;

namespace plat::detail {

struct IconPixels {
    int width, height;
    const unsigned char *rgba; // width * height RGBA8 pixels, row by row
};

// Puts every picture into the window's _NET_WM_ICON property; false when the
// window is not an X11 one or no picture has pixels.
bool set_x11_window_icons(SDL_Window *window, const IconPixels *icons, int count);

} // namespace plat::detail
