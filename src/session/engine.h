// The breathing state machine: one step per drawn frame moves the circle's
// radius, counts breaths and seconds and changes phase. It knows nothing of
// drawing; the session screen and the settings previews call it every frame.
#pragma once

#include "core/app_state.h"
#include "core/breath_types.h"

// ---- Three-digit counters ----
// 100*d0 + 10*d1 + d2; a character outside '0'..'9' counts as 0.
int counter3_parse(const Counter3 *c);
// Value clamped to 0..999, three digits with leading zeros.
void counter3_format(Counter3 *c, int value);
// Decimal increment with carries; "999" wraps to "000".
void counter3_increment(Counter3 *c);
void counter3_copy(Counter3 *dst, const Counter3 *src);

// ---- One breathing circle ----
// Frames per inhale (and per exhale) at a speed level; out-of-range speeds clamp to 1..12.
int pace_frames(int speed);
void breath_reset(BreathState *state);
// Clamps and stores the four settings; start_speed follows speed down. Leaves progressive alone.
void breath_configure(BreathState *state, int speed, int max_rounds, int max_breaths, int pause_seconds);
// Breathing starts over at the smallest radius.
void breath_restart(BreathState *state);
// Advances one frame. The exhale hold reads the session clock
// (session/session_clock.h); every other phase counts frames.
void breath_step(BreathState *state);
// The session stands still (paused, or the leave dialog open): the hold's
// clock stops with what it has measured so far and runs on from there at
// the next step.
void breath_hold_suspend(BreathState *state);
// Keeps the radius at its relative place when the range changes (range at least 8 wide).
void radius_range_set(BreathState *state, int lo, int hi);
// Fits a preview circle into `available` pixels, or `limit` when that is smaller and positive.
void preview_radius_fit(BreathState *state, int available, int limit);
// Hold times above zero for the rounds done so far into out (room for 12); returns how many.
int collect_hold_times(const BreathState *state, int out[BREATH_MAX_ROUNDS]);
// The same holds, and beside each the round's first contraction (CONTRACTION_NONE when unmarked).
int collect_hold_marks(const BreathState *state, int holds[BREATH_MAX_ROUNDS], int marks[BREATH_MAX_ROUNDS]);
// During the exhale hold: marks the first contraction at the hold's time now.
// A second press in the same hold changes nothing. True when this press marked.
bool breath_mark_contraction(BreathState *state);

// ---- The session record of the application ----
// Records the exhale hold of the current round and starts the recovery inhale.
void breath_end_hold(AppState *app);
// From the home screen: settings into a fresh session, 3-second countdown.
void session_start(AppState *app);
// The same with the user's pause kept aside; every hold so far is lost.
void session_restart(AppState *app);
// Moves the session past its current phase; skipping the last release saves it.
void session_skip(AppState *app);
// Restarts the speed preview circle from the current settings.
void speed_preview_reset(AppState *app);
// Radius range of the session circle from the frame size, leaving `top` and
// `bottom` pixels free for controls.
void circle_layout(AppState *app, int top, int bottom);
