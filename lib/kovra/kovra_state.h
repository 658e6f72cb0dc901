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
    // keyboard focus (focus.cpp): the focused control is the n-th that asked
    // for focus in a frame; the counts are of the frame before, which is what
    // Tab and the arrows move through
    int focus_index;           // -1: none
    int focus_visible;         // shown since the first Tab
    int focus_count;           // controls that asked in this frame
    int focus_lo, focus_hi;    // reachable range of the last frame (a dialog narrows it)
    int focus_modal_base;      // this frame's first control of a dialog, -1 without one
    int focus_group;           // the group being declared, 0 outside any
    int focus_next_group;      // the next group number to hand out
    int focus_groups[256];     // group of each control of the last frame
    int focus_groups_now[256]; // of this frame, being filled
    int focus_step;            // arrow of this frame: -1, 0, +1 for the focused control
    int focus_value_step;      // the same read as more or less: Up is more
    int focus_activate;        // Enter or Space pressed for the focused control
    int focus_home, focus_end; // Home or End pressed for the focused control
    int focus_seen;            // the focused control was met in this frame
    Rectangle focus_rect;      // where the focused control was drawn
    int focus_ring_wanted;     // draw the ring at the end of the frame
    int focus_serial;          // grows whenever the focused control changes
    int focus_described_index; // the index the description belongs to
    char focus_name[128];      // a name for the next control (icon-only buttons)
    char focus_label[128];     // the focused control's name
    char focus_value[128];     // its state as text
    int focus_kind;
    int focus_number; // the value of a slider, the state of a switch or box
    // tooltips: the name of the control under the pointer and how long it has been there
    char tooltip_text[128];
    char tooltip_seen[128];
    int tooltip_frames;
    Rectangle tooltip_rect;
    // textures shown inside dialogs and headers
    Texture2D dialog_gear;
    Texture2D dialog_close;
};

KovraState &kovra_state();
