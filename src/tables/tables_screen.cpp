// The tables' screen in four stages: the choice (kind, the max-hold test it
// is based on, the step values, the plan), the safety note (again whenever
// its text changes), the run, and the summary. The run is timed by the
// session clock, as the breathing hold is: a slow or stalled frame must not
// stretch a rest or shorten a hold. A hold ends by itself at its planned
// length, or earlier at the user's press, which the file records as a
// stopped hold.
#include "tables/tables_screen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/scaled.h"
#include "data/data.h"
#include "history/history.h"
#include "history/progress_stats.h"
#include "kovra.h"
#include "locale/locale.h"
#include "session/cues.h"
#include "session/session_clock.h"
#include "session/voice.h"
#include "speech/speech.h"
#include "tables/table_plan.h"

namespace {

enum Stage { STAGE_CHOOSE = 0, STAGE_SAFETY = 1, STAGE_RUN = 2, STAGE_DONE = 3 };

// A max test's hold ends by itself here, whatever happens to the user.
constexpr int MAX_TEST_CAP = 15 * 60;
// The bell rings (and the voice says "ten seconds") this long before a
// hold: time for the last calm breaths.
constexpr int READY_SECONDS = 10;

struct Tables {
    int stage = STAGE_CHOOSE;
    TableSettings settings;
    TableBase base; // the latest max-hold test; hold 0 when none
    std::vector<TableStep> plan;
    int step = 0;
    bool in_hold = false;
    // Seconds of the current rest or hold by the session clock, and the
    // clock's reading the last frame, so each frame adds what really passed.
    double elapsed = 0.0;
    double last_clock = 0.0;
    int callouts_made = 0; // the hold's 30-second call-outs said or passed
    TableRecord record;
    char saved_path[512] = "";
    const char *refusal = nullptr;
};

Tables g;

int today_number() {
    int y = 0, m = 0, d = 0;
    if (!history_today(&y, &m, &d) || !progress_valid_date(y, m, d)) return 0;
    return progress_date_number(y, m, d);
}

// The kind row's buttons: a third of the width at 320 pixels.
const char *choice_key(int kind) {
    switch (kind) {
    case TABLE_CO2: return "table_choice_co2";
    case TABLE_O2: return "table_choice_o2";
    default: return "table_choice_max";
    }
}

void format_time(int seconds, char *buf, size_t size) { progress_format_hold(std::max(seconds, 0), buf, size); }

// Lines of text broken to the width; returns the height used (only
// measured, nothing drawn, without draw).
int draw_wrapped(const char *text, int x, int y, int w, int size, Color color, bool draw = true) {
    const int line_h = size + S(4);
    int used = 0;
    char line[256];
    for (const char *p = text; *p;) {
        if (*p == '\n') {
            p++;
            used += line_h / 2;
            continue;
        }
        const char *nl = std::strchr(p, '\n');
        int take = std::min(kovra_wrap_break(p, size, w), (int)sizeof line - 1);
        if (nl && p + take > nl) take = (int)(nl - p);
        if (take <= 0) take = 1;
        std::memcpy(line, p, (size_t)take);
        line[take] = '\0';
        if (draw) kovra_draw_text(line, x, y + used, size, color);
        used += line_h;
        p += take;
        while (*p == ' ') p++;
        if (*p == '\n') p++;
    }
    return used;
}

void cue(AppState *app, int sound, int phrase) {
    cue_pulse_start(app);
    if (guidance_has_tones(app->guidance) && sound >= 0) play_cue(app, app->cue_sounds[sound], 1.0f);
    if (guidance_has_voice(app->guidance) && phrase != VOICE_NONE && voice_ready(app)) voice_play(app, phrase);
}

void replan() { g.plan = table_plan(g.settings); }

// Whole seconds of the current rest or hold; a hair of tolerance so that n
// seconds on a clock of whole frames never reads as n - 1.
int elapsed_seconds() { return (int)std::floor(g.elapsed + 1e-6); }

// The wall clock's time of day in the log, so a run can be checked against
// another clock than the one that timed it.
void log_at(const char *what, int step) {
    using namespace std::chrono;
    const double wall = duration<double>(system_clock::now().time_since_epoch()).count();
    plat::trace_log(plat::LOG_INFO, "TABLE: step %d %s at %.3f", step, what, wall);
}

void begin_phase() {
    g.elapsed = 0.0;
    g.last_clock = session_clock_now();
    g.callouts_made = 0;
}

// A table can be based on the test, and the user may lower it, never raise it.
int base_ceiling() { return std::clamp(g.base.hold, TABLE_BEST_MIN, TABLE_BEST_MAX); }

void start_run(AppState *app) {
    replan();
    g.stage = STAGE_RUN;
    g.step = 0;
    g.in_hold = false;
    begin_phase();
    g.record = TableRecord{};
    g.record.kind = g.settings.kind;
    g.record.best = g.settings.kind == TABLE_MAX ? 0 : g.settings.best;
    g.saved_path[0] = '\0';
    g.refusal = nullptr;
    // Space and Enter are the hold's from now on, not a control's left
    // focused on the choice.
    kovra_focus_reset();
    plat::trace_log(plat::LOG_INFO, "TABLE: %s started, %d steps, %d s in all", table_kind_word(g.settings.kind),
                    (int)g.plan.size(), table_plan_seconds(g.plan));
    log_at("rest", 1);
    // The max test's preparation asks for calm, not deep, breathing.
    cue(app, CUE_BREATH_OUT, g.settings.kind == TABLE_MAX ? VOICE_TABLE_CALM : VOICE_TABLE_BREATHE);
}

// Saves what was practised (nothing when no hold was reached) and shows it.
void finish(AppState *app, bool finished) {
    g.record.finished = finished ? 1 : 0;
    if (g.settings.kind == TABLE_MAX) g.record.best = table_longest_hold(g.record);
    g.stage = STAGE_DONE;
    kovra_focus_reset();
    if (g.record.steps.empty()) {
        plat::trace_log(plat::LOG_INFO, "TABLE: ended before its first hold, nothing saved");
        return;
    }
    const std::string text = table_format(g.record);
    DataRefusal why = DATA_DONE;
    if (data_save_table(text.c_str(), text.size(), g.saved_path, sizeof g.saved_path, &why)) {
        plat::trace_log(plat::LOG_INFO, "TABLE: saved %s", g.saved_path);
    } else {
        g.saved_path[0] = '\0';
        g.refusal = data_refusal_key(why);
    }
    if (finished) cue(app, CUE_BELL, VOICE_SESSION_END);
}

// Brings the phase's time up to the clock; a frame under a dialog adds
// nothing (the table waits there, as it did when it counted frames).
void follow_clock(bool paused) {
    const double now = session_clock_now();
    if (!paused) g.elapsed += std::max(0.0, now - g.last_clock);
    g.last_clock = now;
}

void end_hold(AppState *app, bool stopped) {
    follow_clock(false);
    TableStepResult &r = g.record.steps.back();
    r.hold = elapsed_seconds();
    r.stopped = stopped ? 1 : 0;
    plat::trace_log(plat::LOG_INFO, "TABLE: step %d hold ended after %d s%s", g.step + 1, r.hold,
                    stopped ? " (stopped)" : "");
    log_at("hold ended", g.step + 1);
    g.in_hold = false;
    begin_phase();
    if (++g.step >= (int)g.plan.size()) {
        finish(app, true);
        return;
    }
    log_at("rest", g.step + 1);
    cue(app, CUE_BREATH_OUT, VOICE_TABLE_BREATHE);
}

void run_tick(AppState *app) {
    const TableStep &plan = g.plan[(size_t)g.step];
    const double before = g.elapsed;
    follow_clock(app->dialog_open != 0);
    if (!g.in_hold) {
        // Ten seconds before the hold: the bell for the tones, the words for
        // the voice, so eyes can stay closed.
        const double ready = plan.rest - READY_SECONDS;
        if (plan.rest > READY_SECONDS && before < ready && g.elapsed >= ready && g.elapsed < plan.rest) {
            cue_pulse_start(app);
            if (guidance_has_tones(app->guidance)) play_cue(app, app->cue_sounds[CUE_BELL], 0.8f);
            if (guidance_has_voice(app->guidance) && voice_ready(app)) voice_play(app, VOICE_TEN_SECONDS);
        }
        if (g.elapsed + 1e-6 >= plan.rest) {
            g.record.steps.push_back(TableStepResult{plan.rest, elapsed_seconds(), plan.hold, 0, 0, -1});
            g.in_hold = true;
            begin_phase();
            log_at("hold", g.step + 1);
            cue(app, CUE_BREATH_IN, VOICE_TABLE_HOLD);
        }
        return;
    }
    // The hold's time every 30 seconds, as in the breathing hold, told
    // between the other cues.
    if (guidance_has_voice(app->guidance) && app->hold_callouts && voice_ready(app)) {
        const int call = voice_callout_due(elapsed_seconds(), &g.callouts_made, voice_busy(app));
        if (call != VOICE_NONE) {
            cue_pulse_start(app);
            voice_play(app, call);
        }
    }
    const int limit = plan.hold > 0 ? plan.hold : MAX_TEST_CAP;
    if (g.elapsed + 1e-6 >= limit) end_hold(app, plan.hold == 0);
}

// ---- Drawing ----

int column_x, column_w;

// The plan as rows: step, rest, hold (and the hold as practised once done);
// the current step marked. Returns the height used.
int draw_plan(int y, int bottom) {
    const KovraColors c = kovra_colors();
    const int size = kovra_whole_text_size(S(14));
    // Rows closer together where the room is short (the choice at the
    // design size), never closer than the text needs.
    const int row_h = std::max(size + S(4), std::min(S(24), (bottom - y) / ((int)g.plan.size() + 1)));
    const int x = column_x, w = column_w;
    // Columns a quarter of the width apart, or wider where a heading needs it.
    const char *const heads[4] = {locale_get("table_column_step"), locale_get("table_column_rest"),
                                  locale_get("table_column_hold"), locale_get("table_column_done")};
    const char *const widest[4] = {"12", "0:00", "0:00", "0:00 *"};
    int cols[4];
    cols[0] = x + S(8);
    for (int k = 1; k < 4; k++) {
        const int need = std::max(kovra_measure_text(heads[k - 1], size), kovra_measure_text(widest[k - 1], size));
        cols[k] = std::max(cols[k - 1] + need + S(14), x + w * (k == 1 ? 18 : 25 * k) / 100);
    }
    const int c1 = cols[0], c2 = cols[1], c3 = cols[2], c4 = cols[3];
    kovra_draw_text(locale_get("table_column_step"), c1, y, size, c.muted);
    kovra_draw_text(locale_get("table_column_rest"), c2, y, size, c.muted);
    kovra_draw_text(locale_get("table_column_hold"), c3, y, size, c.muted);
    if (g.stage != STAGE_CHOOSE) kovra_draw_text(locale_get("table_column_done"), c4, y, size, c.muted);
    int ry = y + row_h;
    char buf[32];
    for (size_t i = 0; i < g.plan.size(); i++) {
        const bool current = g.stage == STAGE_RUN && (int)i == g.step;
        if (current) {
            // A bar down the row's left edge besides the colour: the rows are
            // too short for the tabs' bar under the text, which would strike
            // it through.
            const int bar = std::max(S(4), 3);
            plat::draw_rectangle(x, ry, w, row_h, c.button);
            plat::draw_rectangle(x, ry, bar, row_h, c.text);
            kovra_probe_mark(x, ry, 3 * bar, row_h, c.text);
        } else if (i % 2 == 0) {
            plat::draw_rectangle(x, ry, w, row_h, kovra_darken(c.background, 6));
        }
        const int ty = kovra_text_center_y("0", ry, row_h, size);
        std::snprintf(buf, sizeof buf, "%d", (int)i + 1);
        kovra_draw_text(buf, c1, ty, size, c.text);
        format_time(g.plan[i].rest, buf, sizeof buf);
        kovra_draw_text(buf, c2, ty, size, c.text);
        if (g.plan[i].hold > 0)
            format_time(g.plan[i].hold, buf, sizeof buf);
        else
            std::snprintf(buf, sizeof buf, "%s", locale_get("table_open_hold"));
        kovra_draw_text(buf, c3, ty, size, c.text);
        if (g.stage != STAGE_CHOOSE && i < g.record.steps.size() && (g.stage == STAGE_DONE || (int)i < g.step)) {
            const TableStepResult &r = g.record.steps[i];
            format_time(r.hold, buf, sizeof buf);
            if (r.stopped) std::strncat(buf, " *", sizeof buf - std::strlen(buf) - 1);
            kovra_draw_text(buf, c4, ty, size, c.text);
        }
        ry += row_h;
    }
    return ry - y;
}

// The circle: during a rest a thin ring that empties as the rest runs out;
// during a hold a full disc whose rim fills with the hold.
void draw_circle(AppState *app, int cx, int cy, int r) {
    const KovraColors c = kovra_colors();
    const TableStep &plan = g.plan[(size_t)g.step];
    const float t = (float)g.elapsed;
    const Vector2 centre{(float)cx, (float)cy};
    const float thick = (float)std::max(S(6), 3);
    if (app->cue_pulse_frames > 0) {
        app->cue_pulse_frames--;
        plat::draw_ring(centre, (float)r + thick, (float)r + 2 * thick, 0, 360, 72, c.text);
    }
    char centre_text[32];
    if (g.in_hold) {
        plat::draw_circle_v(centre, (float)r, c.disc);
        const float total = plan.hold > 0 ? (float)plan.hold : 0.0f;
        const float part = total > 0 ? std::min(t / total, 1.0f) : std::fmod(t, 60.0f) / 60.0f;
        plat::draw_ring(centre, (float)r - thick, (float)r, -90.0f, -90.0f + 360.0f * part, 72, c.text);
        format_time(plan.hold > 0 ? plan.hold - elapsed_seconds() : elapsed_seconds(), centre_text, sizeof centre_text);
    } else {
        const float part = plan.rest > 0 ? 1.0f - std::min(t / (float)plan.rest, 1.0f) : 0.0f;
        const int inner = r * 3 / 4;
        plat::draw_circle_v(centre, (float)inner, kovra_darken(c.background, 10));
        plat::draw_ring(centre, (float)r - thick, (float)r, -90.0f, -90.0f + 360.0f * part, 72, c.circle);
        format_time(plan.rest - elapsed_seconds(), centre_text, sizeof centre_text);
    }
    const int big = kovra_whole_text_size(S(32));
    kovra_draw_text_centered(centre_text, cx, cy, big, c.text);
}

void draw_choose(AppState *app, int y) {
    const KovraColors c = kovra_colors();
    const int small = kovra_whole_text_size(S(14));
    const int H = g_frame_h;
    // The kind: one row of three, the arrows walk it.
    const int gap = S(4), seg_h = S(32);
    const int seg_w = (column_w - 2 * gap) / 3;
    kovra_group_begin();
    for (int k = TABLE_CO2; k <= TABLE_MAX; k++) {
        const int sx = column_x + (k - 1) * (seg_w + gap);
        const int sw = k == TABLE_MAX ? column_x + column_w - sx : seg_w;
        const bool on = g.settings.kind == k;
        if (kovra_button(sx, y, sw, seg_h, locale_get(choice_key(k)), on ? KOVRA_BUTTON_NORMAL : KOVRA_BUTTON_QUIET)) {
            g.settings.kind = k;
            replan();
        }
        if (on) kovra_draw_selected_mark(sx, y, sw, seg_h);
    }
    kovra_group_end();
    y += seg_h + S(10);

    char text[256], value[32], date[32];
    const bool needs_test = g.settings.kind != TABLE_MAX && g.base.hold <= 0;
    if (g.base.hold > 0) {
        format_time(g.base.hold, value, sizeof value);
        progress_format_date(locale_get("progress_date_full"), g.base.date, date, sizeof date);
        locale_format(text, sizeof text, "table_base_test", date, value);
    } else {
        std::snprintf(text, sizeof text, "%s", locale_get("table_no_test"));
    }
    y += draw_wrapped(text, column_x, y, column_w, small, needs_test ? c.text : c.muted) + S(6);

    // Sliders move in whole multiples of the plans' rounding.
    auto seconds_slider = [&](int id, const char *key, int lo, int hi, int *field) {
        int v = *field;
        if (kovra_slider(id, column_x, y, column_w, locale_get(key), lo, hi, &v, locale_get("table_seconds_suffix"))) {
            *field = std::clamp(table_round(v), lo, hi);
            replan();
        }
        y += S(42);
    };
    if (g.settings.kind == TABLE_MAX) {
        seconds_slider(804, "table_max_prepare", TABLE_MAX_PREPARE_MIN, TABLE_MAX_PREPARE_MAX, &g.settings.max_prepare);
        format_time(g.settings.max_prepare, value, sizeof value);
        locale_format(text, sizeof text, "table_max_explained", value);
        y += draw_wrapped(text, column_x, y, column_w, small, c.text) + S(6);
    } else if (!needs_test) {
        // Lowered, never raised: the test is the most the plan may ask.
        if (base_ceiling() > TABLE_BEST_MIN) {
            int best = g.settings.best;
            if (kovra_slider(801, column_x, y, column_w, locale_get("table_based_on"), TABLE_BEST_MIN, base_ceiling(),
                             &best, locale_get("table_seconds_suffix"))) {
                g.settings.best = best;
                replan();
            }
            y += S(42);
        }
        if (g.settings.kind == TABLE_CO2) {
            seconds_slider(805, "table_co2_first_rest", TABLE_CO2_REST_MIN, TABLE_CO2_REST_MAX, &g.settings.co2_rest);
            int step = g.settings.co2_step;
            if (kovra_slider(802, column_x, y, column_w, locale_get("table_co2_step"), 5, 30, &step,
                             locale_get("table_seconds_suffix"))) {
                g.settings.co2_step = step;
                replan();
            }
            y += S(42);
        } else {
            seconds_slider(803, "table_o2_rest", 30, 240, &g.settings.o2_rest);
        }
    }
    const int button_y = H - S(48);
    if (g.settings.kind == TABLE_MAX) {
        draw_plan(y, button_y - S(8));
    } else if (!needs_test) {
        // How long it takes, said before it starts (the max test's
        // explanation says so already).
        const int total_h = small + S(6);
        y += draw_plan(y, button_y - S(6) - total_h);
        format_time(table_plan_seconds(g.plan), value, sizeof value);
        locale_format(text, sizeof text, "table_total", value);
        kovra_draw_text_in(text, column_x, y, column_w, total_h, small, c.muted, 0);
    }
    // Without a test there is nothing to base a table on: the test first.
    if (kovra_pill_button(g_frame_w / 2, button_y, locale_get(needs_test ? "table_take_test" : "table_start"))) {
        if (needs_test) {
            g.settings.kind = TABLE_MAX;
            replan();
        } else if (app->tables_safety_seen >= TABLE_SAFETY_VERSION) {
            start_run(app);
        } else {
            g.stage = STAGE_SAFETY;
        }
    }
}

void draw_safety(AppState *app, int y) {
    const KovraColors c = kovra_colors();
    const int ts = kovra_text_size();
    y += draw_wrapped(locale_get("table_safety_title"), column_x, y, column_w, kovra_whole_text_size(S(20)), c.text);
    y += S(8);
    // The whole note above the button: a smaller size where it would not fit.
    const char *note = locale_get("table_safety_text");
    int size = ts;
    while (size > kovra_whole_text_size(S(11)) &&
           y + draw_wrapped(note, column_x, y, column_w, size, c.text, false) > g_frame_h - S(76))
        size--;
    draw_wrapped(note, column_x, y, column_w, size, c.text);
    // Read aloud as it opens: it is what the user agrees to.
    static SpeechSeen seen;
    speech_announce_shown(&seen, std::string(locale_get("table_safety_title")) + ". " + locale_get("table_safety_text"),
                          app->session.tick);
    if (kovra_pill_button(g_frame_w / 2, g_frame_h - S(48), locale_get("table_safety_agree"), nullptr, column_w)) {
        app->tables_safety_seen = TABLE_SAFETY_VERSION;
        app_request(app, REQUEST_SAVE_SETTINGS);
        plat::trace_log(plat::LOG_INFO, "TABLE: safety note acknowledged");
        start_run(app);
    }
}

void draw_run(AppState *app, int y) {
    const KovraColors c = kovra_colors();
    const int ts = kovra_text_size();
    // A press ends the hold; C marks the first contraction of it.
    const bool key_press =
        !kovra_focus_owns_keys() && (plat::is_key_pressed(plat::KEY_SPACE) || plat::is_key_pressed(plat::KEY_ENTER) ||
                                     plat::is_key_pressed(plat::KEY_KP_ENTER));
    if (g.in_hold && plat::is_key_pressed(plat::KEY_C) && g.record.steps.back().contraction < 0) {
        follow_clock(false);
        g.record.steps.back().contraction = elapsed_seconds();
        plat::trace_log(plat::LOG_INFO, "TABLE: step %d first contraction at %d s", g.step + 1, elapsed_seconds());
    }
    const char *phase = g.in_hold                      ? locale_get("table_phase_hold")
                        : g.settings.kind == TABLE_MAX ? locale_get("table_phase_calm")
                                                       : locale_get("table_phase_rest");
    kovra_draw_text_in(phase, column_x, y, column_w, ts + S(8), kovra_whole_text_size(S(20)), c.text, 1);
    y += ts + S(12);
    const int button_y = g_frame_h - S(48);
    const int plan_h = ((int)g.plan.size() + 1) * (kovra_whole_text_size(S(14)) + S(6));
    const int room = button_y - S(8) - y - plan_h - S(28);
    const int r = std::clamp(room / 2, S(36), S(150));
    draw_circle(app, g_frame_w / 2, y + r, r);
    y += 2 * r + S(6);
    if (g.in_hold && g.record.steps.back().contraction >= 0) {
        char t[16], line[96];
        format_time(g.record.steps.back().contraction, t, sizeof t);
        locale_format(line, sizeof line, "table_contraction_at", t);
        kovra_draw_text_in(line, column_x, y, column_w, S(18), kovra_whole_text_size(S(14)), c.muted, 1);
    } else if (g.in_hold) {
        kovra_draw_text_in(locale_get("table_contraction_hint"), column_x, y, column_w, S(18),
                           kovra_whole_text_size(S(14)), c.muted, 1);
    } else if (g.settings.kind == TABLE_MAX) {
        kovra_draw_text_in(locale_get("table_calm_hint"), column_x, y, column_w, S(18), kovra_whole_text_size(S(14)),
                           c.muted, 1);
    }
    y += S(22);
    if (g.plan.size() > 1) draw_plan(y, button_y - S(8));
    if (g.in_hold) {
        if (kovra_pill_button(g_frame_w / 2, button_y, locale_get("table_stop_hold"), nullptr, column_w) || key_press)
            end_hold(app, true);
    } else if (kovra_pill_button(g_frame_w / 2, button_y, locale_get("table_end"), nullptr, column_w)) {
        finish(app, false);
    }
}

void draw_done(AppState *app, int y) {
    const KovraColors c = kovra_colors();
    const int ts = kovra_text_size();
    char line[160], t[16];
    const char *title = g.record.finished ? locale_get("table_done") : locale_get("table_ended");
    kovra_draw_text_in(title, column_x, y, column_w, ts + S(8), kovra_whole_text_size(S(20)), c.text, 1);
    y += ts + S(14);
    if (g.settings.kind == TABLE_MAX && !g.record.steps.empty()) {
        format_time(g.record.best, t, sizeof t);
        locale_format(line, sizeof line, "table_max_result", t);
        kovra_draw_text_in(line, column_x, y, column_w, ts + S(6), ts, c.text, 1);
        y += ts + S(10);
    }
    const char *status = g.saved_path[0] ? locale_get("table_saved")
                         : g.refusal     ? locale_get(g.refusal)
                                         : locale_get("table_nothing_saved");
    y += draw_wrapped(status, column_x, y, column_w, kovra_whole_text_size(S(14)), c.muted) + S(8);
    const int button_y = g_frame_h - S(48);
    if (g.settings.kind != TABLE_MAX) {
        bool any_stopped = false;
        for (const TableStepResult &r : g.record.steps) any_stopped = any_stopped || r.stopped;
        const int note_h = any_stopped ? kovra_whole_text_size(S(14)) + S(8) : 0;
        y += draw_plan(y, button_y - S(8) - note_h) + S(6);
        if (any_stopped)
            draw_wrapped(locale_get("table_stopped_note"), column_x, y, column_w, kovra_whole_text_size(S(14)),
                         c.muted);
    }
    const bool key =
        !kovra_focus_owns_keys() && (plat::is_key_pressed(plat::KEY_ENTER) || plat::is_key_pressed(plat::KEY_KP_ENTER));
    if (kovra_pill_button(g_frame_w / 2, button_y, locale_get("table_finish")) || key) {
        g.stage = STAGE_CHOOSE;
        app->session.screen = SCREEN_HOME;
    }
}

} // namespace

