// The history screen's frame: the tree of years, months, days, sessions and
// rounds drawn from the kept session list, with wheel and scroll-bar scrolling.
// Rows react only inside the list's viewport, so a row scrolled under the
// header or below the list cannot be clicked by accident.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/app_state.h"
#include "core/scaled.h"
#include "history/history.h"
#include "history/history_screen.h"
#include "history/history_screen_internal.h"
#include "history/progress_view.h"
#include "kovra.h"
#include "kovra_keys.h"
#include "locale/locale.h"

namespace {

long long run_key(const HistoryEntry &e, int kind) {
    long long key = (long long)e.year * 10000 + (long long)e.month * 100 + e.day;
    return kind == HISTORY_RUN_YEAR ? key / 10000 : kind == HISTORY_RUN_MONTH ? key / 100 : key;
}

// Counts the rows the tree shows for the current selection, a run at a time.
int count_rows(const AppState *app, const std::vector<HistoryEntry> &list, int open_index, int col_w) {
    const HistoryState &h = app->history;
    const size_t n = list.size();
    int rows = 0;
    bool has_day = false;
    for (size_t y = 0; y < n;) {
        const size_t y_end = history_run_end(list, y, HISTORY_RUN_YEAR);
        rows++;
        if (h.level >= 1 && list[y].year == h.selected_year) {
            for (size_t m = y; m < y_end;) {
                const size_t m_end = history_run_end(list, m, HISTORY_RUN_MONTH);
                rows++;
                if (h.level >= 2 && list[m].month == h.selected_month) {
                    for (size_t d = m; d < m_end; d = history_run_end(list, d, HISTORY_RUN_DAY)) {
                        rows++;
                        if (list[d].day == h.selected_day) has_day = true;
                    }
                }
                m = m_end;
            }
        }
        y = y_end;
    }
    if (h.level < 3 || !has_day) return rows;
    size_t begin = 0, end = 0;
    history_selected_day_run(app, list, &begin, &end);
    if (h.level >= 4) {
        int editor = 1;
        for (size_t i = begin; i < end; i++) editor += history_editor_block_rows(list[i], col_w);
        return editor;
    }
    rows += (int)(end - begin);
    if (open_index >= 0) rows += list[(size_t)open_index].hold_count;
    return rows;
}

void close_edit_and_scroll(AppState *app) {
    history_close_edit(app);
    app->history.scroll_offset = 0;
}

// Shows the tree or the chart. Leaving the list drops any edit or pending
// deletion in it.
void set_view(AppState *app, int view) {
    close_edit_and_scroll(app);
    history_clear_delete(app);
    app->history.view = view;
}

// Tab turns between the list and the chart, as the header's switch does, but
// not while a dialog waits for an answer or the edit field holds typing that
// the switch would throw away. Alt+Tab belongs to the window manager.
void view_key(AppState *app) {
    if (!plat::is_key_pressed(plat::KEY_TAB) || app->dialog_open || app->history.edit_active) return;
    // Once the focus ring is shown, Tab walks the controls (the switch among them).
    if (kovra_focus_shown()) return;
    if (plat::is_key_down(plat::KEY_LEFT_ALT) || plat::is_key_down(plat::KEY_RIGHT_ALT)) return;
    set_view(app, app->history.view == HISTORY_VIEW_PROGRESS ? HISTORY_VIEW_LIST : HISTORY_VIEW_PROGRESS);
}

// The header: title, the List/Progress switch and the close button; 1 when
// closed. Where title and switch do not both fit, the switch wins: the tab
// bar already said where the user is.
int history_header(AppState *app) {
    HistoryState &h = app->history;
    const char *title = locale_get("history_title");
    const char *left = locale_get("progress_view_list");
    const char *right = locale_get("progress_view_chart");
    const int size = kovra_text_size();
    const int switch_w = S(6) + 2 * (std::max(kovra_measure_text(left, size), kovra_measure_text(right, size)) + S(16));
    const int switch_h = S(34);
    const int close_x = kovra_screen_width() - S(40) - S(8);
    int x = S(16) + kovra_measure_text(title, size) + S(16);
    const bool with_title = x + switch_w <= close_x - S(8);
    if (!with_title) x = S(16);
    kovra_header(with_title ? title : nullptr, 0);
    int value = h.view == HISTORY_VIEW_PROGRESS ? 1 : 0;
    kovra_name_next(title);
    // Never under the close button: in a narrow window the labels shrink instead.
    if (kovra_toggle(x, (kovra_header_height() - switch_h) / 2, switch_w, switch_h, &value, left, right,
                     close_x - S(8) - x))
        set_view(app, value ? HISTORY_VIEW_PROGRESS : HISTORY_VIEW_LIST);
    // The close button after the switch: Tab goes left to right, as the eye does.
    return kovra_header_close();
}

} // namespace

