// The switcher on home and the Programs tab. The tab lists the shown
// programs in their order; a row is marked by a click, and the buttons under
// the list act on the marked one. A name is typed in place of the row.
#include "settings/programs_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/scaled.h"
#include "kovra.h"
#include "locale/locale.h"
#include "settings/programs.h"
#include "speech/speech.h"

namespace {

bool released() { return plat::is_mouse_button_released(plat::MOUSE_BUTTON_LEFT); }

// The end of the text cut so it fits in width at size, with "..." after it.
void fit_text(const char *text, int size, int width, char *out, size_t out_size) {
    std::snprintf(out, out_size, "%s", text);
    if (kovra_measure_text(out, size) <= width) return;
    size_t n = std::strlen(out);
    while (n > 0) {
        do n--;
        while (n > 0 && ((unsigned char)out[n] & 0xC0) == 0x80);
        std::snprintf(out + n, out_size - n, "...");
        if (kovra_measure_text(out, size) <= width) return;
    }
}

void append_codepoint(char *text, size_t size, int cp) {
    char enc[5] = {};
    if (cp < 0x20 || cp == 0x7F || cp > 0x10FFFF) return;
    if (cp < 0x80) {
        enc[0] = (char)cp;
    } else if (cp < 0x800) {
        enc[0] = (char)(0xC0 | (cp >> 6));
        enc[1] = (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        enc[0] = (char)(0xE0 | (cp >> 12));
        enc[1] = (char)(0x80 | ((cp >> 6) & 0x3F));
        enc[2] = (char)(0x80 | (cp & 0x3F));
    } else {
        enc[0] = (char)(0xF0 | (cp >> 18));
        enc[1] = (char)(0x80 | ((cp >> 12) & 0x3F));
        enc[2] = (char)(0x80 | ((cp >> 6) & 0x3F));
        enc[3] = (char)(0x80 | (cp & 0x3F));
    }
    size_t used = std::strlen(text), add = std::strlen(enc);
    if (used + add < size) std::memcpy(text + used, enc, add + 1);
}

void remove_last_codepoint(char *text) {
    size_t n = std::strlen(text);
    if (n == 0) return;
    do n--;
    while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80);
    text[n] = '\0';
}

void start_edit(AppState *app, int index) {
    ProgramsPage &pg = app->programs_page;
    pg.cursor = index;
    pg.editing = 1;
    std::snprintf(pg.edit_text, sizeof pg.edit_text, "%s", program_display_name(&app->programs.items[index]));
}

// Typed characters, Backspace and Enter for the name; the name is kept when
// Enter comes with something left of it.
void edit_keys(AppState *app) {
    ProgramsPage &pg = app->programs_page;
    KovraFieldStep step;
    for (int next = 0; pg.editing && kovra_field_next_step(&next, &step);) {
        switch (step.kind) {
        case KOVRA_FIELD_CHAR: append_codepoint(pg.edit_text, sizeof pg.edit_text, step.codepoint); break;
        case KOVRA_FIELD_BACKSPACE: remove_last_codepoint(pg.edit_text); break;
        case KOVRA_FIELD_SUBMIT:
            if (programs_rename(app, pg.cursor, pg.edit_text)) pg.editing = 0;
            break;
        default: break;
        }
    }
}

// Buttons placed left to right, on to the next line when the row is full.
struct Flow {
    int x0, w, x, y, h, gap;
    bool button(const char *label, int style = KOVRA_BUTTON_MUTED) {
        const int bw = std::min(kovra_measure_text(label, kovra_text_size()) + S(24), w);
        if (x > x0 && x + bw > x0 + w) {
            x = x0;
            y += h + gap;
        }
        const bool clicked = kovra_button(x, y, bw, h, label, style) != 0;
        x += bw + gap;
        return clicked;
    }
    int bottom() const { return y + h; }
};

} // namespace

bool program_switcher_shown(const AppState *app) { return programs_neighbour(&app->programs, 1) >= 0; }

