// The toolkit's single controls. They all follow one shape: geometry, the one
// shared hover/press test (kovra_pointer), input, drawing, result. Buttons act
// on release, check boxes, switches and sliders on press.
//
// Sections: lasting state; shared behaviour and painting; the button family;
// check box and switch; sliders; scroll bar; the keyboard of one-line text
// fields.
#include <cmath>
#include <cstdio>

#include "kovra_widgets_internal.h"

// ---- lasting state ----------------------------------------------------------

void kovra_widgets_reset() {
    // Drops a drag in progress as well as the lists and the focus. With scroll_dragging left at 1
    // and the button still held, the next scroll bar drawn would move from a start point that
    // belonged to another one.
    KovraState &s = kovra_state();
    s.active_slider = 0;
    s.scroll_dragging = 0;
    s.scroll_start_y = 0;
    s.scroll_start_value = 0;
    kovra_dropdown_forget_all();
    kovra_focus_forget();
}

int kovra_active_slider() { return kovra_state().active_slider; }

// ---- shared behaviour and painting ------------------------------------------

KovraPointer kovra_pointer(Rectangle area, int rule, bool honour_lists) {
    Vector2 mouse = kovra_mouse_position();
    bool hovered;
    if (rule == KOVRA_HOVER_STRICT) {
        // The strict rule works on whole pixels and leaves out the border on all four sides: an
        // area from x 10 with width 20 is hovered for mouse columns 11 to 29.
        int mx = (int)mouse.x;
        int my = (int)mouse.y;
        int x = (int)area.x;
        int y = (int)area.y;
        hovered = x < mx && mx < x + (int)area.width && y < my && my < y + (int)area.height;
    } else {
        hovered = plat::check_collision_point_rec(mouse, area);
    }
    KovraPointer p{};
    p.hovered = hovered;
    p.down = plat::is_mouse_button_down(plat::MOUSE_BUTTON_LEFT);
    // down is already filled in here although the pointer is elsewhere; slider_follows relies on
    // that to keep a drag going outside the hit area. pressed and released stay false.
    if (!hovered) return p;
    kovra_request_hand_cursor();
    // An open list over the control swallows the press and the release, but hovered stays true, so
    // the control still shows its hover face underneath.
    bool blocked = honour_lists && kovra_over_open_dropdown(mouse);
    p.pressed = !blocked && plat::is_mouse_button_pressed(plat::MOUSE_BUTTON_LEFT);
    p.released = !blocked && plat::is_mouse_button_released(plat::MOUSE_BUTTON_LEFT);
    return p;
}

void kovra_draw_raised(int x, int y, int w, int h, Color fill) {
    kovra_draw_bevel(x, y, w, h, kovra_lighten(fill, 40), kovra_darken(fill, 40));
}

// The same bevel as kovra_draw_raised with the two shades exchanged, which turns the lit edges
// into the shaded ones.
static void draw_sunken(int x, int y, int w, int h, Color fill) {
    kovra_draw_bevel(x, y, w, h, kovra_darken(fill, 40), kovra_lighten(fill, 40));
}

void kovra_draw_outline(int x, int y, int w, int h) {
    // An empty box is neither drawn nor reported to the extent and the probe.
    if (w <= 0 || h <= 0) return;
    plat::draw_rectangle_lines(x, y, w, h, kovra_colors().edge);
    kovra_extent_note(y + h);
    kovra_probe_boundary(x, y, w, h);
}

void kovra_draw_inset(int x, int y, int w, int h, int k1, int k2) {
    Color bg = kovra_colors().background;
    kovra_draw_bevel(x, y, w, h, kovra_darken(bg, k1), kovra_lighten(bg, k2));
}

// The face of the icon, link and pill buttons: sunken under the pointer, raised while held.
// idle_shade is how much the darker bevel edge is darkened when the button is idle.
KovraFace kovra_face_model(int idle_shade) {
    KovraColors c = kovra_colors();
    return KovraFace{c.button, c.button_hover, idle_shade, true, true};
}

