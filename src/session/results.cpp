// The results screen and the save/discard operations of a finished session.
// A session is written at most once whatever mix of Save, back key and skip
// the user produces, and Discard withdraws that one file again.
#include "session/results.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "data/data.h"
#include "kovra.h"
#include "locale/locale.h"
#include "session/engine.h"
#include "speech/speech.h"

bool session_has_holds(AppState *app) {
    if (!app) return false;
    int holds[BREATH_MAX_ROUNDS];
    return collect_hold_times(&app->session, holds) > 0;
}

bool session_save(AppState *app) {
    if (!app) return false;
    if (app->session_saved) return true;
    int holds[BREATH_MAX_ROUNDS], marks[BREATH_MAX_ROUNDS];
    int n = collect_hold_marks(&app->session, holds, marks);
    if (n <= 0) return false;
    DataRefusal why = DATA_DONE;
    if (!data_save_session(holds, n, app->session_path, sizeof app->session_path, &why)) {
        plat::trace_log(plat::LOG_WARNING, "VELU: session save failed");
        // The screen says why; the user may free space or fix the folder and
        // press Save again, or discard.
        const char *key = data_refusal_key(why);
        app->save_refusal = key[0] ? key : data_refusal_key(DATA_REFUSED_WRITE);
        return false;
    }
    // The holds are saved whatever becomes of their marks: a failure is logged.
    if (!data_write_contractions(app->session_path, holds, marks, n))
        plat::trace_log(plat::LOG_WARNING, "VELU: first contractions not saved");
    // The hold depends on the rounds, breaths and pace: which program ran,
    // with what, is kept beside the session by the shell, which knows the
    // programs.
    app_request(app, REQUEST_RECORD_PROGRAM);
    app->save_refusal = nullptr;
    app->session_saved = 1;
    plat::trace_log(plat::LOG_INFO, "VELU: session saved successfully");
    return true;
}

void session_discard(AppState *app) {
    if (!app || !app->session_saved) return;
    if (app->session_path[0] != '\0' && data_delete_session(app->session_path)) {
        app->session_path[0] = '\0';
        app->session_saved = 0;
    }
}

ResultsSummary results_summarize(const int *holds, int count) {
    ResultsSummary r{0, 0, 0};
    if (!holds || count <= 0) return r;
    long long sum = 0;
    for (int i = 0; i < count; i++) {
        r.best = std::max(r.best, holds[i]);
        sum += holds[i];
    }
    r.count = count;
    r.average = (int)(sum / count);
    return r;
}

int results_buttons_top(int frame_h) { return frame_h - kovra_scale(40); }

ResultsRows results_rows_layout(int count, int column_w, int frame_h) {
    const int pitch = kovra_scale(32);
    ResultsRows r{kovra_scale(215), pitch, 1, count < 0 ? 0 : count, column_w, 0};
    if (count <= 9) return r;
    // The rows stop a little above the buttons; a row stays at least the text
    // and a few pixels of air high.
    int room = results_buttons_top(frame_h) - kovra_scale(8) - r.top;
    int tightest = kovra_text_size() + kovra_scale(6);
    int fit = room > 0 ? room / count : 0;
    if (fit >= tightest) {
        r.pitch = std::min(pitch, fit);
        return r;
    }
    r.columns = 2;
    r.per_column = (count + 1) / 2;
    r.gap = kovra_scale(8);
    r.column_w = (column_w - r.gap) / 2;
    fit = room > 0 ? room / r.per_column : 0;
    // Lower than even two columns allow: keep the rows readable and let the
    // last ones go below, as every screen does in such a window.
    r.pitch = std::max(std::min(pitch, fit), tightest);
    return r;
}

Rectangle results_row_rect(const ResultsRows &rows, int x, int i) {
    int per = rows.per_column > 0 ? rows.per_column : 1;
    int col = rows.columns > 1 ? i / per : 0;
    int row = rows.columns > 1 ? i % per : i;
    int rx = x + col * (rows.column_w + rows.gap);
    int ry = rows.top + row * rows.pitch;
    return Rectangle{(float)rx, (float)ry, (float)rows.column_w, (float)rows.pitch};
}

// The figures and each round's hold read aloud once the screen shows them
// (after its title); a refusal to save as it appears.
static void announce_results(const AppState *app, const int *holds, const int *marks, int n,
                             const ResultsSummary &sum) {
    char line[96];
    std::string said;
    auto add = [&said](const char *part) {
        if (!said.empty()) said += ". ";
        said += part;
    };
    locale_format(line, sizeof line, n == 1 ? "results_round_one" : "results_rounds", n);
    add(line);
    locale_format(line, sizeof line, "results_best", sum.best);
    add(line);
    locale_format(line, sizeof line, "results_avg", sum.average);
    add(line);
    for (int i = 0; i < n; i++) {
        locale_format(line, sizeof line, "round_result_label", i + 1, holds[i]);
        add(line);
        if (marks[i] != CONTRACTION_NONE) {
            locale_format(line, sizeof line, "contraction_time", marks[i]);
            said += ", ";
            said += line;
        }
    }
    if (app->save_refusal) add(locale_get(app->save_refusal));
    static SpeechSeen seen;
    speech_announce_shown(&seen, said, app->session.tick);
}

