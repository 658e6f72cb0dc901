// The breathing state machine and the session-level operations on it. All
// time is frames (60 to the second) and all geometry integer pixels, so a
// session behaves identically on every run and can be tested frame by frame.
#include "session/engine.h"

#include "kovra.h"
#include "session/cues.h"
#include "session/results.h"
#include "session/session_clock.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int FRAMES_PER_SECOND = 60;
constexpr int COUNTDOWN_SECONDS = 3;
constexpr int RECOVERY_HOLD_SECONDS = 15;

// The session record whose first-round countdown holds the user's pause in
// AppState::session_pause_seconds; breath_step restores it when round 1 starts.
AppState *g_session_app = nullptr;

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

void counter3_zero(Counter3 *c) { counter3_format(c, 0); }

// Seconds counted in frames: one more frame, and a whole second when 60 are done.
void count_second(BreathState *s) {
    s->frame_count += 1;
    if (s->frame_count > FRAMES_PER_SECOND - 1) {
        s->frame_count = 0;
        counter3_increment(&s->counter);
    }
}

// The hold as the counter shows it: whole seconds (wrapping at 1000 like the
// three digits) and the frames of the second begun, from the measured time.
void hold_show(BreathState *s, double seconds) {
    // A hair of tolerance so that exactly n seconds on a clock of whole frames
    // is never shown as n - 1 through a rounding of the subtraction.
    long long frames = seconds > 0.0 ? (long long)std::floor(seconds * FRAMES_PER_SECOND + 1e-6) : 0;
    counter3_format(&s->counter, (int)(frames / FRAMES_PER_SECOND % 1000));
    s->frame_count = (int)(frames % FRAMES_PER_SECOND);
}

// Starts the clock on the hold at the frame it begins.
void hold_begin(BreathState *s) {
    s->hold_base = 0.0;
    s->hold_mark = session_clock_now();
    s->hold_timing = 1;
}

// One frame of the hold: the counter follows the clock, however many frames
// were drawn meanwhile. A stretch that was not running (after a pause, or a
// hold entered some other way) starts from what the counter shows.
void hold_measure(BreathState *s) {
    double now = session_clock_now();
    if (!s->hold_timing) {
        s->hold_base = counter3_parse(&s->counter) + (double)s->frame_count / FRAMES_PER_SECOND;
        s->hold_mark = now;
        s->hold_timing = 1;
    }
    hold_show(s, s->hold_base + std::max(0.0, now - s->hold_mark));
}

// Frames per half breath, with the first round's progressive ramp: five breaths
// at the start speed, five even steps towards the chosen speed, then the speed.
int breathe_half_frames(const BreathState *s) {
    int h = pace_frames(s->speed);
    if (!s->progressive || s->round != 0) return h;
    int start = s->start_speed <= 0 ? 1 : std::min(s->start_speed, s->speed);
    int n = counter3_parse(&s->counter);
    int hs = pace_frames(start);
    if (n <= 4) return hs;
    if (n <= 9) {
        int x = (n - 4) * (h - hs);
        // Integer division truncates toward zero; +-2 rounds x / 5 to the nearest.
        return x >= 0 ? hs + (x + 2) / 5 : hs + (x - 2) / 5;
    }
    return h;
}

void step_pause(BreathState *s) {
    int limit = s->pause_seconds * FRAMES_PER_SECOND;
    if (limit > 0) {
        s->frame_count += 1;
        if (s->frame_count < limit) return;
    }
    s->phase = PHASE_BREATHE;
    s->frame_count = 0;
}

void step_breathe(BreathState *s) {
    int span = s->max_radius - s->min_radius;
    int h = breathe_half_frames(s);
    if (span <= 0 || h <= 0) return;
    int k = s->step + 1;
    s->step = std::min(k, h);
    int t = s->step * span / h;
    s->radius = s->direction == 0 ? s->min_radius + t : s->max_radius - t;
    if (k >= h) {
        s->step = 0;
        if (s->direction == 0) {
            s->direction = 1;
            s->radius = s->max_radius;
        } else {
            s->radius = s->min_radius;
            s->direction = 0;
            counter3_increment(&s->counter);
        }
    }
    if (counter3_parse(&s->counter) >= counter3_parse(&s->max_breaths)) {
        counter3_zero(&s->counter);
        s->phase = PHASE_EXHALE_HOLD;
        hold_begin(s);
    }
}

