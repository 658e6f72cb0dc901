// The session screen, drawn over the circle the shell has already laid out.
// While the leave dialog is open the session stands still; while paused the
// engine and the cues stand still but the controls (BREATH included) work.
#include "session/session_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/metrics.h"
#include "kovra.h"
#include "kovra_keys.h"
#include "locale/locale.h"
#include "session/cues.h"
#include "session/engine.h"
#include "session/results.h"

namespace {

constexpr int VOLUME_SLIDER_ID = 500;
constexpr int LOGGED_RESULTS = -2; // the last phase logged was the practice's end

// One log line when the practice enters a phase (by time or by Skip): a
// support log then reads as the session ran, and tests can wait for a phase
// instead of guessing how long it takes to arrive.
void log_phase_change(const BreathState &s) {
    static int last_phase = -1, last_round = -1;
    if (s.screen == SCREEN_RESULTS) {
        // The practice's end is a moment of its own (the last words are said).
        if (last_phase != LOGGED_RESULTS) plat::trace_log(plat::LOG_INFO, "SESSION: done after round %d", s.round + 1);
        last_phase = LOGGED_RESULTS;
        last_round = -1;
        return;
    }
    if (s.phase == last_phase && s.round == last_round) return;
    last_phase = s.phase;
    last_round = s.round;
    static const char *const names[] = {"pause", "breathing", "hold", "recovery", "exhale"};
    const char *name = s.phase >= 0 && s.phase < 5 ? names[s.phase] : "other";
    plat::trace_log(plat::LOG_INFO, "SESSION: round %d, %s", s.round + 1, name);
}

void close_dialog(AppState *app) {
    app->dialog_open = 0;
    app->dialog_kind = 0;
}

Texture2D speaker_texture(const AppState *app) {
    int v = app->sound_volume;
    if (v <= 0) return app->icons[ICON_SOUND0];
    if (v <= 25) return app->icons[ICON_SOUND1];
    if (v <= 75) return app->icons[ICON_SOUND2];
    return app->icons[ICON_SOUND3];
}

void draw_hold_rings(const AppState *app, int cx, int cy) {
    const BreathState &s = app->session;
    int t = counter3_parse(&s.counter) * 60 + s.frame_count;
    int minutes = t / 3600;
    float angle = (float)(t % 3600) * 360.0f / 3600.0f;
    int thickness = std::max(kovra_scale(5), 3);
    int half = thickness / 2;
    int spacing = kovra_scale(18);
    int r = s.radius + kovra_scale(12);
    int limit = std::max(s.radius / 2, kovra_scale(16));
    Vector2 centre{(float)cx, (float)cy};
    Color c = app_colors.text;
    for (int i = 0; i <= minutes && r > limit; i++) {
        float inner = (float)(r - half), outer = (float)(r + half);
        if (i < minutes)
            plat::draw_ring(centre, inner, outer, -90.0f, 270.0f, 96, c);
        else if (angle > 0.0f)
            plat::draw_ring(centre, inner, outer, -90.0f, angle - 90.0f, 96, c);
        r -= spacing;
    }
}

// The volume panel under the speaker button; writes the settings on every change.
void volume_panel(AppState *app) {
    const int W = g_frame_w;
    int x = W - kovra_scale(56);
    int y = kovra_scale(12) + kovra_scale(24) + 2 * kovra_scale(10);
    int w = kovra_scale(44);
    int h = kovra_scale(200);
    if (plat::is_mouse_button_pressed(plat::MOUSE_BUTTON_LEFT)) {
        Vector2 m = kovra_mouse_position();
        // A press on the speaker button is left to its own click, which closes
        // the panel on release; closing here as well would reopen it then.
        int side = kovra_scale(24) + 2 * kovra_scale(10);
        bool on_speaker = m.x >= x && m.x < x + side && m.y >= kovra_scale(12) && m.y < kovra_scale(12) + side;
        if (!on_speaker && (m.x < x || m.x > x + w || m.y < y || m.y > y + h)) app->volume_panel_open = 0;
    }
    Color button = app_colors.button;
    plat::draw_rectangle(x, y, w, h, button);
    kovra_draw_bevel(x, y, w, h, kovra_lighten(button, 40), kovra_darken(button, 40));
    kovra_name_next(locale_get("name_volume"));
    if (kovra_vslider(VOLUME_SLIDER_ID, x + w / 2, y + kovra_scale(10), h - kovra_scale(20), 0, 100,
                      &app->sound_volume)) {
        app->settings_dirty = 1;
        cue_update(app);
        // The writer puts the user's own pause, not the countdown, into the file.
        app_request(app, REQUEST_SAVE_SETTINGS);
    }
}

// Returns 1 when the dialog ended the session (the way back to the start is asked for).
int leave_dialog(AppState *app) {
    if (session_has_holds(app)) {
        int r = kovra_dialog3(locale_get("exit_session_title"), locale_get("save_completed_rounds_message"),
                              locale_get("cancel_button"), locale_get("save_button"), locale_get("discard_button"));
        if (r == 1) close_dialog(app);
        if (r == 2) {
            session_save(app); // a failure is logged there; the session is left anyway
            close_dialog(app);
            app_request(app, REQUEST_RESTART);
            return 1;
        }
        if (r == 3) {
            close_dialog(app);
            app_request(app, REQUEST_RESTART);
            return 1;
        }
        return 0;
    }
    int r = kovra_dialog(locale_get("exit_session_title"), locale_get("all_progress_lost_message"),
                         locale_get("cancel_button"), locale_get("exit_button"));
    if (r == 1) close_dialog(app);
    if (r == 2) {
        close_dialog(app);
        app_request(app, REQUEST_RESTART);
        return 1;
    }
    return 0;
}

// Restart, pause and skip along the bottom; returns the row's top edge.
int advanced_controls(AppState *app, int cx) {
    const int W = g_frame_w, H = g_frame_h;
    int K = kovra_scale(24), L = kovra_scale(10);
    int m = std::min(W, H);
    int a = std::max(W - kovra_scale(48), kovra_scale(120));
    int j = (a - 2 * kovra_scale(12)) / 3;
    int f = m > 5 ? std::min(j, m / 6) : j;
    if (f < K + 2 * L) {
        L = f / 4;
        K = f - 2 * (f / 4);
    }
    L = std::max(L, kovra_scale(6));
    K = std::max(K, kovra_scale(16));
    int N = K + 2 * L;
    int O = std::max(N / 4, kovra_scale(8));
    int y = H - kovra_scale(6) - N;
    int mid = cx - N / 2;

    kovra_name_next(locale_get("name_restart"));
    if (kovra_icon_button_sized(mid - N - O, y, K, L, app->icons[ICON_BACKWARD], 5)) session_restart(app);
    Texture2D pause_icon = app->paused ? app->icons[ICON_PLAY] : app->icons[ICON_PAUSE];
    kovra_name_next(locale_get(app->paused ? "name_resume" : "name_pause"));
    if (kovra_icon_button_sized(mid, y, K, L, pause_icon, app->paused ? 7 : 8)) app->paused = !app->paused;
    kovra_name_next(locale_get("name_skip"));
    if (kovra_icon_button_sized(mid + N + O, y, K, L, app->icons[ICON_FORWARD], 6) &&
        app->session.phase >= PHASE_PAUSE && app->session.phase <= PHASE_EXHALE)
        session_skip(app);
    return y;
}

void countdown_line(const AppState *app, int cx, int cy) {
    const BreathState &s = app->session;
    int seconds = s.round == 0 ? 3 : s.pause_seconds;
    if (seconds <= 0) return;
    int size = kovra_scale(16);
    char line[32];
    // Measured with a two-digit number so the left edge stays put as it counts.
    locale_format(line, sizeof line, "starting_in", 30);
    int w = kovra_measure_text(line, size);
    locale_format(line, sizeof line, "starting_in", std::max(1, seconds - s.frame_count / 60));
    int y = std::max(cy - (int)(s.max_radius * 0.72) - kovra_scale(40), kovra_scale(20));
    kovra_draw_text(line, cx - w / 2, y, size, app_colors.text);
}

// The key of the line that says what to do now; null when nothing is to be said.
const char *phase_key(const BreathState &s) {
    switch (s.phase) {
    case PHASE_PAUSE: return s.round > 0 ? "phase_rest" : nullptr; // the first countdown speaks for itself
    case PHASE_BREATHE: return s.direction == 0 ? "phase_inhale" : "phase_exhale";
    case PHASE_EXHALE_HOLD: return "phase_hold";
    case PHASE_INHALE_HOLD: return "phase_recovery";
    case PHASE_EXHALE: return "phase_exhale";
    default: return nullptr;
    }
}

constexpr int MAX_LINES = 6;

// Breaks text into lines no wider than width: at spaces, or between any two
// characters in text written without them (Japanese, Chinese); returns the
// number of lines.
int wrap_lines(const char *text, int width, int size, char (*lines)[160]) {
    int count = 0;
    const char *p = text;
    while (*p && count < MAX_LINES) {
        while (*p == ' ') p++;
        if (!*p) break;
        const int take = kovra_wrap_break(p, size, width);
        int n = std::min(take, (int)sizeof lines[0] - 1);
        while (n > 0 && p[n - 1] == ' ') n--;
        std::snprintf(lines[count++], sizeof lines[0], "%.*s", n, p);
        p += take > 0 ? take : 1;
    }
    return count;
}

int centred_line_count(const char *text, int width, int size) {
    char lines[MAX_LINES][160];
    return wrap_lines(text, width, size, lines);
}

// The wrapped lines centred on cx, about 1.3 sizes apart, the last one ending at bottom.
void draw_centred_lines(const char *text, int cx, int bottom, int width, int size, Color color) {
    char lines[MAX_LINES][160];
    int count = wrap_lines(text, width, size, lines);
    int pitch = (size * 13 + 5) / 10;
    int y = bottom - size - (count - 1) * pitch;
    for (int i = 0; i < count; i++, y += pitch)
        kovra_draw_text(lines[i], cx - kovra_measure_text(lines[i], size) / 2, y, size, color);
}

// The phase line above the circle (and above its hold rings), between the
// back and speaker buttons; before a round it sits above the countdown. A big
// circle leaves only the strip between the buttons: the line then starts at
// their top and may reach over the circle's rim, where it still reads.
void phase_line(const AppState *app, int cx, int cy) {
    const BreathState &s = app->session;
    const char *key = phase_key(s);
    if (!key) return;
    int size = kovra_scale(16);
    int pitch = (size * 13 + 5) / 10;
    int reach = std::max(s.max_radius, s.radius + kovra_scale(15));
    int bottom = cy - reach - kovra_scale(14);
    if (s.phase == PHASE_PAUSE)
        bottom = std::min(bottom, std::max(cy - (int)(s.max_radius * 0.72) - kovra_scale(40), kovra_scale(20)) -
                                      kovra_scale(8));
    // The buttons take S(12) + S(44) at each side; keep S(12) clear of them.
    int width = std::min(g_frame_w - 2 * kovra_scale(68), kovra_scale(420));
    if (width < kovra_scale(100)) width = g_frame_w - 2 * kovra_scale(12);
    const char *text = locale_get(key);
    int lines = centred_line_count(text, width, size);
    int top = bottom - size - (lines - 1) * pitch;
    if (top < kovra_scale(12)) bottom += kovra_scale(12) - top;
    draw_centred_lines(text, cx, bottom, width, size, app_colors.text);
}

// A running hold takes the keys from whatever has the focus: a user with
// eyes closed cannot know where a Tab left the ring. Paused, the ring's
// control keeps them; decided once, as the frame began (the shell asked
// session_hold_takes_keys), so Space on Continue does not end the hold too.
bool breath_key_pressed() {
    if (!kovra_focus_activate_keys_kept() && kovra_focus_owns_keys()) return false;
    return plat::is_key_pressed(plat::KEY_SPACE) || plat::is_key_pressed(plat::KEY_ENTER) ||
           plat::is_key_pressed(plat::KEY_KP_ENTER);
}

// Under BREATH during the exhale hold: the button (or the C key, eyes
// closed) that marks the hold's first contraction, and once marked the time
// it came in its place. Only the first press of a hold counts.
void contraction_control(AppState *app, int cx, int y) {
    BreathState &s = app->session;
    if (s.round < 0 || s.round >= BREATH_MAX_ROUNDS) return;
    const int mark = s.contractions[s.round];
    if (mark == CONTRACTION_NONE) {
        const int w = std::max(g_frame_w - 2 * kovra_scale(12), kovra_scale(100));
        bool pressed = kovra_pill_button(cx, y, locale_get("contraction_button"), nullptr, w);
        if (pressed || plat::is_key_pressed(plat::KEY_C)) {
            if (breath_mark_contraction(&s)) {
                plat::trace_log(plat::LOG_INFO, "SESSION: round %d, first contraction at %ds", s.round + 1,
                                s.contractions[s.round]);
                locale_format(app->spoken_note, sizeof app->spoken_note, "contraction_marked_said",
                              s.contractions[s.round]);
            }
        }
        return;
    }
    char line[64];
    locale_format(line, sizeof line, "contraction_time", mark);
    const int size = kovra_scale(16);
    const int h = kovra_scale_clamped(30, 26, 34);
    kovra_draw_text(line, cx - kovra_measure_text(line, size) / 2, y + (h - size) / 2, size, app_colors.text);
}

} // namespace

