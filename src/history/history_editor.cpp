// The history's day editor: every session of one day with its rounds, each
// with edit and delete buttons; the inline field where a time or a hold is
// typed; the numeric keypad for touch screens; and the delete confirmation.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/scaled.h"
#include "data/data.h"
#include "history/history.h"
#include "history/history_screen.h"
#include "history/history_screen_internal.h"
#include "kovra.h"
#include "locale/locale.h"
#include "speech/speech.h"

namespace {

// The edit the list was last scrolled to, so it jumps once per new target.
struct EditTarget {
    // The defaults describe no edit at all, so the first field opened after a reset always differs
    // from them and is scrolled to.
    int kind = HISTORY_EDIT_NONE;
    int round = -1;
    std::string path;
    // A refusal shortens the list for its reason: the field is brought back
    // into view then too.
    bool refused = false;
} g_remembered;

// The conflict copy's choices, in the order of DataConflictChoice.
const char *const kConflictActions[3] = {"conflict_keep_this", "conflict_keep_both", "delete_button"};

// The width follows the translated label, so both the choice of layout and the drawing must ask
// here to agree.
int conflict_button_width(int k) { return kovra_measure_text(locale_get(kConflictActions[k]), S(16)) + S(24); }

const char *const kKeypadLabels[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "DEL", "0", "OK"};

// Ends the clip and reports that the frame stops here.
bool stop_frame() {
    // Each false return of history_day_editor goes through here, so the clip is ended exactly once
    // on that path; its true return leaves the clip open.
    plat::end_scissor_mode();
    return false;
}

} // namespace

// Slots count from the right edge, with 0 outermost. Where S(n) is n, a button is 24 wide and the
// step is 28, so slot 0 starts at right_x - 28 and slot 1 at right_x - 56. The fallback number
// also picks the spoken name: 18 is save, 16 is delete, and any other is edit. The name has to be
// set before the button that takes it is drawn.
int history_row_button(int right_x, int row_y, int row_h, int slot, Texture2D icon, int fallback) {
    int x = right_x - (slot + 1) * (S(16) + S(4) + 2 * S(4));
    int y = row_y + (row_h - S(16) - 2 * S(4)) / 2;
    kovra_name_next(locale_get(fallback == 18 ? "name_save" : fallback == 16 ? "name_delete" : "name_edit"));
    return kovra_icon_button_sized(x, y, S(16), S(4), icon, fallback);
}

int history_conflict_action_rows(int col_w) {
    // Side by side when the three fit the column, else one above the other.
    int total = 2 * S(8);
    // The total starts with the two gaps of S(8) between the buttons; the S(20) taken off the
    // column is a margin of S(10) on each side.
    for (int k = 0; k < 3; k++) total += conflict_button_width(k);
    return total <= col_w - S(20) ? 1 : 3;
}

// Counts one row for the session, one per hold, and the action rows of a conflict copy. A session
// with 4 holds takes 5 rows; as a conflict copy with stacked buttons it takes 8. Scrolling and the
// skipping of hidden blocks both rely on this equalling what history_day_editor draws.
int history_editor_block_rows(const HistoryEntry &e, int col_w) {
    return 1 + e.hold_count + (e.conflict ? history_conflict_action_rows(col_w) : 0);
}

// Four rows of keys, the three gaps between them, and padding above and below: 192 + 18 + 20 = 230
// where S(n) is n. history_keypad lays out its keys with the same sizes, so the two must change
// together.
int history_keypad_height() { return 4 * S(48) + 3 * S(6) + 2 * S(10); }

