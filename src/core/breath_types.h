// The breathing state machine's records. Kept apart from the engine's
// functions so the application record can embed them without pulling in
// the engine's interface.
#pragma once

// Three decimal digits and a NUL: "000".."999". Drawn as is in the circle's
// centre and parsed back when hold times are collected.
struct Counter3 {
    char c[4];
};

enum BreathPhase {
    PHASE_PAUSE = 0,
    PHASE_BREATHE = 1,
    PHASE_EXHALE_HOLD = 2,
    PHASE_INHALE_HOLD = 3,
    PHASE_EXHALE = 4,
};

constexpr int BREATH_MAX_ROUNDS = 12;

// The first involuntary contraction of the diaphragm in a breath hold, the
// figure breath-hold training follows: whole seconds into the hold, read from
// the clock that times the hold itself, so the two never disagree.
constexpr int CONTRACTION_NONE = -1;
// Marks the first contraction of a hold at hold_seconds. Only the first press
// of a hold counts: a mark already set stays. True when this press set it.
inline bool contraction_mark_first(int *mark, int hold_seconds) {
    if (!mark || *mark != CONTRACTION_NONE || hold_seconds < 0) return false;
    *mark = hold_seconds;
    return true;
}

struct BreathState {
    int screen; // in the session record: the application's current Screen
    int phase;
    int round;
    int radius;
    int min_radius;
    int max_radius;
    int direction; // 0 inhaling, 1 exhaling
    int speed;
    int step;
    int pace;
    int tick;
    int frame_count;
    int max_rounds;
    int pause_seconds;
    int progressive;
    int start_speed;
    Counter3 counter;
    Counter3 max_breaths;
    Counter3 hold_times[BREATH_MAX_ROUNDS];
    // Each round's first contraction, CONTRACTION_NONE where none was marked.
    int contractions[BREATH_MAX_ROUNDS];
    // The running exhale hold, timed by the session clock: the seconds held
    // before the current stretch (a pause ends a stretch) and the clock's
    // reading when the stretch began. counter and frame_count show the sum.
    int hold_timing; // 1 while a stretch runs
    double hold_base;
    double hold_mark;
};

// The session record as the cue logic saw it after its previous decision.
struct CueSnapshot {
    int screen;
    int phase;
    int direction;
    char counter[4];
    int round; // -1 right after a session (re)starts: its first round is still to be announced
};