void step_inhale_hold(BreathState *s) {
    int span = s->max_radius - s->min_radius;
    int p = s->pace;
    if (span <= 0 || p <= 0) return;
    if (s->radius < s->max_radius) {
        int k = s->step + 1;
        s->step = std::min(k, p);
        s->radius = s->min_radius + span * s->step / p;
        if (k >= p) {
            s->radius = s->max_radius;
            s->step = 0;
            s->frame_count = 0;
        }
        return;
    }
    count_second(s);
    if (counter3_parse(&s->counter) == RECOVERY_HOLD_SECONDS) {
        counter3_zero(&s->counter);
        s->phase = PHASE_EXHALE;
        s->step = 0;
    }
}

// After the first round the countdown gives way to the user's own pause.
void restore_user_pause(BreathState *s) {
    if (s->round == 1 && g_session_app && s == &g_session_app->session)
        s->pause_seconds = g_session_app->session_pause_seconds;
}

void step_exhale(BreathState *s) {
    int span = s->max_radius - s->min_radius;
    int p = s->pace;
    if (span <= 0 || p <= 0) return;
    int k = s->step + 1;
    s->step = std::min(k, p);
    s->radius = s->max_radius - span * s->step / p;
    if (k < p) return;
    s->radius = s->min_radius;
    s->step = 0;
    counter3_zero(&s->counter);
    if (s->round < s->max_rounds - 1) {
        s->round += 1;
        s->phase = PHASE_PAUSE;
        restore_user_pause(s);
    } else {
        s->screen = SCREEN_RESULTS;
    }
}

// Shared by start and restart: a fresh session record from the given settings.
void session_begin(AppState *app, int pause_seconds) {
    BreathState *s = &app->session;
    int speed = s->speed;
    int max_rounds = s->max_rounds;
    int max_breaths = counter3_parse(&s->max_breaths);
    int start_speed = s->start_speed;
    int progressive = s->progressive;
    breath_reset(s);
    s->start_speed = start_speed;
    s->progressive = progressive;
    breath_configure(s, speed, max_rounds, max_breaths, pause_seconds);
}

void session_enter(AppState *app) {
    g_session_app = app;
    app->session.pause_seconds = COUNTDOWN_SECONDS;
    circle_layout(app, 0, kovra_scale(56) + 80);
    app->session.screen = SCREEN_SESSION;
    app->paused = 0;
    app->session_saved = 0;
    app->save_refusal = nullptr;
    app->session_path[0] = '\0';
    cue_snapshot(app);
    app->cue_snapshot.round = -1; // the first round is announced on the first frame
}

} // namespace

// ---- Counters ----

int counter3_parse(const Counter3 *c) {
    int v = 0;
    for (int i = 0; i < 3; i++) {
        char d = c->c[i];
        v = v * 10 + (d >= '0' && d <= '9' ? d - '0' : 0);
    }
    return v;
}

void counter3_format(Counter3 *c, int value) {
    value = clamp_int(value, 0, 999);
    c->c[0] = (char)('0' + value / 100);
    c->c[1] = (char)('0' + value / 10 % 10);
    c->c[2] = (char)('0' + value % 10);
    c->c[3] = '\0';
}

void counter3_increment(Counter3 *c) {
    // A stray character counts as 0, as it does when parsed.
    for (int i = 2; i >= 0; i--) {
        int d = c->c[i] >= '0' && c->c[i] <= '9' ? c->c[i] - '0' : 0;
        if (d < 9) {
            c->c[i] = (char)('0' + d + 1);
            break;
        }
        c->c[i] = '0';
    }
    c->c[3] = '\0';
}

void counter3_copy(Counter3 *dst, const Counter3 *src) {
    for (int i = 0; i < 3; i++) dst->c[i] = src->c[i];
    dst->c[3] = '\0';
}

// ---- One circle ----