KovraClick kovra_button_frame(int x, int y, int w, int h, int rule, bool honour_lists, const KovraFace &face,
                              const char *label, int kind) {
    const Rectangle area{(float)x, (float)y, (float)w, (float)h};
    KovraPointer p = kovra_pointer(area, rule, honour_lists);
    kovra_extent_note(y + h);
    // Taken before any drawing because its activate flag counts as a click below, just like a
    // release of the mouse.
    const KovraFocusHit f = kovra_focus_take(area, kind, label, nullptr, 0);
    // The bevel sits inside a one-pixel outline: the pale faces alone hardly
    // differ from the page, the outline is what shows where the button is.
    int bx = x + 1, by = y + 1, bw = w - 2, bh = h - 2;
    // The hover face is laid down in layers: fill, sunken or raised bevel, then a raised bevel
    // over it while the button is held. The icon or label is left to the caller, who draws it
    // after this returns.
    if (p.hovered) {
        plat::draw_rectangle(x, y, w, h, face.hover);
        if (face.hover_sunken)
            draw_sunken(bx, by, bw, bh, face.hover);
        else
            kovra_draw_raised(bx, by, bw, bh, face.hover);
        // A pressed button looks raised, a merely hovered one sunken.
        if (face.pressed_raised && p.down) kovra_draw_raised(bx, by, bw, bh, face.hover);
    } else {
        plat::draw_rectangle(x, y, w, h, face.idle);
        kovra_draw_bevel(bx, by, bw, bh, kovra_lighten(face.idle, 40), kovra_darken(face.idle, face.idle_shade));
    }
    kovra_draw_outline(x, y, w, h);
    // released is true only with the pointer over the area, so dragging off a button before
    // letting go cancels the click. Activation from the keyboard gives the same result without the
    // mouse.
    return KovraClick{p.released || f.activate ? 1 : 0, p.hovered ? 1 : 0};
}

static void set_out(int *out, int value) {
    if (out) *out = value;
}

// ---- the button family --------------------------------------------------------

static int icon_button_ex(int x, int y, int edge, int inset, Texture2D icon, int icon_number, int idle_shade,
                          int *out_hovered) {
    // The inset is added on both sides: an edge of 32 with an inset of 4 makes a 40 pixel square,
    // with the icon starting 4 pixels in.
    int side = edge + 2 * inset;
    KovraClick c = kovra_button_frame(x, y, side, side, KOVRA_HOVER_STRICT, true, kovra_face_model(idle_shade));
    kovra_draw_icon(icon, kovra_glyph_for_icon(icon_number), x + inset, y + inset, edge, kovra_colors().icon);
    set_out(out_hovered, c.hovered);
    return c.clicked;
}

int kovra_icon_button(int x, int y, int size_class, Texture2D icon, int icon_number, int *out_hovered) {
    return icon_button_ex(x, y, kovra_icon_size(size_class), kovra_icon_inset(size_class), icon, icon_number, 40,
                          out_hovered);
}

// Takes the edge and inset in pixels from the caller instead of a size class, and has a softer
// idle bevel, 20 against the 40 of kovra_icon_button.
int kovra_icon_button_sized(int x, int y, int icon_edge, int inset, Texture2D icon, int icon_number, int *out_hovered) {
    return icon_button_ex(x, y, icon_edge, inset, icon, icon_number, 20, out_hovered);
}

int kovra_link_button(int x, int y, int icon_edge, Texture2D icon, int icon_number, const char *url) {
    // x and y are the corner of the icon, not of the frame: the frame reaches pad pixels further
    // out on each side, so callers must leave that room.
    int pad = kovra_scale(4);
    KovraFace face = kovra_face_model(40);
    // Without the raised layer the button stays sunken while held.
    face.pressed_raised = false;
    KovraClick c = kovra_button_frame(x - pad, y - pad, icon_edge + 2 * pad, icon_edge + 2 * pad, KOVRA_HOVER_STRICT,
                                      true, face, nullptr, KOVRA_KIND_LINK);
    kovra_draw_icon(icon, kovra_glyph_for_icon(icon_number), x, y, icon_edge, kovra_colors().icon);
    // No click and no address both give 0, so -1 is left to mean that a click happened and the
    // address could not be opened.
    if (!c.clicked || !url || !url[0]) return 0;
    return plat::open_url(url) ? 1 : -1;
}