void tables_open(AppState *app) {
    if (!app) return;
    history_refresh();
    g.base = table_base(history_entries(), today_number());
    g.settings = TableSettings{};
    g.record = TableRecord{};
    g.step = 0;
    // Without a recent test there is nothing to base a table on: the test first.
    g.settings.kind = g.base.hold > 0 ? TABLE_CO2 : TABLE_MAX;
    g.settings.best = base_ceiling();
    g.stage = STAGE_CHOOSE;
    replan();
    app->session.screen = SCREEN_TABLES;
    int y = 0, m = 0, d = 0;
    progress_date_parts(g.base.date, &y, &m, &d);
    plat::trace_log(plat::LOG_INFO, "TABLE: choice opened, max test %d s of %04d-%02d-%02d", g.base.hold, y, m, d);
}

void tables_screen(AppState *app) {
    if (!app) return;
    const int header_h = kovra_header_height();
    kovra_content_column(std::max((int)((float)g_frame_w * 0.96f), S(296)), kovra_side_margin(), &column_x, &column_w);
    if (g.stage == STAGE_RUN) run_tick(app);
    const bool closed = kovra_header(locale_get("tables_title"), 1);
    const int y = header_h + S(12);
    switch (g.stage) {
    case STAGE_CHOOSE: draw_choose(app, y); break;
    case STAGE_SAFETY: draw_safety(app, y); break;
    case STAGE_RUN: draw_run(app, y); break;
    default: draw_done(app, y); break;
    }
    if (closed && !tables_back(app)) app->session.screen = SCREEN_HOME;
}

int tables_back(AppState *app) {
    switch (g.stage) {
    case STAGE_SAFETY: g.stage = STAGE_CHOOSE; return 1;
    case STAGE_RUN:
        if (g.in_hold) end_hold(app, true);
        if (g.stage == STAGE_RUN) finish(app, false);
        return 1;
    case STAGE_DONE: g.stage = STAGE_CHOOSE; return 0;
    default: return 0;
    }
}

bool tables_running() { return g.stage == STAGE_RUN; }

int tables_step_for_test(bool *in_hold) {
    if (in_hold) *in_hold = g.in_hold;
    return g.stage == STAGE_RUN ? g.step : -1;
}

const char *tables_saved_path() { return g.saved_path; }