// ---- Shared with the day editor ----

namespace {

RichTextSpec refusal_spec(const char *key, int w) {
    RichTextSpec spec{};
    spec.text = locale_get(key);
    spec.width = w;
    spec.size = S(16);
    spec.line_gap = S(4);
    spec.color = kovra_error_color(kovra_darken(kovra_colors().background, 10));
    return spec;
}

} // namespace

int history_refusal_height(const char *key, int w) {
    if (!key || !key[0] || w <= 0) return 0;
    return kovra_rich_text_height(refusal_spec(key, w)) + 2 * S(8);
}

void history_refusal_band(const char *key, int x, int w, int top) {
    const int band_h = history_refusal_height(key, w);
    if (band_h <= 0) return;
    const KovraColors c = kovra_colors();
    plat::draw_rectangle(0, top, g_frame_w, band_h, kovra_darken(c.background, 10));
    plat::draw_line(0, top, g_frame_w, top, kovra_darken(c.background, 42));
    int y = top + S(8);
    kovra_rich_text_draw(refusal_spec(key, w), x, &y);
}

void history_conflict_mark(int x, int y, int row_h) {
    const KovraColors c = kovra_colors();
    plat::draw_rectangle(x + S(2), y + S(4), S(5), row_h - S(8), kovra_error_color(c.background));
}

void history_session_key(const HistoryEntry &e, char *buf, size_t size) {
    snprintf(buf, size, "%s%02d%02d%02d", e.table_kind ? "table-" : "velu-", e.hour % 100, e.minute % 100,
             e.second % 100);
}

const char *history_table_kind_name(int kind) {
    switch (kind) {
    case 1: return locale_get("table_kind_co2");
    case 2: return locale_get("table_kind_o2");
    default: return locale_get("table_kind_max");
    }
}

void history_format_program(const HistoryEntry *e, bool with_values, char *buf, size_t size) {
    if (!buf || size == 0) return;
    buf[0] = '\0';
    if (!e || !e->has_program) return;
    char name[256];
    const char *shown = e->program_name[0] ? e->program_name : locale_get("history_program_own");
    if (with_values) {
        char values[96];
        locale_format(values, sizeof values, "history_program_values", e->program_rounds, e->program_breaths,
                      e->program_speed);
        snprintf(name, sizeof name, "%s (%s)", shown, values);
    } else {
        snprintf(name, sizeof name, "%s", shown);
    }
    locale_format(buf, size, "history_program", name);
}

size_t history_run_end(const std::vector<HistoryEntry> &list, size_t i, int kind) {
    if (i >= list.size()) return list.size();
    const long long key = run_key(list[i], kind);
    auto it = std::partition_point(list.begin() + (long)i, list.end(),
                                   [&](const HistoryEntry &e) { return run_key(e, kind) == key; });
    return (size_t)(it - list.begin());
}

void history_selected_day_run(const AppState *app, const std::vector<HistoryEntry> &list, size_t *begin, size_t *end) {
    const HistoryState &h = app->history;
    HistoryEntry probe{};
    probe.year = h.selected_year;
    probe.month = h.selected_month;
    probe.day = h.selected_day;
    const long long key = run_key(probe, HISTORY_RUN_DAY);
    // Newest first: keys fall along the list.
    auto lo = std::partition_point(list.begin(), list.end(),
                                   [&](const HistoryEntry &e) { return run_key(e, HISTORY_RUN_DAY) > key; });
    auto hi =
        std::partition_point(lo, list.end(), [&](const HistoryEntry &e) { return run_key(e, HISTORY_RUN_DAY) == key; });
    *begin = (size_t)(lo - list.begin());
    *end = (size_t)(hi - list.begin());
}

// ---- Rows and labels ----