int kovra_pill_button(int cx, int y, const char *label, int *out_hovered, int max_w) {
    if (!label) label = "";
    int size = kovra_scale_clamped(20, 16, 22);
    int w = kovra_measure_text(label, size) + kovra_scale(20);
    // A max_w of 0 or less means no limit. The cap comes before x is worked out, so a shortened
    // pill is still centred on cx.
    if (max_w > 0 && w > max_w) w = max_w;
    int h = kovra_scale_clamped(30, 26, 34);
    int x = cx - w / 2;
    KovraClick c = kovra_button_frame(x, y, w, h, KOVRA_HOVER_STRICT, true, kovra_face_model(40), label);
    kovra_draw_text_in(label, x + kovra_scale(10), y, w - kovra_scale(20), h, size, kovra_colors().text, 1);
    set_out(out_hovered, c.hovered);
    return c.clicked;
}

int kovra_button(int x, int y, int w, int h, const char *label, int style, int *out_hovered) {
    KovraColors k = kovra_colors();
    // Starting point for the styles: both flags are false, so these buttons stay raised when
    // hovered and when held, and only the colour tells the states apart. An unknown style keeps
    // this face.
    KovraFace face{k.button, k.button_hover, 40, false, false};
    Color label_color = k.text;
    switch (style) {
    case KOVRA_BUTTON_MUTED:
        face.idle = kovra_darken(k.background, 14);
        face.hover = k.button;
        break;
    case KOVRA_BUTTON_DANGER:
        face.idle = KOVRA_DANGER_FACE;
        face.hover = KOVRA_DANGER_HOVER;
        label_color = WHITE;
        break;
    case KOVRA_BUTTON_QUIET:
        face.idle = kovra_darken(k.background, 10);
        face.hover = k.button;
        break;
    // Hover and idle get the same colour, and with an idle shade of 40 the bevels match too, so
    // the face does not change under the pointer.
    case KOVRA_BUTTON_FLAT: face.hover = k.button; break;
    default: break;
    }
    KovraClick c = kovra_button_frame(x, y, w, h, KOVRA_HOVER_EDGE, true, face, label);
    if (label) {
        const int pad = kovra_scale(4);
        kovra_draw_text_in(label, x + pad, y, w - 2 * pad, h, kovra_text_size(), label_color, 1);
    }
    set_out(out_hovered, c.hovered);
    return c.clicked;
}

void kovra_draw_selected_mark(int x, int y, int w, int h) {
    // At least two pixels thick and clear of the bevel, so the bar meets the
    // face on both sides rather than the face's shaded edge.
    int thick = kovra_scale(3) > 2 ? kovra_scale(3) : 2;
    int inset = kovra_scale(8);
    int bottom = kovra_scale(4) > 3 ? kovra_scale(4) : 3;
    // Draws nothing when the insets would use up the width or the bar would not fit with its
    // margin above and below. With a bar of 3 and a bottom margin of 4, a height of 11 is refused
    // and 12 accepted.
    if (w <= 2 * inset || h <= thick + 2 * bottom) return;
    Color c = kovra_colors().text;
    // The bar ends bottom pixels above the lower edge: for h 30, bottom 4 and thick 3 it starts at
    // y + 23 and covers three rows.
    int bar_y = y + h - bottom - thick;
    plat::draw_rectangle(x + inset, bar_y, w - 2 * inset, thick, c);
    // The probe's box is the bar with as much face above and below it, away
    // from the label: the face is what the box shows most.
    kovra_probe_mark(x + inset - thick, bar_y - thick, w - 2 * inset + 2 * thick, 3 * thick, c);
}