void circle_centre_text(const BreathState *s, char out[4]) {
    if (s->phase == PHASE_INHALE_HOLD) {
        int n = counter3_parse(&s->counter);
        Counter3 c;
        counter3_format(&c, (s->radius < s->max_radius || n > 14) ? 0 : 15 - n);
        std::memcpy(out, c.c, 4);
    } else if (s->phase == PHASE_EXHALE) {
        std::memcpy(out, "000", 4);
    } else {
        std::memcpy(out, s->counter.c, 3);
        out[3] = '\0';
    }
}

int circle_counter_size(int max_radius) {
    // A quarter of the full radius in whole multiples of the font's 16-pixel
    // cell, so the digits stay crisp; never below the size the window scale gives.
    int grown = max_radius / 4 / 16 * 16;
    return std::max(kovra_scale(16), grown);
}

// The visual cue: the outline swells to a few pixels and settles back over
// half a second, in the text colour (which holds its contrast on the page
// and on the disc); no flash, no change of size or place.
static void draw_cue_pulse(AppState *app, int cx, int cy) {
    if (app->cue_pulse_frames <= 0) return;
    if (app->session.screen != SCREEN_SESSION || !app->cue_pulse || app->reduce_motion) {
        app->cue_pulse_frames = 0;
        return;
    }
    float t = 1.0f - (float)app->cue_pulse_frames / (float)CUE_PULSE_FRAMES;
    float swell = std::sin(t * 3.14159265f);
    float width = 1.0f + swell * (float)std::max(kovra_scale(4), 3);
    float r = (float)app->session.radius;
    plat::draw_ring(Vector2{(float)cx, (float)cy}, r, r + width, 0.0f, 360.0f, 96, app_colors.text);
    app->cue_pulse_frames--;
}