int history_row(AppState *app, int x, int y, int w, int h, const char *label, int selected, int indent) {
    Vector2 m = kovra_mouse_position();
    int mx = (int)m.x, my = (int)m.y;
    bool hovered = mx > x && mx < x + w && my > y && my < y + h;
    const KovraFocusHit f = kovra_focus_take(Rectangle{(float)x, (float)y, (float)w, (float)h}, KOVRA_KIND_BUTTON,
                                             label, nullptr, selected);
    KovraColors c = kovra_colors();
    Color fill, tl, br;
    if (!hovered) {
        fill = selected ? c.button : kovra_darken(c.background, 6);
        tl = kovra_lighten(c.button, 28);
        br = kovra_darken(c.button, 20);
    } else {
        fill = selected ? c.button_hover : kovra_darken(c.button_hover, 6);
        if (plat::is_mouse_button_down(plat::MOUSE_BUTTON_LEFT)) {
            tl = kovra_lighten(c.button_hover, 40);
            br = kovra_darken(c.button_hover, 40);
        } else {
            tl = kovra_darken(c.button_hover, 40);
            br = kovra_lighten(c.button_hover, 40);
        }
    }
    plat::draw_rectangle(x, y, w, h, fill);
    kovra_draw_bevel(x, y, w, h, tl, br);
    if (hovered && app) app->hand_cursor = 1;
    int s = S(16);
    kovra_draw_text(label, x + S(indent), kovra_text_center_y(label, y, h, s), s, c.text);
    return (hovered && plat::is_mouse_button_released(plat::MOUSE_BUTTON_LEFT)) || f.activate;
}

void history_format_session_label(const HistoryEntry *entry, char *buf, size_t size) {
    if (!buf || size == 0 || !entry) return;
    if (entry->table_kind) {
        int longest = 0;
        for (int i = 0; i < entry->hold_count && i < HISTORY_MAX_HOLDS; i++)
            longest = std::max(longest, entry->holds[i]);
        locale_format(buf, size, "history_table_label", entry->hour, entry->minute,
                      history_table_kind_name(entry->table_kind), longest);
        return;
    }
    locale_format(buf, size, "history_session_label", entry->hour, entry->minute, entry->average_hold);
}

void history_format_round_label(const HistoryEntry *entry, int round, char *buf) {
    if (!buf || !entry) return;
    int hold = round >= 0 && round < HISTORY_MAX_HOLDS ? entry->holds[round] : 0;
    locale_format(buf, 96, "history_round_label", round + 1, hold);
}

// ---- The frame ----