// ---- check box and switch ------------------------------------------------------

int kovra_checkbox(int x, int y, const char *label, int *value) {
    KovraColors k = kovra_colors();
    int box = kovra_scale(22);
    int changed = 0;
    // Only the box is clickable, not the label beside it.
    KovraPointer p = kovra_pointer(Rectangle{(float)x, (float)y, (float)box, (float)box}, KOVRA_HOVER_EDGE, true);
    // The focus takes the label in too: the ring shows what the box is for.
    const int label_w = label ? kovra_scale(10) + kovra_measure_text(label, kovra_text_size()) : 0;
    // This area is wider than the one given to kovra_pointer above, so the two must not be merged:
    // that would make the label clickable. A null value is reported as unticked.
    const KovraFocusHit f = kovra_focus_take(Rectangle{(float)x, (float)y, (float)(box + label_w), (float)box},
                                             KOVRA_KIND_CHECKBOX, label, nullptr, value && *value ? 1 : 0);
    // Any non-zero value counts as ticked and goes to 0; a null value leaves the box drawn but
    // inert. This runs before the drawing, so the new state shows in the same frame.
    if ((p.pressed || f.activate) && value) {
        *value = *value ? 0 : 1;
        changed = 1;
    }
    plat::draw_rectangle(x, y, box, box, k.button);
    kovra_draw_inset(x + 1, y + 1, box - 2, box - 2, 30, 20);
    kovra_draw_outline(x, y, box, box);
    if (value && *value) {
        int m = kovra_scale(4);
        // The tick is two strokes that meet at the bottom middle. With a box of 22 and a margin of
        // 4 they run from (4,4) to (11,18) and on to (18,4), counted from the corner.
        kovra_draw_stroke(x + m, y + m, x + box / 2, y + box - m, k.text);
        kovra_draw_stroke(x + box / 2, y + box - m, x + box - m, y + m, k.text);
    }
    if (label) {
        int size = kovra_text_size();
        kovra_draw_text(label, x + box + kovra_scale(10), kovra_text_center_y(label, y, box, size), size, k.text);
    }
    return changed;
}

int kovra_toggle(int x, int y, int w, int h, int *value, const char *left_label, const char *right_label, int max_w) {
    KovraColors k = kovra_colors();
    if (!left_label) left_label = "";
    if (!right_label) right_label = "";
    int size = kovra_text_size();
    int lw = kovra_measure_text(left_label, size);
    int rw = kovra_measure_text(right_label, size);
    int widest = lw > rw ? lw : rw;
    // Both halves get the room of the wider label, so the knob does not change size when it moves.
    // For a widest label of 50 at unscaled sizes, W is 6 + 2 * 66 = 138. The caller's w can only
    // widen this; max_w is applied last and wins.
    int W = kovra_scale(6) + 2 * (widest + kovra_scale(16));
    if (w > W) W = w;
    if (max_w > 0 && W > max_w) W = max_w;
    int H = h < kovra_scale(34) ? kovra_scale(34) : h;

    int changed = 0;
    Rectangle hit = kovra_hit_rect(x, y, W, H, kovra_scale(36), kovra_scale(36));
    KovraPointer p = kovra_pointer(hit, KOVRA_HOVER_EDGE, true);
    // Brings the value down to 0 or 1, so that it can be compared with wanted below; any non-zero
    // value means the right side.
    const int was = value && *value ? 1 : 0;
    const KovraFocusHit f = kovra_focus_take(Rectangle{(float)x, (float)y, (float)W, (float)H}, KOVRA_KIND_SWITCH,
                                             nullptr, was ? right_label : left_label, was);
    // Space flips it; the arrows pick the side they point to.
    const int wanted = f.step < 0 ? 0 : f.step > 0 ? 1 : (p.pressed || f.activate) ? !was : was;
    // Compared with was, not with *value: an arrow towards the side already chosen reports no
    // change, and a value such as 5 is left as it is when the right side is picked again.
    if (value && wanted != was) {
        *value = wanted;
        changed = 1;
    }
    // Read again after the possible change, so the knob moves in the frame of the press.
    int on = value && *value;

    // The 3 and 6 pixel insets stay unscaled: they only separate the track from the frame.
    plat::draw_rectangle(x, y, W, H, kovra_darken(k.background, 8));
    Rectangle track{(float)(x + 3), (float)(y + 3), (float)(W - 6), (float)(H - 6)};
    plat::draw_rectangle_rounded(track, 0.5f, 8, kovra_darken(k.background, 20));
    // Half the track inside the 3 pixel insets. With W 138 the knob is 66 wide, from x + 3 when
    // off and from x + 69 when on, ending 3 pixels before the right edge.
    int knob_w = (W - 6) / 2;
    int knob_x = on ? x + W - knob_w - 3 : x + 3;
    Rectangle knob{(float)knob_x, track.y, (float)knob_w, track.height};
    plat::draw_rectangle_rounded(knob, 0.5f, 8, k.button);
    // The knob's rim lies just inside it, so it never touches the frame.
    Rectangle rim{knob.x + 1, knob.y + 1, knob.width - 2, knob.height - 2};
    plat::draw_rectangle_rounded_lines(rim, 0.5f, 8, 1.0f, k.edge);
    kovra_draw_outline(x, y, W, H);

    // Drawn after the knob, which would otherwise cover the label of the chosen side. Each label
    // sits in the place the knob takes on its side.
    kovra_draw_text_in(left_label, x + 3, y, knob_w, H, size, k.text, 1);
    kovra_draw_text_in(right_label, x + W - knob_w - 3, y, knob_w, H, size, k.text, 1);
    return changed;
}