int pace_frames(int speed) {
    static const int table[12] = {132, 120, 108, 100, 93, 86, 80, 74, 68, 63, 58, 53};
    return table[clamp_int(speed, 1, 12) - 1];
}

void breath_reset(BreathState *s) {
    *s = BreathState{};
    s->screen = 0;
    s->phase = PHASE_PAUSE;
    s->radius = 25;
    s->min_radius = 25;
    s->max_radius = 50;
    s->speed = 6;
    s->pace = 120;
    s->max_rounds = 4;
    s->pause_seconds = 2;
    s->progressive = 1;
    s->start_speed = 3;
    counter3_zero(&s->counter);
    counter3_format(&s->max_breaths, 30);
    for (Counter3 &h : s->hold_times) counter3_zero(&h);
    for (int &c : s->contractions) c = CONTRACTION_NONE;
}

void breath_configure(BreathState *s, int speed, int max_rounds, int max_breaths, int pause_seconds) {
    s->speed = clamp_int(speed, 1, 12);
    s->pace = pace_frames(s->speed);
    s->start_speed = s->start_speed <= 0 ? 1 : std::min(s->start_speed, s->speed);
    s->max_rounds = clamp_int(max_rounds, 1, BREATH_MAX_ROUNDS);
    s->pause_seconds = clamp_int(pause_seconds, 0, 30);
    counter3_format(&s->max_breaths, clamp_int(max_breaths, 15, 80));
}

void breath_restart(BreathState *s) {
    s->direction = 0;
    s->step = 0;
    s->phase = PHASE_BREATHE;
    s->radius = s->min_radius;
    s->frame_count = 0;
    counter3_zero(&s->counter);
}

void breath_step(BreathState *s) {
    switch (s->phase) {
    case PHASE_PAUSE: step_pause(s); break;
    case PHASE_BREATHE: step_breathe(s); break;
    case PHASE_EXHALE_HOLD: hold_measure(s); break;
    case PHASE_INHALE_HOLD: step_inhale_hold(s); break;
    case PHASE_EXHALE: step_exhale(s); break;
    default: break;
    }
}

void radius_range_set(BreathState *s, int lo, int hi) {
    lo = std::max(lo, 8);
    if (lo + 7 >= hi) hi = lo + 8;
    int old_span = s->max_radius - s->min_radius;
    if (old_span > 0) {
        float f = (float)(s->radius - s->min_radius) / (float)old_span;
        f = std::clamp(f, 0.0f, 1.0f);
        s->radius = (int)(f * (float)(hi - lo) + (float)lo);
    } else {
        s->radius = lo;
    }
    s->min_radius = lo;
    s->max_radius = hi;
    s->radius = clamp_int(s->radius, lo, hi);
}

void preview_radius_fit(BreathState *s, int available, int limit) {
    int a = available;
    if (limit > 0 && limit < a) a = limit;
    a = a / 2;
    a = std::min(std::max(a, kovra_scale(60)), kovra_scale(120));
    int b = std::max(a / 2, kovra_scale(24));
    if (a - kovra_scale(10) < b) b = a - kovra_scale(10);
    radius_range_set(s, b, a);
}

int collect_hold_times(const BreathState *s, int out[BREATH_MAX_ROUNDS]) {
    int n = std::max(s->round + 1, 1);
    n = std::min(n, s->max_rounds);
    n = std::min(n, BREATH_MAX_ROUNDS);
    int count = 0;
    for (int i = 0; i < n; i++) {
        int v = counter3_parse(&s->hold_times[i]);
        if (v > 0) out[count++] = v;
    }
    return count;
}

int collect_hold_marks(const BreathState *s, int holds[BREATH_MAX_ROUNDS], int marks[BREATH_MAX_ROUNDS]) {
    int n = std::min(std::min(std::max(s->round + 1, 1), s->max_rounds), BREATH_MAX_ROUNDS);
    int count = 0;
    for (int i = 0; i < n; i++) {
        int v = counter3_parse(&s->hold_times[i]);
        if (v <= 0) continue;
        int mark = s->contractions[i];
        holds[count] = v;
        marks[count++] = mark >= 0 && mark <= v ? mark : CONTRACTION_NONE;
    }
    return count;
}