void results_screen(AppState *app, int cx) {
    if (!app) return;
    int holds[BREATH_MAX_ROUNDS], marks[BREATH_MAX_ROUNDS];
    int n = collect_hold_marks(&app->session, holds, marks);
    if (n <= 0) {
        app_request(app, REQUEST_RESTART);
        return;
    }
    const int H = g_frame_h;
    const KovraColors &col = app_colors;

    int x = 0, w = 0;
    // The design's column scaled, centred: no rows stretched across a wide window.
    kovra_content_column(kovra_scale(320) - 2 * kovra_side_margin(), kovra_side_margin(), &x, &w);

    const char *title = locale_get("results_title");
    int title_size = kovra_scale(32);
    kovra_draw_text_in(title, x, kovra_scale(34), w, title_size, title_size, col.text, 1);

    ResultsSummary sum = results_summarize(holds, n);

    int box_y = kovra_scale(78);
    plat::draw_rectangle(x, box_y, w, kovra_scale(88), kovra_darken(col.background, 6));
    Color rule = kovra_darken(col.background, 30);
    plat::draw_line(x, box_y + kovra_scale(29), x + w, box_y + kovra_scale(29), rule);
    plat::draw_line(x, box_y + kovra_scale(58), x + w, box_y + kovra_scale(58), rule);

    int ts = kovra_scale(16);
    int tx = x + kovra_scale(10);
    char line[64];
    locale_format(line, sizeof line, n == 1 ? "results_round_one" : "results_rounds", n);
    const int line_w = w - kovra_scale(20);
    kovra_draw_text_in(line, tx, box_y + kovra_scale(10), line_w, ts, ts, col.text, 0);
    locale_format(line, sizeof line, "results_best", sum.best);
    kovra_draw_text_in(line, tx, box_y + kovra_scale(39), line_w, ts, ts, col.text, 0);
    locale_format(line, sizeof line, "results_avg", sum.average);
    // Narrow windows drop the word and keep the figure rather than overflow the box.
    if (kovra_measure_text(line, ts) > line_w) std::snprintf(line, sizeof line, "%ds", sum.average);
    kovra_draw_text_in(line, tx, box_y + kovra_scale(68), line_w, ts, ts, col.text, 0);

    kovra_draw_text_in(locale_get("round_times_title"), x, kovra_scale(188), w, kovra_text_size(), kovra_text_size(),
                       col.muted, 0);

    ResultsRows rows = results_rows_layout(n, w, H);
    for (int i = 0; i < n; i++) {
        Rectangle box = results_row_rect(rows, x, i);
        int rx = (int)box.x, y = (int)box.y, rw = (int)box.width, row_h = rows.pitch;
        plat::draw_rectangle(rx, y - 1, rw, row_h, kovra_darken(col.background, 4));
        plat::draw_line(rx, y + row_h - 2, rx + rw, y + row_h - 2, kovra_darken(col.background, 26));
        char label[48];
        locale_format(label, sizeof label, "round_result_label", i + 1, holds[i]);
        const int inner_w = rw - kovra_scale(20);
        kovra_draw_text_in(label, rx + kovra_scale(10), y, inner_w, row_h, ts, col.text, 0);
        if (marks[i] != CONTRACTION_NONE) {
            // Beside the hold, at the row's right end; the short form where
            // the long one would reach the hold's own text.
            char mark[64];
            const int room = inner_w - kovra_measure_text(label, ts) - kovra_scale(12);
            locale_format(mark, sizeof mark, "contraction_time", marks[i]);
            if (kovra_measure_text(mark, ts) > room) locale_format(mark, sizeof mark, "contraction_short", marks[i]);
            const int mw = kovra_measure_text(mark, ts);
            kovra_draw_text_in(mark, rx + rw - kovra_scale(10) - mw, y, mw, row_h, ts, col.text, 0);
        }
    }

    announce_results(app, holds, marks, n, sum);

    int button_y = results_buttons_top(H);
    if (app->save_refusal) {
        // Over the rows' foot if it must: what went wrong matters more now.
        RichTextSpec spec{};
        spec.text = locale_get(app->save_refusal);
        spec.width = w;
        spec.size = ts;
        spec.color = kovra_error_color(col.background);
        int ty = button_y - kovra_scale(8) - kovra_rich_text_height(spec);
        plat::draw_rectangle(x, ty - kovra_scale(4), w, button_y - ty, col.background);
        kovra_rich_text_draw(spec, x, &ty);
    }
    // Each button keeps to its half of the column, with a gap between them.
    const int half = w / 2 - kovra_scale(8);
    if (kovra_pill_button(cx - w / 4, button_y, locale_get("discard_button"), nullptr, half)) {
        session_discard(app);
        app_request(app, REQUEST_RESTART);
        return;
    }
    bool save_key =
        !kovra_focus_owns_keys() && (plat::is_key_pressed(plat::KEY_ENTER) || plat::is_key_pressed(plat::KEY_KP_ENTER));
    if (kovra_pill_button(cx + w / 4, button_y, locale_get("save_results_button"), nullptr, half) || save_key) {
        if (session_save(app)) app_request(app, REQUEST_RESTART);
    }
}