// ---- sliders -------------------------------------------------------------------

// The value for a position t in 0..1 along the track. An empty range (the
// start-speed editor's 1..speed when the speed is 1) pins the value to min.
static int slider_value_at(float t, int min, int max) {
    // t lies outside 0..1 whenever a drag runs past the ends of the track; clamping it keeps the
    // conversion to int below within the range.
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    if (max <= min) return min;
    // Adding a half rounds to the nearest step: in a range of 1 to 10, t 0.3 gives 2.7 + 0.5, cut
    // to 3, so the value is 4.
    int v = min + (int)(t * (float)(max - min) + 0.5f);
    if (v < min) v = min;
    if (v > max) v = max;
    return v;
}

// How far along the track the value lies, 0..1 (0 for an empty range).
static float slider_fraction(int value, int min, int max) {
    if (max <= min) return 0.0f;
    // The value is not clamped, so one outside the range gives a fraction outside 0..1;
    // kovra_vslider limits its fill for that reason.
    return (float)(value - min) / (float)(max - min);
}

// Shared press-and-drag logic of both sliders: returns true while this slider
// should follow the mouse in this frame.
static bool slider_follows(int id, Rectangle hit) {
    KovraState &s = kovra_state();
    bool down = plat::is_mouse_button_down(plat::MOUSE_BUTTON_LEFT);
    // Only the slider that owns the drag ends it. Since 0 stands for no drag, ids must be
    // non-zero, and two sliders with one id would move together.
    if (s.active_slider == id && !down) s.active_slider = 0;
    KovraPointer p = kovra_pointer(hit, KOVRA_HOVER_EDGE, true);
    if (p.pressed) s.active_slider = id;
    // A slider neither pressed now nor being dragged leaves its value alone, so
    // two sliders never move together.
    if (!p.pressed && s.active_slider != id) return false;
    // down does not depend on hovering, so the drag goes on when the mouse leaves the hit area,
    // until the button is let go.
    return p.down;
}

// Returns 1 only when the value really changes, so holding the mouse still on a slider does not
// report a change each frame.
static int store_value(int *value, int v) {
    if (*value == v) return 0;
    *value = v;
    return 1;
}