void program_switcher(AppState *app, int cx, int y, int h) {
    ProgramList *list = &app->programs;
    if (!program_switcher_shown(app)) return;
    int step = 0;
    // Left and Right switch programs, unless a focused control (the tab
    // bar, say) is what they are meant for.
    if (!kovra_focus_owns_keys()) {
        if (plat::is_key_pressed(plat::KEY_LEFT)) step = -1;
        if (plat::is_key_pressed(plat::KEY_RIGHT)) step = 1;
    }

    const KovraColors c = kovra_colors();
    const int edge = S(16), inset = S(4), side = edge + 2 * inset;
    const int room = std::min(S(260), g_frame_w - 2 * kovra_side_margin());
    const int name_w = room - 2 * (side + S(6));
    const char *name =
        list->chosen >= 0 ? program_display_name(&list->items[list->chosen]) : locale_get("program_own_settings");
    // A bitmap font: the whole size, a long name cut.
    const int size = kovra_text_size();
    char shown[PROGRAM_NAME_MAX + 4];
    fit_text(name, size, name_w - S(12), shown, sizeof shown);
    const int left = cx - room / 2;
    kovra_name_next(locale_get("name_program_previous"));
    if (kovra_icon_button_sized(left, y + (h - side) / 2, edge, inset, app->icons[ICON_BACKWARD], 5)) step = -1;
    char spoken[PROGRAM_NAME_MAX + 64];
    std::snprintf(spoken, sizeof spoken, locale_get("program_values_note"), name);
    kovra_name_next(spoken);
    bool by_name = false; // the name's own button: read aloud as it changes under the ring
    if (kovra_button(cx - name_w / 2, y, name_w, h, nullptr, KOVRA_BUTTON_QUIET)) {
        step = 1;
        by_name = true;
    }
    kovra_draw_text(shown, cx - kovra_measure_text(shown, size) / 2, kovra_text_center_y(shown, y, h, size), size,
                    list->chosen >= 0 ? c.text : c.muted);
    kovra_name_next(locale_get("name_program_next"));
    if (kovra_icon_button_sized(left + room - side, y + (h - side) / 2, edge, inset, app->icons[ICON_FORWARD], 6))
        step = 1;
    if (step == 0) return;
    int next = programs_neighbour(list, step);
    if (next >= 0 && next != list->chosen) {
        programs_choose(app, next);
        // Changed by a key or an arrow button: the new program is said.
        if (!by_name && list->chosen >= 0) {
            std::snprintf(spoken, sizeof spoken, locale_get("program_values_note"),
                          program_display_name(&list->items[list->chosen]));
            speech_announce(spoken);
        }
    }
}

int settings_program_note_height(const AppState *app) {
    const ProgramList &list = app->programs;
    return list.chosen >= 0 && list.chosen < list.count ? kovra_text_size() + S(4) : 0;
}

void settings_program_note(const AppState *app, int cx, int w, int y) {
    if (!settings_program_note_height(app)) return;
    const ProgramList &list = app->programs;
    char text[160];
    std::snprintf(text, sizeof text, locale_get("program_values_note"), program_display_name(&list.items[list.chosen]));
    // The glyphs are drawn from a bitmap: whole text size, cut rather than shrunk.
    const int size = kovra_text_size();
    char shown[160];
    fit_text(text, size, w, shown, sizeof shown);
    kovra_draw_text(shown, cx - kovra_measure_text(shown, size) / 2, y, size, kovra_colors().muted);
}

bool programs_page_editing(const AppState *app) { return app->programs_page.editing != 0; }

bool programs_page_cancel_edit(AppState *app) {
    if (!app->programs_page.editing) return false;
    app->programs_page.editing = 0;
    return true;
}