bool breath_mark_contraction(BreathState *s) {
    if (!s || s->phase != PHASE_EXHALE_HOLD || s->round < 0 || s->round >= BREATH_MAX_ROUNDS) return false;
    // Read at the press itself, as the hold's end is; a paused hold keeps what it measured.
    if (s->hold_timing) hold_measure(s);
    return contraction_mark_first(&s->contractions[s->round], counter3_parse(&s->counter));
}

void breath_hold_suspend(BreathState *s) {
    if (!s || s->phase != PHASE_EXHALE_HOLD || !s->hold_timing) return;
    hold_measure(s);
    s->hold_timing = 0;
}

// ---- The session ----

void breath_end_hold(AppState *app) {
    BreathState *s = &app->session;
    // Timed to the press itself, not to the last frame drawn before it.
    if (s->phase == PHASE_EXHALE_HOLD && s->hold_timing) hold_measure(s);
    s->hold_timing = 0;
    if (s->round >= 0 && s->round < BREATH_MAX_ROUNDS) counter3_copy(&s->hold_times[s->round], &s->counter);
    counter3_zero(&s->counter);
    s->frame_count = 0;
    s->radius = s->min_radius;
    s->phase = PHASE_INHALE_HOLD;
    s->step = 0;
    if (guidance_has_tones(app->guidance)) play_cue(app, app->cue_sounds[CUE_BREATH_IN], 1.0f);
}

void session_start(AppState *app) {
    session_begin(app, app->session.pause_seconds);
    app->session_pause_seconds = app->session.pause_seconds;
    session_enter(app);
}

void session_restart(AppState *app) {
    session_begin(app, app->session_pause_seconds);
    session_enter(app);
}

void session_skip(AppState *app) {
    BreathState *s = &app->session;
    switch (s->phase) {
    case PHASE_PAUSE: breath_restart(s); break;
    case PHASE_BREATHE:
        s->phase = PHASE_EXHALE_HOLD;
        s->step = 0;
        s->radius = s->min_radius;
        s->frame_count = 0;
        counter3_zero(&s->counter);
        hold_begin(s);
        break;
    case PHASE_EXHALE_HOLD: breath_end_hold(app); break;
    case PHASE_INHALE_HOLD:
        s->phase = PHASE_EXHALE;
        s->step = 0;
        s->frame_count = 0;
        counter3_zero(&s->counter);
        break;
    case PHASE_EXHALE:
        s->frame_count = 0;
        counter3_zero(&s->counter);
        if (s->round < s->max_rounds - 1) {
            s->round += 1;
            if (s->round == 1) s->pause_seconds = app->session_pause_seconds;
            breath_restart(s);
            if (s->pause_seconds > 0) s->phase = PHASE_PAUSE;
        } else if (session_save(app) || session_has_holds(app)) {
            // A failed write keeps the holds on the results screen, where Save
            // can be tried again, rather than dropping them on the way home.
            s->screen = SCREEN_RESULTS;
        } else {
            app_request(app, REQUEST_RESTART); // nothing to show: back to the start
        }
        break;
    default: break;
    }
}

void speed_preview_reset(AppState *app) {
    const BreathState *s = &app->session;
    int speed = s->speed;
    int max_rounds = s->max_rounds;
    int max_breaths = counter3_parse(&s->max_breaths);
    int pause_seconds = s->pause_seconds;
    BreathState *p = &app->speed_preview;
    breath_reset(p);
    p->progressive = 0;
    int w = 0;
    kovra_content_column(440, 16, nullptr, &w);
    preview_radius_fit(p, w, kovra_scale(132));
    breath_configure(p, speed, max_rounds, max_breaths, pause_seconds);
    breath_restart(p);
}

void circle_layout(AppState *app, int top, int bottom) {
    int v = std::max(0, g_frame_h - top - bottom - 64) / 2;
    int h = std::max(0, g_frame_w - 64) / 2;
    int hi = std::min(v, h);
    int lo;
    if (hi <= 23) {
        hi = 24;
        lo = 16;
    } else if (hi <= 31) {
        lo = 16;
    } else {
        lo = hi / 2;
    }
    radius_range_set(&app->session, lo, hi);
}