// The value after this frame's keys, when the slider has the focus: the
// arrows move a twentieth of the range (at least 1), Home and End to the ends.
static int slider_keys(const KovraFocusHit &f, int min, int max, int value) {
    // An empty range is left alone here, unlike in slider_value_at, which pins it to min.
    if (!f.focused || max <= min) return value;
    if (f.home) return min;
    if (f.end) return max;
    // A range of 0 to 100 moves by 5; a range of 0 to 10 would give 0, and the minimum of 1 keeps
    // the arrows working.
    int step = (max - min) / 20;
    if (step < 1) step = 1;
    // Worked out in 64 bits, so a value near the end of the int range cannot overflow before it is
    // clamped.
    long long v = (long long)value + (long long)f.value_step * step;
    if (v < min) v = min;
    if (v > max) v = max;
    return (int)v;
}

int kovra_slider(int id, int x, int y, int w, const char *label, int min, int max, int *value, const char *suffix) {
    if (!value) return 0;
    KovraColors k = kovra_colors();
    int size = kovra_text_size();
    int track_y = y + kovra_scale(28);
    int track_h = kovra_scale(8);
    int thumb_w = kovra_scale(12);
    int thumb_h = kovra_scale(22);
    // Centres the taller thumb on the track: with heights of 22 and 8 it starts 7 pixels above it.
    // The hit area is built from the thumb's height, so the thumb can be grabbed where it sticks
    // out.
    int thumb_y = track_y - (thumb_h - track_h) / 2;
    Rectangle hit = kovra_hit_rect(x, thumb_y, w, thumb_h, w, kovra_scale(36));

    // The texts show the value as it was when the call began.
    char text[32];
    std::snprintf(text, sizeof text, "%d%s", *value, suffix ? suffix : "");
    if (label) kovra_draw_text(label, x, y, size, k.text);
    kovra_draw_text(text, x + w - kovra_measure_text(text, size), y, size, k.text);

    plat::draw_rectangle(x, track_y, w, track_h, kovra_darken(k.background, 28));
    kovra_draw_inset(x + 1, track_y + 1, w - 2, track_h - 2, 55, 35);
    kovra_draw_outline(x, track_y, w, track_h);

    const KovraFocusHit f = kovra_focus_take(Rectangle{(float)x, (float)y, (float)w, (float)(thumb_y + thumb_h - y)},
                                             KOVRA_KIND_SLIDER, label, text, *value);
    // Keys come first and the mouse second, so a drag in the same frame decides the final value.
    // changed collects both, and stays 1 even if the mouse puts the old value back.
    int changed = store_value(value, slider_keys(f, min, max, *value));
    if (slider_follows(id, hit)) {
        // With x 100, w 200 and the mouse at 150, t is 0.25. The zero width test avoids a division
        // by zero.
        float t = w > 0 ? (kovra_mouse_position().x - (float)x) / (float)w : 0.0f;
        changed |= store_value(value, slider_value_at(t, min, max));
    }

    // Uses the value after the keys and the mouse, so the thumb follows without a frame of delay.
    // Its middle marks the value, so at either end half of it hangs over the track.
    int thumb_x = x + (int)(slider_fraction(*value, min, max) * (float)w) - thumb_w / 2;
    plat::draw_rectangle(thumb_x, thumb_y, thumb_w, thumb_h, k.button);
    kovra_draw_raised(thumb_x + 1, thumb_y + 1, thumb_w - 2, thumb_h - 2, k.button);
    kovra_draw_outline(thumb_x, thumb_y, thumb_w, thumb_h);
    return changed;
}

