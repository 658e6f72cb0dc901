// What the control, widget and rich-text files share and the screens need not
// see: the widgets' one lasting-state record, the single hover/press behaviour
// every clickable control goes through, and the button face painter.
#pragma once

#include "kovra.h"
#include "kovra_state.h"

// The active slider, the scroll-bar drag and the dialog icons live in the
// toolkit's one state record (kovra_state); the dropdown slots are the
// dropdown's own cache, kept in dropdown.cpp.
void kovra_dropdown_forget_all();
// Counts frames for telling a dialog that opens from one that stays.
void kovra_dialog_frame_done();
// The header close button's name (kovra_set_close_name).
const char *kovra_close_name();

// Strict: x < mouse x < x + w (and likewise for y) on the truncated mouse.
// Edge: the left and top edges count, the right and bottom ones do not.
enum KovraHoverRule { KOVRA_HOVER_STRICT = 0, KOVRA_HOVER_EDGE = 1 };

// This frame's pointer seen from one control.
struct KovraPointer {
    bool hovered;
    bool down;
    bool pressed;  // went down this frame while hovered and not over an open list
    bool released; // came up this frame while hovered and not over an open list
};

// The one hover/press test. A hovered control always asks for the hand cursor.
// With honour_lists, presses and releases over an open dropdown list do not count.
KovraPointer kovra_pointer(Rectangle area, int rule, bool honour_lists);

// How a button paints its face.
struct KovraFace {
    Color idle;          // fill when not hovered
    Color hover;         // fill when hovered
    int idle_shade;      // darkening of the idle bevel's bottom-right edge
    bool hover_sunken;   // hovered: sunken bevel (else raised)
    bool pressed_raised; // hovered and mouse down: raised bevel over it
};

struct KovraClick {
    int clicked; // released over it this frame
    int hovered;
};

// The button family's full behaviour: hover test, face, bevel, click on release
// or on Enter or Space while it has the keyboard focus (asked for as `kind`
// under `label`, or under the name given by kovra_name_next).
KovraClick kovra_button_frame(int x, int y, int w, int h, int rule, bool honour_lists, const KovraFace &face,
                              const char *label = nullptr, int kind = KOVRA_KIND_BUTTON);
// The face every icon-style button uses (icon buttons, pill, tabs).
KovraFace kovra_face_model(int idle_shade);

// A whole texture in (x, y, edge, edge) tinted, or the glyph when its id is 0.
void kovra_draw_icon(Texture2D icon, int glyph, int x, int y, int edge, Color tint);
// The inset frame of tracks, boxes and panels: the background darkened by k1
// on the top-left edges and lightened by k2 on the bottom-right ones.
void kovra_draw_inset(int x, int y, int w, int h, int k1, int k2);
void kovra_draw_raised(int x, int y, int w, int h, Color fill);
// The one-pixel outline in the edge colour that marks a control's boundary.
void kovra_draw_outline(int x, int y, int w, int h);
// A line from pixel to pixel, both ends included, as thick as S(1): one pixel
// at the design size, so marks and glyph strokes do not thin out on large windows.
void kovra_draw_stroke(int x1, int y1, int x2, int y2, Color c);