namespace {

// The buttons for the list, from y; where they end. The ones acting on a
// row are there only while a row is marked.
int programs_toolbar(AppState *app, int cx, int cw, int y) {
    ProgramList *list = &app->programs;
    ProgramsPage &pg = app->programs_page;
    Flow flow{cx, cw, cx, y, S(36), S(8)};
    if (pg.editing) {
        if (flow.button(locale_get("program_rename_done")) && programs_rename(app, pg.cursor, pg.edit_text))
            pg.editing = 0;
        if (flow.button(locale_get("cancel_button"))) pg.editing = 0;
        return flow.bottom();
    }
    if (list->count < PROGRAMS_MAX && flow.button(locale_get("program_save_current"))) {
        char name[PROGRAM_NAME_MAX];
        int shown_count = 0;
        for (int i = 0; i < list->count; i++) shown_count += list->items[i].hidden ? 0 : 1;
        std::snprintf(name, sizeof name, locale_get("program_new_name"), shown_count + 1);
        const int index = programs_add_current(app, name);
        // Named at once: the number is only a placeholder.
        if (index >= 0) start_edit(app, index);
        return flow.bottom();
    }
    if (programs_any_hidden(list) && flow.button(locale_get("program_show_builtins"))) programs_show_hidden(app);
    if (pg.cursor < 0) return flow.bottom();
    const int i = pg.cursor;
    flow.x = cx;
    flow.y = flow.bottom() + S(8);
    if (flow.button(locale_get("program_use"))) programs_choose(app, i);
    if (flow.button(locale_get("program_rename"))) start_edit(app, i);
    if (flow.button(locale_get("program_move_up"))) pg.cursor = programs_move(app, i, -1);
    if (flow.button(locale_get("program_move_down"))) pg.cursor = programs_move(app, i, 1);
    const bool builtin = list->items[i].builtin != 0;
    if (flow.button(locale_get(builtin ? "program_hide" : "program_delete"), KOVRA_BUTTON_DANGER)) {
        programs_remove(app, i);
        pg.cursor = -1;
    }
    return flow.bottom();
}

} // namespace