// cx is the middle of the track, and the value grows upwards, with min at the bottom. No suffix,
// label or value text is drawn; the text made below goes to the focus alone.
int kovra_vslider(int id, int cx, int y, int h, int min, int max, int *value) {
    if (!value) return 0;
    KovraColors k = kovra_colors();
    int track_w = kovra_scale(8);
    int track_x = cx - track_w / 2;
    Rectangle hit = kovra_hit_rect(track_x, y, track_w, h, kovra_scale(36), h);

    plat::draw_rectangle(track_x, y, track_w, h, kovra_darken(k.background, 28));
    kovra_draw_inset(track_x + 1, y + 1, track_w - 2, h - 2, 55, 35);

    char text[16];
    std::snprintf(text, sizeof text, "%d", *value);
    KovraFocusHit f =
        kovra_focus_take(Rectangle{(float)(cx - kovra_scale(10)), (float)y, (float)kovra_scale(20), (float)h},
                         KOVRA_KIND_SLIDER, nullptr, text, *value);
    int changed = store_value(value, slider_keys(f, min, max, *value));
    if (slider_follows(id, hit)) {
        // Screen y grows downwards, hence the 1 minus: with y 100, h 200 and the mouse at 150, t
        // is 0.75.
        float t = h > 0 ? 1.0f - (kovra_mouse_position().y - (float)y) / (float)h : 0.0f;
        changed |= store_value(value, slider_value_at(t, min, max));
    }

    int level = y + h - (int)(slider_fraction(*value, min, max) * (float)h);
    // Keeps the fill between the top and bottom of the track even when the value lies outside the
    // range; the thumb is placed from level itself.
    int fill_top = level < y + h ? level : y + h;
    if (fill_top < y) fill_top = y;
    if (y + h > fill_top) {
        plat::draw_rectangle(track_x, fill_top, track_w, y + h - fill_top, k.button_hover);
        kovra_draw_bevel(track_x, fill_top, track_w, y + h - fill_top, kovra_lighten(k.button_hover, 35),
                         kovra_darken(k.button_hover, 35));
    }

    int thumb_w = kovra_scale(20);
    int thumb_h = kovra_scale(12);
    int thumb_x = track_x - (thumb_w - track_w) / 2;
    // The thumb rests just above the level, with its lower edge a small gap over the fill, rather
    // than centred on it. At max it therefore stands above the top of the track, and callers need
    // that room.
    int thumb_y = level - thumb_h - kovra_scale(1);
    // Comes after the fill, which would paint over the frame, and before the thumb, which has to
    // cover it.
    kovra_draw_outline(track_x, y, track_w, h);
    plat::draw_rectangle(thumb_x, thumb_y, thumb_w, thumb_h, k.button);
    kovra_draw_raised(thumb_x + 1, thumb_y + 1, thumb_w - 2, thumb_h - 2, k.button);
    kovra_draw_outline(thumb_x, thumb_y, thumb_w, thumb_h);
    return changed;
}

// ---- scroll bar ------------------------------------------------------------------

