// The dropdown: a closed field drawn in place and a list panel that the screen
// draws last, over everything else. It is the one widget whose state outlives
// a frame (open flag, scroll, drag tracking), kept in eight fixed slots.
#include <cstdlib>

#include "kovra_widgets_internal.h"

// The dropdown cache: slots are used in order and never freed.
struct DropdownTable {
    DropdownState slots[KOVRA_DROPDOWN_SLOTS];
    int count;
};

static DropdownTable &table() {
    static DropdownTable t{};
    return t;
}

void kovra_dropdown_forget_all() { table() = DropdownTable{}; }

int kovra_dropdown_close_all() {
    int closed = 0;
    DropdownTable &t = table();
    for (int i = 0; i < t.count; i++) {
        if (!t.slots[i].open) continue;
        t.slots[i].open = 0;
        t.slots[i].tracking = t.slots[i].dragging = t.slots[i].key_pick = 0;
        closed++;
    }
    return closed;
}

DropdownState *kovra_dropdown_state(int id) {
    DropdownTable &s = table();
    for (int i = 0; i < s.count; i++)
        if (s.slots[i].id == id) return &s.slots[i];
    if (s.count < KOVRA_DROPDOWN_SLOTS) {
        DropdownState *slot = &s.slots[s.count++];
        *slot = DropdownState{};
        slot->id = id;
        return slot;
    }
    // A ninth dropdown takes slot 0 over as it is, open flag and scroll included.
    s.slots[0].id = id;
    return &s.slots[0];
}

// The selected item's text, or null when there is none to show.
static const char *selected_text(const DropdownState *d) {
    if (!d->items || !d->selected || d->count <= 0) return nullptr;
    int i = *d->selected;
    if (i < 0 || i >= d->count) return nullptr;
    return d->items[i];
}

// A downward chevron at the field's right end: the field opens a list.
static void draw_chevron(const DropdownState *d, Color c) {
    int a = kovra_scale(8) / 2;
    int cx = d->x + d->w - kovra_scale(24);
    int cy = d->y + d->h / 2;
    int top = cy - a / 2, tip = top + a;
    for (int t = 0; t < 2; t++) {
        kovra_draw_stroke(cx - a, top + t, cx, tip + t, c);
        kovra_draw_stroke(cx, tip + t, cx + a, top + t, c);
    }
    kovra_probe_icon(cx - a, top, 2 * a + 1, a + 2, c);
}

static Rectangle rect(int x, int y, int w, int h) { return Rectangle{(float)x, (float)y, (float)w, (float)h}; }

