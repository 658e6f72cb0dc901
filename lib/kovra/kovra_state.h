// The toolkit's lasting state, kept in one record for the whole run so that
// every value a control may read between frames is in one visible place.
// Internal to the toolkit: screens go through the functions of kovra.h.
#pragma once

#include "plat.h"

struct KovraState {
    // scale and sizes
    float scale;
    int screen_w, screen_h;
    int layout_w, layout_h;
    Camera2D camera;
    int *hand_cursor;
    // text and colours
    Font font;
    Color text, background, circle, button, button_hover, icon;
    Color muted, edge, disc;
    // controls: the slider being dragged (0 none) and the one scroll-bar drag
    int active_slider;
    int scroll_dragging;
    int scroll_start_y;
    int scroll_start_value;
    // the lowest edge of text and control drawn since kovra_extent_reset
    int extent_bottom;
    // textures shown inside dialogs and headers
    Texture2D dialog_gear;
    Texture2D dialog_close;
};

KovraState &kovra_state();