// Finds the edited row by adding up block heights, without drawing, then moves the scroll just far
// enough to show it with a margin. Row 0 is the day header, so counting starts at 1. If the day's
// first session has 3 holds, the second session sits at row 5 and its round 1 at row 7.
void history_scroll_edit_into_view(AppState *app, const std::vector<HistoryEntry> &list, int max_scroll, int view_h,
                                   int row_h, int col_w) {
    HistoryState &h = app->history;
    if (!h.edit_active) {
        // Forgetting the target when no edit is open lets the same field be scrolled to again when
        // it is reopened.
        g_remembered = EditTarget{};
        return;
    }
    if (h.level != HISTORY_LEVEL_EDIT) return;
    int index = -1, row = 1;
    size_t begin = 0, end = 0;
    history_selected_day_run(app, list, &begin, &end);
    for (size_t i = begin; i < end; i++) {
        const HistoryEntry &e = list[i];
        bool same = strcmp(e.path, h.edit_path) == 0;
        if (same && h.edit_kind == HISTORY_EDIT_TIME) {
            index = row;
            break;
        }
        // A round number outside the session's holds leaves index at -1, and then nothing scrolls.
        if (same && h.edit_kind == HISTORY_EDIT_ROUND && h.edit_round >= 0 && h.edit_round < e.hold_count) {
            index = row + h.edit_round + 1;
            break;
        }
        row += history_editor_block_rows(e, col_w);
    }
    const bool refused = h.refusal != nullptr;
    bool same_target = g_remembered.kind == h.edit_kind && g_remembered.round == h.edit_round &&
                       g_remembered.path == h.edit_path && g_remembered.refused == refused;
    // Returning before the target is stored matters: if the row is not found or the view has no
    // size or scroll range yet, a later frame can still make the jump. Once stored, the user may
    // scroll away without being pulled back.
    if (max_scroll <= 0 || view_h <= 0 || index < 0 || same_target) return;
    g_remembered = EditTarget{h.edit_kind, h.edit_round, h.edit_path, refused};
    const int m = S(10);
    const int top = S(12) + index * row_h;
    // A row above the view is aligned to the top edge, one below it to the bottom edge, and a row
    // already in view stays put. With S(n) as n, a row height of 40, index 7, a view of 200 and no
    // scroll, top is 292 and the offset becomes 292 + 40 + 10 - 200 = 142.
    if (top - m < h.scroll_offset)
        h.scroll_offset = top - m;
    else if (h.scroll_offset + view_h < top + row_h + m)
        h.scroll_offset = top + row_h + m - view_h;
    if (h.scroll_offset < 0) h.scroll_offset = 0;
    if (h.scroll_offset > max_scroll) h.scroll_offset = max_scroll;
}