void history_screen(AppState *app) {
    if (!app) return;
    HistoryState &h = app->history;
    const int W = g_frame_w, H = g_frame_h;
    const int header_h = kovra_header_height();
    const int keypad_h = h.edit_active && app->on_screen_keyboard ? history_keypad_height() : 0;
    int col_req = std::max((int)((float)W * 0.96f), S(320));
    int col_x = 0, col_w = 0;
    kovra_content_column(col_req, kovra_side_margin(), &col_x, &col_w);
    // A refused save's reason takes its own strip under the list, so the
    // field it is about never lies beneath it.
    const int refusal_h = h.edit_active ? history_refusal_height(h.refusal, col_w) : 0;
    // The list reaches the window's foot (the history has no tab bar); a
    // window too small for the keypad leaves no list rather than a negative one.
    const int view_h = std::max(0, H - header_h - keypad_h - refusal_h);
    const int row_h = S(32);
    const int gap_bar = S(8), gap_side = S(6);

    history_refresh();
    view_key(app);
    if (h.view == HISTORY_VIEW_PROGRESS) {
        if (history_header(app)) {
            close_edit_and_scroll(app);
            app->session.screen = SCREEN_HOME;
            return;
        }
        progress_view(app, header_h);
        return;
    }
    const std::vector<HistoryEntry> &list = history_entries();
    if (!list.empty()) history_check_selection(app);

    size_t day_begin = 0, day_end = 0;
    history_selected_day_run(app, list, &day_begin, &day_end);
    int open_index = -1;
    int open_h = 0, open_m = 0, open_s = 0;
    // The key is taken apart once rather than built for each of a day's
    // sessions, which may number thousands, on every frame.
    if (h.level >= HISTORY_LEVEL_DAY && h.selected_session[0] &&
        sscanf(h.selected_session, "velu-%2d%2d%2d", &open_h, &open_m, &open_s) == 3) {
        for (size_t i = day_begin; i < day_end; i++) {
            const HistoryEntry &e = list[i];
            if (e.conflict) continue; // a copy shares its session's time, never its key
            if (e.hour % 100 == open_h && e.minute % 100 == open_m && e.second % 100 == open_s) {
                open_index = (int)i;
                break;
            }
        }
    }
    int rows = count_rows(app, list, open_index, col_w);
    int content_h = S(12) + rows * row_h + S(12);
    int max_scroll = list.empty() ? 0 : std::max(0, content_h - view_h);

    // The delete confirmation is modal: nothing beneath it reacts, not even
    // a row button that happens to lie under one of its own buttons.
    const bool modal = app->dialog_open && app->dialog_kind == DIALOG_HISTORY_DELETE;
    KovraPointerBlock modal_block(modal);

    float wheel = modal ? 0.0f : plat::get_mouse_wheel_move();
    h.scroll_offset -= (int)(wheel * 24);
    h.scroll_offset = std::clamp(h.scroll_offset, 0, max_scroll);

    history_scroll_edit_into_view(app, list, max_scroll, view_h, row_h, col_w);

    const int band_w = col_w;
    if (max_scroll > 0 && col_w > gap_bar + S(120) + gap_side) col_w -= gap_bar + gap_side;

    if (history_header(app)) {
        close_edit_and_scroll(app);
        app->session.screen = SCREEN_HOME;
    }

    const Camera2D cam = app->camera;
    const float zoom = cam.zoom > 0 ? cam.zoom : 1.0f;
    plat::begin_scissor_mode((int)cam.offset.x, (int)(cam.offset.y + (float)header_h * zoom), (int)((float)W * zoom),
                             (int)((float)view_h * zoom));
    // Rows outside the viewport are clipped away; they must not react either.
    Vector2 mouse = kovra_mouse_position();
    bool outside = mouse.y < (float)header_h || mouse.y >= (float)(header_h + view_h);
    KovraPointerBlock block(outside && !modal);

    int y = S(12) + header_h - h.scroll_offset;
    bool drawn_all = true;
    const bool day_has_entries = day_end > day_begin;
    if (list.empty()) {
        history_empty_note("history_empty", col_x, col_w, &y);
    } else if (h.level == HISTORY_LEVEL_EDIT && day_has_entries) {
        drawn_all = history_day_editor(app, list, col_x, col_w, y, row_h, header_h, header_h + view_h);
    } else {
        int last_year = -1, last_month = -1, last_day = -1;
        char label[96];
        const int view_top = header_h, view_bottom = header_h + view_h;
        // Runs that stay closed are stepped over whole, and nothing below the
        // view is drawn: what lies there is clipped and cannot be clicked.
        for (size_t i = 0, next = 0; i < list.size() && y < view_bottom; i = next) {
            next = i + 1;
            const HistoryEntry &e = list[i];
            if (e.year != last_year) {
                snprintf(label, sizeof label, "%04d", e.year);
                if (history_row(app, col_x, y, col_w, row_h, label, e.year == h.selected_year && h.level > 0, 10)) {
                    h.selected_year = e.year;
                    h.selected_month = h.selected_day = 0;
                    h.selected_session[0] = '\0';
                    h.level = HISTORY_LEVEL_YEAR;
                    h.scroll_offset = 0;
                }
                y += row_h;
                last_year = e.year;
                last_month = last_day = -1;
            }
            if (h.level <= 0 || e.year != h.selected_year) {
                next = history_run_end(list, i, HISTORY_RUN_YEAR);
                continue;
            }
            if (e.month != last_month) {
                history_month_name(e.month, label, sizeof label);
                if (history_row(app, col_x, y, col_w, row_h, label, h.level != 1 && e.month == h.selected_month, 22)) {
                    h.selected_month = e.month;
                    h.selected_day = 0;
                    h.selected_session[0] = '\0';
                    h.level = HISTORY_LEVEL_MONTH;
                    h.scroll_offset = 0;
                }
                y += row_h;
                last_month = e.month;
                last_day = -1;
            }
            if (h.level <= 1 || e.month != h.selected_month) {
                next = history_run_end(list, i, HISTORY_RUN_MONTH);
                continue;
            }
            if (e.day != last_day) {
                const int button = S(16) + 2 * S(4);
                locale_format(label, sizeof label, "history_day_label", e.day);
                if (history_row(app, col_x, y, col_w - button - S(8), row_h, label,
                                h.level != 2 && e.day == h.selected_day, 34)) {
                    h.selected_session[0] = '\0';
                    h.level = HISTORY_LEVEL_DAY;
                    h.selected_day = e.day;
                    h.scroll_offset = 0;
                } else if (kovra_name_next(locale_get("name_edit")),
                           kovra_icon_button_sized(col_x + col_w - button - S(4), y + (row_h - button) / 2, S(16), S(4),
                                                   app->icons[ICON_PENCIL], 17)) {
                    h.selected_session[0] = '\0';
                    h.level = HISTORY_LEVEL_EDIT;
                    h.selected_day = e.day;
                    h.scroll_offset = 0;
                }
                y += row_h;
                last_day = e.day;
            }
            if (h.level <= 2 || e.day != h.selected_day) {
                next = history_run_end(list, i, HISTORY_RUN_DAY);
                continue;
            }
            // A session row; its rounds follow when it is the open one. An open
            // day may hold thousands: rows above the view are stepped over by
            // their height without being formatted.
            const int block_h = row_h * (1 + ((int)i == open_index ? e.hold_count : 0));
            if (y + block_h <= view_top) {
                y += block_h;
                continue;
            }
            char key[16];
            history_session_key(e, key, sizeof key);
            history_format_session_label(&e, label, sizeof label);
            if (W <= 419 && col_w - S(56) < kovra_measure_text(label, S(16))) {
                if (e.table_kind)
                    snprintf(label, sizeof label, "%02d:%02d  %s", e.hour, e.minute,
                             history_table_kind_name(e.table_kind));
                else
                    snprintf(label, sizeof label, "%02d:%02d  %ds", e.hour, e.minute, e.average_hold);
            }
            if (e.conflict) {
                // Marked, and opened only in the day editor, where it is settled.
                locale_format(label, sizeof label, "history_conflict_label", e.hour, e.minute);
                if (history_row(app, col_x, y, col_w, row_h, label, 0, 46)) {
                    h.selected_session[0] = '\0';
                    h.level = HISTORY_LEVEL_EDIT;
                    h.scroll_offset = 0;
                }
                history_conflict_mark(col_x, y, row_h);
                y += row_h;
                continue;
            }
            if (history_row(app, col_x, y, col_w, row_h, label, strcmp(key, h.selected_session) == 0, 46)) {
                snprintf(h.selected_session, sizeof h.selected_session, "%s", key);
                h.level = HISTORY_LEVEL_DAY;
                open_index = (int)i;
            }
            y += row_h;
            if ((int)i == open_index) {
                for (int r = 0; r < e.hold_count && y < view_bottom; r++) {
                    history_format_round_label(&e, r, label);
                    history_row(app, col_x, y, col_w, row_h, label, 0, 58);
                    y += row_h;
                }
            }
        }
    }
    if (!drawn_all) return; // the editor ended the clip and the frame
    block.release();
    plat::end_scissor_mode();

    if (max_scroll > 0) {
        // The bar reads the raw mouse, so under the dialog it gets a copy to move.
        int frozen = h.scroll_offset;
        kovra_scrollbar((int)((float)(col_x + col_w + gap_side) * zoom + cam.offset.x),
                        (int)(cam.offset.y + (float)header_h * zoom), (int)((float)view_h * zoom),
                        (int)((float)content_h * zoom), modal ? &frozen : &h.scroll_offset, max_scroll);
    }
    if (refusal_h > 0) history_refusal_band(h.refusal, col_x, band_w, header_h + view_h);
    // Looked up after the list was drawn: an edit may have opened meanwhile.
    const HistoryEntry *edited = h.edit_active ? history_find_entry(h.edit_path) : nullptr;
    if (h.edit_active && app->on_screen_keyboard && edited) history_keypad(app, edited);
    modal_block.release();
    history_delete_dialog(app);
}

void history_month_name(int month, char *buf, size_t size) {
    if (month < 1 || month > 12) {
        locale_format(buf, size, "history_month_label", month);
        return;
    }
    char key[16];
    std::snprintf(key, sizeof key, "month_%02d", month);
    std::snprintf(buf, size, "%s", locale_get(key));
}

void history_empty_note(const char *key, int x, int width, int *y) {
    RichTextSpec spec{};
    spec.text = locale_get(key);
    spec.width = width;
    spec.size = S(16);
    spec.line_gap = S(22);
    spec.color = kovra_colors().text;
    kovra_rich_text_draw(spec, x, y);
}