int kovra_dropdown(int id, int x, int y, int w, int h, const char *const *items, int count, int *selected) {
    DropdownState *d = kovra_dropdown_state(id);
    d->x = x;
    d->y = y;
    d->w = w;
    d->h = h;
    d->items = items;
    d->count = count;
    d->selected = selected;
    int result = 0;

    // The field's own press is not blocked by open lists: it is how a list closes.
    KovraPointer p = kovra_pointer(rect(x, y, w, h), KOVRA_HOVER_EDGE, false);
    const char *shown = selected_text(d);
    // While the keys walk an open list, the row walked to is what is read out.
    if (d->open && d->hot >= 0 && d->hot < count && items) shown = items[d->hot];
    const KovraFocusHit f =
        kovra_focus_take(rect(x, y, w, h), KOVRA_KIND_DROPDOWN, nullptr, shown, selected ? *selected : -1);
    const bool usable = count > 0 && items && selected;
    if (f.focused && d->open && usable) {
        // The keys walk the open list; Enter or Space take the row walked to.
        if (f.step != 0) d->hot = (d->hot + f.step + count) % count;
        if (f.home) d->hot = 0;
        if (f.end) d->hot = count - 1;
        if (f.activate) d->key_pick = 1;
    } else if (f.activate && usable) {
        d->open = 1;
        d->just_opened = 0;
        d->scroll = 0;
        d->dragging = 0;
        d->tracking = 0;
        d->hot = *selected >= 0 && *selected < count ? *selected : 0;
    } else if (f.step != 0 && usable) {
        // The arrows on a closed field step its selection, without wrapping.
        int next = *selected + f.step;
        if (next >= 0 && next < count && next != *selected) {
            *selected = next;
            result = 1;
        }
    }
    if (p.pressed) {
        d->open = d->open ? 0 : 1;
        if (d->open) {
            d->just_opened = 1;
            d->scroll = 0;
            d->dragging = 0;
            d->tracking = 0;
            d->hot = -1;
        }
    }
    // The wheel over a closed field steps through the items. With no items there
    // is nothing to step to (and the wrap-around would divide by zero).
    float wheel = plat::get_mouse_wheel_move();
    if (wheel != 0.0f && p.hovered && !d->open && count > 0 && items && selected) {
        long long cur = *selected;
        long long next = wheel > 0.0f ? (cur + 1) % count : (count + cur - 1) % count;
        // A selection that was far out of range still lands on an item.
        if (next < 0) next += count;
        if (next < 0 || next >= count) next = 0;
        *selected = (int)next;
        result = 1;
    }

    KovraColors k = kovra_colors();
    plat::draw_rectangle_rounded(rect(x, y, w, h), 0.3f, 8, kovra_darken(k.background, 8));
    plat::draw_rectangle_rounded_lines(rect(x + 1, y + 1, w - 2, h - 2), 0.3f, 8, 1.0f, k.edge);
    kovra_probe_boundary(x, y, w, h);
    const char *text = selected_text(d);
    if (text) {
        int size = kovra_text_size();
        kovra_draw_text(text, x + kovra_scale(12), kovra_text_center_y(text, y, h, size), size, k.text);
    }
    // In the text colour rather than black, so it shows on the dark themes' fields too.
    draw_chevron(d, k.text);
    return result;
}

void kovra_dropdown_geometry(const DropdownState *slot, int *out_top, int *out_height, int *out_content) {
    int top = 0, height = 0, content = 0;
    if (slot) {
        top = slot->y + slot->h + kovra_scale(4);
        int below = kovra_screen_height() - top - kovra_scale(16);
        int above = slot->y - kovra_scale(16);
        if (above < 0) above = 0;
        int room = below > above ? below : above;
        content = kovra_scale(4) + slot->h * slot->count + kovra_scale(4);
        height = content;
        if (content > room && slot->h > 0) {
            int rows = (room - kovra_scale(8)) / slot->h;
            if (rows < 1) rows = 1;
            height = rows * slot->h + kovra_scale(8);
        }
    }
    if (out_top) *out_top = top;
    if (out_height) *out_height = height;
    if (out_content) *out_content = content;
}

static bool list_shown(const DropdownState *d) { return d->open && d->items && d->count > 0 && d->selected; }

static void close_list(DropdownState *d) {
    d->open = 0;
    d->tracking = 0;
    d->dragging = 0;
}