// Handles one frame of the open field: focus, click, keys, then drawing. A submitted edit may
// close during the call, so the caller must look at edit_active again afterwards.
void history_edit_field(AppState *app, const HistoryEntry *entry, int x, int y, int w, int h, int s) {
    HistoryState &hs = app->history;
    if (!hs.edit_active) return;
    const int box_y = y + S(3), box_h = h - S(6);
    const int text_x = x + S(8);
    const int text_y = kovra_text_center_y(hs.edit_text, y, h, s);
    history_clamp_cursor(app);
    // In the Tab order where the row's text was; its keys are read below
    // either way. A field that has just opened takes the focus.
    static int last_tick = -2;
    // A gap in the ticks means the field was not run on the previous tick, so it has just opened.
    // The start value of -2 makes this true at tick 0 as well, where -1 would look like a
    // continuation.
    if (app->session.tick != last_tick + 1) kovra_focus_claim();
    last_tick = app->session.tick;
    kovra_focus_take(Rectangle{(float)x, (float)box_y, (float)w, (float)box_h}, KOVRA_KIND_FIELD,
                     locale_get("name_field"), hs.edit_text, 0);

    if (plat::is_mouse_button_pressed(plat::MOUSE_BUTTON_LEFT)) {
        Vector2 m = kovra_mouse_position();
        if (m.x >= (float)x && m.x <= (float)(x + w) && m.y >= (float)box_y && m.y <= (float)(box_y + box_h)) {
            int len = (int)strlen(hs.edit_text);
            if (m.x <= (float)text_x) {
                hs.edit_cursor = 0;
            } else {
                // The caret defaults to the end, which is kept when the click lies beyond the
                // middle of the last character.
                hs.edit_cursor = len;
                char prefix[16];
                // Each pass measures the text before and after character p and compares the click
                // with the midpoint. If those widths are 10 and 20, a click less than 15 from the
                // text's start puts the caret before p; from 15 on, the next character is tried.
                for (int p = 0; p < len; p++) {
                    snprintf(prefix, sizeof prefix, "%.*s", p, hs.edit_text);
                    int wp = kovra_measure_text(prefix, s);
                    snprintf(prefix, sizeof prefix, "%.*s", p + 1, hs.edit_text);
                    int wp1 = kovra_measure_text(prefix, s);
                    if (m.x < (float)(text_x + (wp + wp1) / 2)) {
                        hs.edit_cursor = p;
                        break;
                    }
                }
            }
        }
    }

    // Keys and characters act one by one in the order they were typed, so a
    // fast typist's two Backspaces and a digit in one frame all count. Enter
    // writes what came before it; a written edit is closed and takes no more.
    KovraFieldStep step;
    // edit_active is tested before each step is fetched, so steps typed after a successful Enter
    // are not applied to a closed edit.
    for (int next = 0; hs.edit_active && kovra_field_next_step(&next, &step);) {
        const bool time_edit = hs.edit_kind == HISTORY_EDIT_TIME;
        switch (step.kind) {
        case KOVRA_FIELD_SUBMIT: history_commit_edit(app, entry); break;
        case KOVRA_FIELD_LEFT: hs.edit_cursor--; break;
        case KOVRA_FIELD_RIGHT: hs.edit_cursor++; break;
        case KOVRA_FIELD_HOME: hs.edit_cursor = 0; break;
        case KOVRA_FIELD_END: hs.edit_cursor = (int)strlen(hs.edit_text); break;
        case KOVRA_FIELD_BACKSPACE: history_backspace(app); break;
        case KOVRA_FIELD_DELETE: history_delete_forward(app); break;
        case KOVRA_FIELD_CHAR:
            // The filter runs on the full codepoint before the cast to char, so a character
            // outside ASCII cannot be cut down to something that looks like a digit. A colon is
            // accepted only while editing a time.
            if ((step.codepoint >= '0' && step.codepoint <= '9') || (time_edit && step.codepoint == ':'))
                history_insert_char(app, (char)step.codepoint);
            break;
        default: break;
        }
        // Left and Right move the caret without checking bounds, so it is brought back into the
        // text before the next step uses it.
        history_clamp_cursor(app);
    }
    if (!hs.edit_active) return;

    // The null outputs make this a check only. The result just picks the frame's colours; text
    // that does not parse can still be typed on.
    bool valid = hs.edit_kind == HISTORY_EDIT_TIME ? history_parse_time(hs.edit_text, nullptr, nullptr)
                                                   : history_parse_hold(hs.edit_text, nullptr);
    KovraColors c = kovra_colors();
    plat::draw_rectangle(x, box_y, w, box_h, kovra_darken(c.background, 10));
    if (valid)
        kovra_draw_bevel(x, box_y, w, box_h, kovra_lighten(c.button_hover, 35), kovra_darken(c.button_hover, 30));
    else
        kovra_draw_bevel(x, box_y, w, box_h, kovra_lighten(c.button, 16), kovra_darken(c.button, 34));
    kovra_draw_text(hs.edit_text, text_x, text_y, s, c.text);
    // The caret shows for 24 ticks and hides for 24: ticks 0 to 23 give 0 and draw it, 24 to 47
    // give 1 and do not.
    if (app->reduce_motion || ((app->session.tick / 24) & 1) == 0) { // no blinking with less motion
        char prefix[16];
        snprintf(prefix, sizeof prefix, "%.*s", hs.edit_cursor, hs.edit_text);
        int cx = text_x + kovra_measure_text(prefix, s) + S(1);
        plat::draw_line(cx, text_y, cx, text_y + s, c.text);
    }
}