void settings_programs_tab(AppState *app, int cx, int cw, int y) {
    ProgramList *list = &app->programs;
    ProgramsPage &pg = app->programs_page;
    const KovraColors c = kovra_colors();
    const int ts = kovra_text_size();
    if (pg.cursor >= list->count || (pg.cursor >= 0 && list->items[pg.cursor].hidden)) pg.cursor = -1;
    // The program in use is marked when the tab opens.
    if (pg.cursor < 0 && !pg.editing) pg.cursor = list->chosen;
    if (pg.cursor < 0) pg.editing = 0;
    if (pg.editing) edit_keys(app);

    // The buttons first, so that a long list never pushes them out of reach;
    // the list scrolls in the room below them.
    const int top = programs_toolbar(app, cx, cw, y) + S(14);
    const int row_h = S(34), pitch = row_h + S(4);
    int rows = 0;
    for (int i = 0; i < list->count; i++) rows += list->items[i].hidden ? 0 : 1;
    const int bottom = g_frame_h - S(12);
    const int view_h = std::max(row_h, bottom - top);
    const int content_h = rows * pitch - S(4);
    const int max_scroll = std::max(0, content_h - view_h);
    const Vector2 m = kovra_mouse_position();
    const bool in_view = plat::check_collision_point_rec(m, Rectangle{(float)cx, (float)top, (float)cw, (float)view_h});
    if (in_view) pg.scroll -= (int)(plat::get_mouse_wheel_move() * (float)pitch);
    pg.scroll = std::clamp(pg.scroll, 0, max_scroll);
    const int bar_w = max_scroll > 0 ? S(10) : 0;
    const int list_w = cw - (bar_w ? bar_w + S(6) : 0);

    const Camera2D cam = app->camera;
    const float zoom = cam.zoom > 0 ? cam.zoom : 1.0f;
    plat::begin_scissor_mode((int)(cam.offset.x + (float)cx * zoom), (int)(cam.offset.y + (float)top * zoom),
                             (int)((float)cw * zoom), (int)((float)view_h * zoom));
    int ry = top - pg.scroll;
    // The rows are one group for the keyboard: Tab reaches the list, the
    // arrows walk it (scrolling the row walked to into view), Enter or Space
    // marks a row as a click does.
    kovra_group_begin();
    for (int i = 0; i < list->count; i++) {
        const Program &p = list->items[i];
        if (p.hidden) continue;
        const int row_top = ry;
        ry += pitch;
        const bool editing_this = i == pg.cursor && pg.editing;
        if (!editing_this) {
            const KovraFocusHit hit =
                kovra_focus_take(Rectangle{(float)cx, (float)row_top, (float)list_w, (float)row_h}, KOVRA_KIND_CHOICE,
                                 program_display_name(&p), "", i == pg.cursor ? 1 : 0);
            if (hit.focused && kovra_focus_shown()) {
                if (row_top < top) pg.scroll -= top - row_top;
                if (row_top + row_h > top + view_h) pg.scroll += row_top + row_h - (top + view_h);
            }
            if (hit.activate) {
                pg.cursor = i;
                pg.editing = 0;
            }
        }
        if (row_top + row_h < top || row_top > top + view_h) continue;
        const bool marked = i == pg.cursor;
        const bool over = in_view && plat::check_collision_point_rec(
                                         m, Rectangle{(float)cx, (float)row_top, (float)list_w, (float)row_h});
        Color fill = marked ? c.button : over ? c.button_hover : kovra_darken(c.background, 8);
        plat::draw_rectangle(cx, row_top, list_w, row_h, fill);
        kovra_draw_bevel(cx, row_top, list_w, row_h, kovra_lighten(fill, 35), kovra_darken(fill, 45));
        if (over) app->hand_cursor = 1;
        // The program in use carries a word saying so at the row's end.
        int tag_w = 0;
        if (i == list->chosen) {
            const char *tag = locale_get("program_in_use");
            tag_w = kovra_measure_text(tag, ts) + S(12);
            kovra_draw_text(tag, cx + list_w - tag_w, kovra_text_center_y(tag, row_top, row_h, ts), ts, c.muted);
        }
        const int name_room = list_w - S(20) - tag_w;
        if (marked && pg.editing) {
            const int fx = cx + S(6), fw = name_room + S(4);
            plat::draw_rectangle(fx, row_top + S(4), fw, row_h - S(8), c.background);
            kovra_draw_bevel(fx, row_top + S(4), fw, row_h - S(8), kovra_darken(c.background, 45),
                             kovra_lighten(c.background, 35));
            // The end of a long name, where the caret is.
            const char *t = pg.edit_text;
            while (*t && kovra_measure_text(t, ts) > fw - S(12)) {
                t++;
                while (((unsigned char)*t & 0xC0) == 0x80) t++;
            }
            const int tx = fx + S(4);
            kovra_draw_text(t, tx, kovra_text_center_y(t, row_top, row_h, ts), ts, c.text);
            if (app->reduce_motion || ((app->session.tick / 24) & 1) == 0) {
                const int caret = tx + kovra_measure_text(t, ts) + S(1);
                plat::draw_line(caret, row_top + S(8), caret, row_top + row_h - S(8), c.text);
            }
        } else {
            const char *name = program_display_name(&p);
            char shown[PROGRAM_NAME_MAX + 4];
            fit_text(name, ts, name_room, shown, sizeof shown);
            kovra_draw_text(shown, cx + S(10), kovra_text_center_y(shown, row_top, row_h, ts), ts, c.text);
        }
        if (over && released() && !(marked && pg.editing)) {
            pg.cursor = i;
            pg.editing = 0;
        }
    }
    kovra_group_end();
    plat::end_scissor_mode();
    // The page's own clip again, for the settings screen to end.
    plat::begin_scissor_mode((int)cam.offset.x, (int)(cam.offset.y + (float)kovra_header_height() * zoom),
                             (int)((float)g_frame_w * zoom), (int)((float)(g_frame_h - kovra_header_height()) * zoom));
    if (max_scroll > 0) kovra_scrollbar(cx + cw - bar_w, top, view_h, content_h, &pg.scroll, max_scroll);
}