void circle_draw(AppState *app, int cx, int cy) {
    if (!app) return;
    const BreathState &s = app->session;
    if (s.phase == PHASE_EXHALE_HOLD && app->hold_display_mode == 0) {
        draw_hold_rings(app, cx, cy);
    } else {
        plat::draw_circle(cx, cy, (float)s.radius, app_colors.disc);
        plat::draw_circle_lines(cx, cy, (float)s.radius, app_colors.text);
    }
    draw_cue_pulse(app, cx, cy);
    char centre[4];
    circle_centre_text(&s, centre);
    kovra_draw_text_centered(centre, cx, cy, circle_counter_size(s.max_radius), app_colors.text);
}

bool session_hold_takes_keys(const AppState *app) {
    return app && app->session.screen == SCREEN_SESSION && app->session.phase == PHASE_EXHALE_HOLD && !app->paused &&
           !app->dialog_open;
}

void session_screen(AppState *app, int cx, int cy) {
    if (!app) return;
    // Each phase is logged as it begins, so a run can be retraced.
    static int logged_phase = -1;
    if (app->session.phase != logged_phase) {
        logged_phase = app->session.phase;
        plat::trace_log(plat::LOG_INFO, "VELU: session phase %d", logged_phase);
    }
    const int W = g_frame_w, H = g_frame_h;
    int edge = kovra_scale(24), inset = kovra_scale(10);

    kovra_name_next(locale_get("name_back"));
    if (kovra_icon_button_sized(kovra_scale(12), kovra_scale(12), edge, inset, app->icons[ICON_RETURN], 4)) {
        if (app->paused) {
            app_request(app, REQUEST_RESTART); // a paused session is dropped without a question
            return;
        }
        app->dialog_open = 1;
        app->dialog_kind = DIALOG_LEAVE_SESSION;
    }

    kovra_name_next(locale_get("name_volume"));
    if (kovra_icon_button_sized(W - kovra_scale(56), kovra_scale(12), edge, inset, speaker_texture(app), 19))
        app->volume_panel_open = !app->volume_panel_open;
    if (app->volume_panel_open) volume_panel(app);

    // The open leave dialog freezes the session: nothing below runs.
    if (app->dialog_open && app->dialog_kind == DIALOG_LEAVE_SESSION) {
        breath_hold_suspend(&app->session);
        leave_dialog(app);
        return;
    }

    int lowest_breath_top = H - kovra_scale(44);
    int controls_top = H; // the advanced row's top edge, or the window's foot
    if (app->advanced_session_controls) {
        int row_y = advanced_controls(app, cx);
        // Skip ended the session: on the results screen, or on the way back to the start.
        if (app->session.screen != SCREEN_SESSION || app_requested(app, REQUEST_RESTART)) {
            cue_update(app); // the end of the session is told when skipped to as well
            log_phase_change(app->session);
            return;
        }
        lowest_breath_top = row_y - kovra_scale(44);
        controls_top = row_y;
    }

    if (app->session.phase == PHASE_PAUSE) countdown_line(app, cx, cy);
    phase_line(app, cx, cy);

    if (!app->paused) {
        breath_step(&app->session);
        cue_update(app);
    } else {
        breath_hold_suspend(&app->session);
    }
    log_phase_change(app->session);

    if (app->session.phase == PHASE_EXHALE_HOLD && app->session.screen == SCREEN_SESSION) {
        int top = std::min(cy + (int)(app->session.max_radius * g_layout_metrics.ui_scale + 0.5f) + kovra_scale(24),
                           lowest_breath_top);
        // BREATH, the main action, above the mark at every window size, so
        // the hand finds it in one place; both above the row below, BREATH
        // rising over the circle's rim where the window is short of room.
        const int pill_h = kovra_scale_clamped(30, 26, 34), gap = kovra_scale(8);
        top = std::min(top, controls_top - kovra_scale(4) - 2 * pill_h - gap);
        // Asked for first, so Tab meets them in the order they are seen.
        int clicked = kovra_pill_button(cx, top, locale_get("breath_button"));
        // The mark before the hold ends: a press of C in the frame that ends
        // the hold still belongs to the hold it was made in.
        contraction_control(app, cx, top + pill_h + gap);
        // Space and Enter end the hold too, for a user breathing with eyes closed.
        if (clicked || breath_key_pressed()) breath_end_hold(app);
    }
}