int kovra_scrollbar(int x, int y, int track_h, int content_h, int *scroll, int max_scroll) {
    // Nothing to scroll: no bar is drawn and 0 comes back, while a drawn bar gives 1. The result
    // tells whether a bar is there, not whether *scroll changed.
    if (max_scroll < 1 || !scroll) return 0;
    KovraState &s = kovra_state();
    KovraColors k = kovra_colors();
    int bar_w = kovra_scale(8);
    int inset = kovra_scale(2);

    int thumb_len = track_h;
    // The thumb takes the share of the track that the track has of the content: 200 pixels of
    // track for 800 of content give a thumb of 50.
    if (content_h > 0) thumb_len = (int)((float)track_h / (float)content_h * (float)track_h);
    if (thumb_len < kovra_scale(24)) thumb_len = kovra_scale(24);
    // Must follow the minimum above: on a track shorter than that minimum the thumb fills the
    // track, and travel is 0, not negative.
    if (thumb_len > track_h) thumb_len = track_h;
    // Room the thumb travels in; none when it fills the track.
    int travel = track_h - thumb_len;

    int thumb_y = y;
    // With a travel of 150, a scroll of 300 out of 600 puts the thumb 75 pixels down. This is done
    // before the mouse is read, so a drag shows in the thumb at the next call.
    if (travel > 0) thumb_y = y + (int)((float)*scroll / (float)max_scroll * (float)travel);
    Rectangle thumb{(float)(x + inset), (float)thumb_y, (float)(bar_w - 2 * inset), (float)thumb_len};

    // The scroll bar is placed in window pixels by its callers, so it reads the raw mouse.
    Vector2 mouse = plat::get_mouse_position();
    bool over = plat::check_collision_point_rec(mouse, thumb);
    if (plat::is_mouse_button_down(plat::MOUSE_BUTTON_LEFT)) {
        // The drag state is one set for the whole toolkit, not one per bar. While it is on, the
        // pointer need not stay over the thumb.
        if (s.scroll_dragging) {
            if (travel > 0) {
                // Measured from where the drag began, not from the last frame, so rounding does
                // not add up. With a travel of 150 and a max_scroll of 600, 30 pixels of mouse
                // movement scroll by 120. The product is 64 bits wide, as it can exceed an int.
                long long moved = (long long)((int)mouse.y - s.scroll_start_y) * max_scroll / travel;
                long long v = s.scroll_start_value + moved;
                if (v < 0) v = 0;
                if (v > max_scroll) v = max_scroll;
                *scroll = (int)v;
            }
        } else if (over) {
            // The first frame only notes the grab point and the scroll at that moment; the content
            // does not jump to the mouse.
            s.scroll_dragging = 1;
            s.scroll_start_y = (int)mouse.y;
            s.scroll_start_value = *scroll;
        }
    } else {
        s.scroll_dragging = 0;
    }

    plat::draw_rectangle(x, y, bar_w, track_h, kovra_darken(k.background, 20));
    Color fill = (over || s.scroll_dragging) ? k.button_hover : kovra_lighten(k.button, 20);
    plat::draw_rectangle_rec(thumb, fill);
    kovra_draw_bevel((int)thumb.x, (int)thumb.y, (int)thumb.width, (int)thumb.height, kovra_darken(fill, 40),
                     kovra_lighten(fill, 40));
    return 1;
}

// ---- one-line text fields ---------------------------------------------------

bool kovra_field_next_step(int *next, KovraFieldStep *out) {
    // Hands out one editing step per call, in the order the events arrived, so typed characters
    // and keys keep their sequence. The caller starts *next at 0 for a new frame's events and
    // calls until false comes back.
    if (!next || !out) return false;
    const int count = plat::get_input_event_count();
    while (*next >= 0 && *next < count) {
        // The index moves on before the event is looked at, so one that is skipped below is not
        // met again and the loop ends.
        const plat::InputEvent e = plat::get_input_event((*next)++);
        if (e.type == plat::INPUT_CHAR) {
            *out = KovraFieldStep{KOVRA_FIELD_CHAR, e.value};
            return true;
        }
        // Arrows, Backspace and Delete are taken from key events other than a first press too,
        // while Home, End and Enter need INPUT_KEY_PRESS, so one Enter press submits once.
        const bool press = e.type == plat::INPUT_KEY_PRESS;
        int kind = -1;
        switch (e.value) {
        case plat::KEY_LEFT: kind = KOVRA_FIELD_LEFT; break;
        case plat::KEY_RIGHT: kind = KOVRA_FIELD_RIGHT; break;
        case plat::KEY_BACKSPACE: kind = KOVRA_FIELD_BACKSPACE; break;
        case plat::KEY_DELETE: kind = KOVRA_FIELD_DELETE; break;
        case plat::KEY_HOME: kind = press ? KOVRA_FIELD_HOME : -1; break;
        case plat::KEY_END: kind = press ? KOVRA_FIELD_END : -1; break;
        case plat::KEY_ENTER:
        case plat::KEY_KP_ENTER: kind = press ? KOVRA_FIELD_SUBMIT : -1; break;
        default: break;
        }
        // Other keys give no step; the search goes on with the next event rather than ending the
        // caller's loop early.
        if (kind < 0) continue;
        *out = KovraFieldStep{kind, 0};
        return true;
    }
    // The events are used up and *out is left untouched, so the caller must not read it after
    // false.
    return false;
}