int kovra_dropdown_list(int id) {
    DropdownState *d = kovra_dropdown_state(id);
    if (!list_shown(d)) return 0;

    int top, height, content;
    kovra_dropdown_geometry(d, &top, &height, &content);
    int max_scroll = content - height > 0 ? content - height : 0;
    if (d->key_pick) {
        d->key_pick = 0;
        if (d->hot >= 0 && d->hot < d->count) {
            *d->selected = d->hot;
            close_list(d);
            d->scroll = 0;
            return 1;
        }
    }
    // The row the keys walk to stays in sight.
    if (d->hot >= 0 && d->hot < d->count) {
        int row_top = kovra_scale(4) + d->hot * d->h;
        if (row_top < d->scroll) d->scroll = row_top;
        if (row_top + d->h > d->scroll + height) d->scroll = row_top + d->h - height;
    }
    if (d->scroll > max_scroll) d->scroll = max_scroll;
    if (d->scroll < 0) d->scroll = 0;
    bool scrolls = content - height > 0;
    int row_w = scrolls ? d->w - kovra_scale(8) - kovra_scale(2) : d->w;
    Rectangle panel = rect(d->x, top, d->w, height);

    Vector2 mouse = kovra_mouse_position();
    int my = (int)mouse.y;
    bool down = plat::is_mouse_button_down(plat::MOUSE_BUTTON_LEFT);
    bool pressed = plat::is_mouse_button_pressed(plat::MOUSE_BUTTON_LEFT);
    bool released = plat::is_mouse_button_released(plat::MOUSE_BUTTON_LEFT);

    // Drag to scroll: a hold that moves more than S(8) scrolls and selects nothing.
    if (down) {
        if (!d->tracking) {
            d->tracking = 1;
            d->last_y = my;
            d->dragging = 0;
        } else {
            if (!d->dragging && std::abs(d->last_y - my) > kovra_scale(8)) d->dragging = 1;
            if (d->dragging && scrolls) {
                int v = d->scroll + d->last_y - my;
                if (v < 0) v = 0;
                if (v > max_scroll) v = max_scroll;
                d->scroll = v;
                d->last_y = my;
            }
        }
    } else {
        d->tracking = 0;
    }

    // A press outside field and panel closes the list; the press that opened it
    // neither closes it nor selects.
    if (pressed) {
        if (!d->just_opened && !plat::check_collision_point_rec(mouse, rect(d->x, d->y, d->w, d->h)) &&
            !plat::check_collision_point_rec(mouse, panel)) {
            close_list(d);
            return 0;
        }
    } else {
        d->just_opened = 0;
    }

    float wheel = plat::get_mouse_wheel_move();
    if (wheel != 0.0f && scrolls && plat::check_collision_point_rec(mouse, panel)) {
        int v = d->scroll - (int)(wheel * (float)d->h);
        if (v < 0) v = 0;
        if (v > max_scroll) v = max_scroll;
        d->scroll = v;
    }

    KovraColors k = kovra_colors();
    plat::draw_rectangle(d->x, top, d->w, height, k.button);
    kovra_draw_inset(d->x, top, d->w, height, 30, 20);

    Camera2D cam = kovra_camera();
    plat::begin_scissor_mode((int)(cam.zoom * (float)d->x + cam.offset.x), (int)(cam.offset.y + (float)top * cam.zoom),
                             (int)((float)d->w * cam.zoom), (int)((float)height * cam.zoom));
    int size = kovra_text_size();
    for (int i = 0; i < d->count; i++) {
        int r = top + kovra_scale(4) + i * d->h - d->scroll;
        if (r + d->h < top || r >= top + height) continue;
        // Only the visible part of a row counts: a row cut by the panel's edge
        // cannot be chosen through the field or the space below the panel.
        bool over = plat::check_collision_point_rec(mouse, rect(d->x, r, row_w, d->h)) &&
                    plat::check_collision_point_rec(mouse, panel);
        if (i == d->hot && !over) {
            plat::draw_rectangle(d->x, r, d->w, d->h, k.button_hover);
            plat::draw_rectangle_lines(d->x + 1, r, d->w - 2, d->h, k.text);
        }
        if (over) {
            plat::draw_rectangle(d->x, r, d->w, d->h, k.button_hover);
            kovra_request_hand_cursor();
            if (released && !d->just_opened && !d->dragging) {
                *d->selected = i;
                close_list(d);
                d->just_opened = 0;
                d->scroll = 0;
                plat::end_scissor_mode();
                return 1;
            }
        }
        const char *item = d->items[i];
        if (item) kovra_draw_text(item, d->x + kovra_scale(12), kovra_text_center_y(item, r, d->h, size), size, k.text);
    }
    plat::end_scissor_mode();

    if (scrolls)
        kovra_scrollbar(d->x + d->w - kovra_scale(8), top + kovra_scale(2), height - kovra_scale(4), content,
                        &d->scroll, max_scroll);
    draw_chevron(d, k.text);
    return 0;
}

int kovra_over_open_dropdown(Vector2 point) {
    DropdownTable &s = table();
    for (int i = 0; i < s.count; i++) {
        const DropdownState *d = &s.slots[i];
        if (!d->open || d->count < 1) continue;
        int top, height;
        kovra_dropdown_geometry(d, &top, &height);
        if (plat::check_collision_point_rec(point, rect(d->x, top, d->w, height))) return 1;
    }
    return 0;
}