// Draws the day from top to bottom with y as a running position that the lambdas below share by
// reference. It returns false as soon as an action ends the frame, such as a written edit, a
// requested deletion or going back, so no later row is drawn from the list after that. A drawn row
// must leave y on itself; the loops do the stepping.
bool history_day_editor(AppState *app, const std::vector<HistoryEntry> &list, int col_x, int col_w, int y, int row_h,
                        int view_top, int view_bottom) {
    HistoryState &h = app->history;
    KovraColors c = kovra_colors();
    const int s = S(16);
    const int button = S(16) + 2 * S(4);
    char label[96];

    // Day header with the way back to the tree.
    kovra_name_next(locale_get("name_back"));
    // Going back drops an open edit without writing it and resets the scroll, since the offset
    // belongs to this list and not to the tree.
    if (kovra_icon_button_sized(col_x, y + (row_h - button) / 2, S(16), S(4), app->icons[ICON_RETURN], 4)) {
        history_close_edit(app);
        h.scroll_offset = 0;
        h.level = HISTORY_LEVEL_DAY;
        return stop_frame();
    }
    locale_format(label, sizeof label, "history_day_label", h.selected_day);
    kovra_draw_text(label, col_x + button + S(10), kovra_text_center_y(label, y, row_h, s), s, c.text);
    // The editor's day is said as it opens.
    static SpeechSeen seen;
    speech_announce_shown(&seen, label, app->session.tick);
    y += row_h;

    const int right = col_x + col_w;
    // Leaves room for the row's two buttons. In a column 300 wide with S(n) as n, the field is 224
    // wide and ends at 226 while the save button starts at 244. The round field starts 12 further
    // in and is 12 narrower, so both end at the same place.
    const int field_w = col_w - S(76);
    // Draws the open field and its save button; false when the frame stops.
    auto field_and_save = [&](const HistoryEntry &e, int fx, int fw) -> bool {
        // The field runs before the save button, so characters typed in this frame are already in
        // the text when a click on save writes it.
        history_edit_field(app, &e, fx, y, fw, row_h, s);
        if (!h.edit_active) {
            h.scroll_offset = 0;
            return false;
        }
        // A refused commit does not stop the frame: the field stays open with its text, and the
        // remaining rows are still drawn.
        if (history_row_button(right, y, row_h, 1, app->icons[ICON_SAVE], 18) && history_commit_edit(app, &e)) {
            h.scroll_offset = 0;
            return false;
        }
        return true;
    };
    // The session's own row (its time) at y; false when the frame stops.
    auto session_row = [&](const HistoryEntry &e, bool edited_here) -> bool {
        plat::draw_rectangle(col_x, y, col_w, row_h, kovra_darken(c.background, 6));
        kovra_draw_bevel(col_x, y, col_w, row_h, kovra_lighten(c.button, 28), kovra_darken(c.button, 20));
        if (edited_here && h.edit_kind == HISTORY_EDIT_TIME && h.edit_round == -1) {
            if (!field_and_save(e, col_x + S(2), field_w)) return false;
        } else {
            if (e.table_kind)
                snprintf(label, sizeof label, "%02d:%02d  %s", e.hour, e.minute, history_table_kind_name(e.table_kind));
            else
                snprintf(label, sizeof label, "%02d:%02d", e.hour, e.minute);
            kovra_draw_text(label, col_x + S(10), kovra_text_center_y(label, y, row_h, s), s, c.text);
            if (e.has_program) {
                // Which program ran, with its settings where they fit, before
                // the row's buttons.
                const int from = col_x + S(10) + kovra_measure_text(label, s) + S(12);
                // The room ends S(8) before the two buttons and can be negative in a narrow
                // column, which is why the width is held at 0 or more when drawing.
                const int room = right - 2 * (S(16) + S(4) + 2 * S(4)) - S(8) - from;
                char program[192];
                history_format_program(&e, true, program, sizeof program);
                if (kovra_measure_text(program, s) > room) history_format_program(&e, false, program, sizeof program);
                kovra_draw_text_in(program, from, y, std::max(room, 0), row_h, s, c.muted, 0);
            }
            // Opening an edit does not stop the frame. The caller has already worked out
            // edited_here for this session, so the field takes the row's place on the next frame.
            if (history_row_button(right, y, row_h, 1, app->icons[ICON_PENCIL], 17)) history_open_time_edit(app, &e);
        }
        // Slot 0 is the bin whether or not the row is being edited; only slot 1 changes between
        // pencil and save.
        if (history_row_button(right, y, row_h, 0, app->icons[ICON_TRASH], 16)) {
            history_request_delete(app, &e, HISTORY_DELETE_SESSION, -1);
            return false;
        }
        return true;
    };
    // Round i's row at y; false when the frame stops.
    auto round_row = [&](const HistoryEntry &e, int i, bool editing) -> bool {
        plat::draw_rectangle(col_x, y, col_w, row_h, kovra_darken(c.background, 4));
        kovra_draw_bevel(col_x, y, col_w, row_h, kovra_lighten(c.button, 24), kovra_darken(c.button, 18));
        if (editing) {
            if (!field_and_save(e, col_x + S(14), field_w - S(12))) return false;
        } else {
            history_format_round_label(&e, i, label);
            kovra_draw_text(label, col_x + S(22), kovra_text_center_y(label, y, row_h, s), s, c.text);
            // A negative value means the hold has no contraction to show.
            if (e.contractions[i] >= 0) {
                // The hold's first contraction before the row's buttons: the
                // long form where it fits, else the short one.
                const int end = right - 2 * (S(16) + S(4) + 2 * S(4)) - S(8);
                const int room = end - (col_x + S(22) + kovra_measure_text(label, s) + S(12));
                char mark[64];
                locale_format(mark, sizeof mark, "contraction_time", e.contractions[i]);
                if (kovra_measure_text(mark, s) > room)
                    locale_format(mark, sizeof mark, "contraction_short", e.contractions[i]);
                const int mw = kovra_measure_text(mark, s);
                // The mark is set flush right against the buttons, and is left out when even the
                // short form is too wide.
                if (mw <= room) kovra_draw_text(mark, end - mw, kovra_text_center_y(mark, y, row_h, s), s, c.text);
            }
            if (history_row_button(right, y, row_h, 1, app->icons[ICON_PENCIL], 17))
                history_open_round_edit(app, &e, i);
        }
        if (history_row_button(right, y, row_h, 0, app->icons[ICON_TRASH], 16)) {
            history_request_delete(app, &e, HISTORY_DELETE_ROUND, i);
            return false;
        }
        return true;
    };

    // A day may hold thousands of sessions: only rows that reach into the
    // viewport are drawn and hit-tested; the others are stepped over by their
    // height. The row being edited runs wherever it is scrolled, since its
    // field takes the keys (the clip hides it).
    auto visible = [&](int row_y) { return row_y + row_h > view_top && row_y < view_bottom; };
    size_t begin = 0, end = 0;
    // The day's sessions are the half-open range from begin to end, so an empty range draws only
    // the header.
    history_selected_day_run(app, list, &begin, &end);
    // A conflict copy: marked, its rounds shown, and its three choices; it
    // is settled, not edited. false when the frame stops.
    auto conflict_block = [&](const HistoryEntry &e) -> bool {
        // The block leaves y on its last row, and the caller adds the final step. With 2 holds,
        // rows of 40 and stacked buttons, y moves 80 for the holds, 40 to the buttons and 80
        // across them, which is 200; the caller's 40 makes 240, the 6 rows that
        // history_editor_block_rows counts.
        if (visible(y)) {
            plat::draw_rectangle(col_x, y, col_w, row_h, kovra_darken(c.background, 6));
            kovra_draw_bevel(col_x, y, col_w, row_h, kovra_lighten(c.button, 28), kovra_darken(c.button, 20));
            locale_format(label, sizeof label, "history_conflict_label", e.hour, e.minute);
            kovra_draw_text(label, col_x + S(14), kovra_text_center_y(label, y, row_h, s), s, c.text);
            history_conflict_mark(col_x, y, row_h);
        }
        for (int i = 0; i < e.hold_count; i++) {
            y += row_h;
            if (!visible(y)) continue;
            plat::draw_rectangle(col_x, y, col_w, row_h, kovra_darken(c.background, 4));
            history_format_round_label(&e, i, label);
            kovra_draw_text(label, col_x + S(22), kovra_text_center_y(label, y, row_h, s), s, c.muted);
        }
        y += row_h;
        const int rows = history_conflict_action_rows(col_w);
        const int bh = row_h - S(6);
        int bx = col_x + S(10);
        for (int k = 0; k < 3; k++) {
            // Side by side, the buttons share one row and bx moves along; stacked, each takes a
            // row of its own and the full width. The S(3) offset centres a button that is S(6)
            // shorter than the row.
            const int by = y + (rows == 1 ? 0 : k * row_h) + S(3);
            const int bw = rows == 1 ? conflict_button_width(k) : col_w - S(20);
            const int style = k == DATA_CONFLICT_DELETE ? KOVRA_BUTTON_DANGER : KOVRA_BUTTON_NORMAL;
            // k serves both as the label's index and as the choice handed on, so kConflictActions
            // must keep the order of DataConflictChoice. Delete only opens the confirmation, while
            // the other two are carried out at once.
            if (visible(by) && kovra_button(bx, by, bw, bh, locale_get(kConflictActions[k]), style)) {
                if (k == DATA_CONFLICT_DELETE)
                    history_request_delete(app, &e, HISTORY_DELETE_SESSION, -1);
                else
                    history_resolve_conflict(app, &e, k);
                return false;
            }
            if (rows == 1) bx += bw + S(8);
        }
        y += (rows - 1) * row_h;
        return true;
    };
    for (size_t k = begin; k < end; k++) {
        const HistoryEntry &e = list[k];
        const int block_h = history_editor_block_rows(e, col_w) * row_h;
        if (e.conflict) {
            // A block wholly outside the view is stepped over in one go. A height that differed
            // from the drawn one would shift each row below it.
            if (y + block_h <= view_top || y >= view_bottom) {
                y += block_h;
                continue;
            }
            if (!conflict_block(e)) return stop_frame();
            y += row_h;
            continue;
        }
        const bool edited_here = h.edit_active && strcmp(h.edit_path, e.path) == 0;
        // The edited session is never skipped as a block, because its field has to run to receive
        // keys even when scrolled out of view.
        if (!edited_here && (y + block_h <= view_top || y >= view_bottom)) {
            y += block_h;
            continue;
        }
        const bool time_edit = edited_here && h.edit_kind == HISTORY_EDIT_TIME;
        // A hidden row is passed over by the short circuit and does not stop the frame; only a row
        // that ran and returned false does.
        if ((visible(y) || time_edit) && !session_row(e, edited_here)) return stop_frame();
        for (int i = 0; i < e.hold_count; i++) {
            y += row_h;
            const bool editing = edited_here && h.edit_kind == HISTORY_EDIT_ROUND && h.edit_round == i;
            if ((visible(y) || editing) && !round_row(e, i, editing)) return stop_frame();
        }
        y += row_h;
    }
    return true;
}

// Draws the keypad along the bottom edge of the frame and applies a released key straight to the
// open edit, through the same insert, backspace and commit functions the typed keys use.
void history_keypad(AppState *app, const HistoryEntry *entry) {
    const int W = g_frame_w, H = g_frame_h;
    const int kh = history_keypad_height();
    const int top = H - kh;
    KovraColors c = kovra_colors();
    plat::draw_rectangle(0, top, W, kh, kovra_darken(c.background, 10));
    plat::draw_line(0, top, W, top, kovra_darken(c.background, 42));
    const int margin = kovra_side_margin();
    const int gap = S(6), key_h = S(48);
    // Integer division may leave a pixel or two spare at the right. A frame 320 wide with margins
    // of 10 and gaps of 6 gives (320 - 20 - 12) / 3 = 96.
    const int key_w = (W - 2 * margin - 2 * gap) / 3;
    const int s = S(16);
    Vector2 m = kovra_mouse_position();
    for (int k = 0; k < 12; k++) {
        int x = margin + (k % 3) * (key_w + gap);
        // The index runs row by row over three columns: k = 10, the "0" key, falls in column 1 of
        // row 3.
        int y = top + S(10) + (k / 3) * (key_h + gap);
        Rectangle r{(float)x, (float)y, (float)key_w, (float)key_h};
        bool pressed = false;
        if (plat::check_collision_point_rec(m, r)) {
            plat::draw_rectangle(x, y, key_w, key_h, c.button_hover);
            kovra_draw_bevel(x, y, key_w, key_h, kovra_darken(c.button_hover, 40), kovra_lighten(c.button_hover, 40));
            app->hand_cursor = 1;
            if (plat::is_mouse_button_down(plat::MOUSE_BUTTON_LEFT))
                kovra_draw_bevel(x, y, key_w, key_h, kovra_lighten(c.button_hover, 40),
                                 kovra_darken(c.button_hover, 40));
            // A key acts on release, so holding the button down only shows the sunken bevel and
            // does not repeat the key.
            pressed = plat::is_mouse_button_released(plat::MOUSE_BUTTON_LEFT);
        } else {
            plat::draw_rectangle(x, y, key_w, key_h, c.button);
            kovra_draw_bevel(x, y, key_w, key_h, kovra_lighten(c.button, 40), kovra_darken(c.button, 40));
        }
        const char *label = kKeypadLabels[k];
        int lw = kovra_measure_text(label, s);
        kovra_draw_text(label, x + (key_w - lw) / 2, kovra_text_center_y(label, y, key_h, s), s, c.text);
        if (!pressed) continue;
        // The labels double as the key's identity, so changing the text "DEL" or "OK" in the table
        // would send its first letter to the insert call instead.
        if (strcmp(label, "DEL") == 0) {
            history_backspace(app);
        } else if (strcmp(label, "OK") == 0) {
            // The scroll returns to the top only after a successful commit; a refused one leaves
            // the list where it is.
            if (history_commit_edit(app, entry)) app->history.scroll_offset = 0;
        } else {
            history_insert_char(app, label[0]);
        }
    }
}

void history_delete_dialog(AppState *app) {
    HistoryState &h = app->history;
    if (app->dialog_open && app->dialog_kind == DIALOG_HISTORY_DELETE) {
        // A refused deletion keeps the dialog open and says why in it.
        const char *msg = h.refusal                               ? h.refusal
                          : h.delete_kind == HISTORY_DELETE_ROUND ? "delete_round_message"
                                                                  : "delete_session_message";
        // A result of 1 cancels and 2 deletes; any other value means no choice yet, and the dialog
        // is drawn again next frame.
        int r = kovra_dialog_destructive(locale_get("delete_history_title"), locale_get(msg),
                                         locale_get("cancel_button"), locale_get("delete_button"));
        if (r == 1)
            history_clear_delete(app);
        else if (r == 2)
            history_confirm_delete(app);
    } else if (h.delete_kind != HISTORY_DELETE_NONE) {
        // Reached when a deletion is pending but its dialog is closed or another kind is showing.
        // Clearing it keeps an old target from lingering until a later confirmation.
        history_clear_delete(app);
    }
}
