// Start-up, the per-frame dispatch between screens, and the home screen.
// Only the program's entry point (and the tests and benchmarks standing in for
// it) include this: a subsystem asks through the record instead (AppRequest).
#pragma once

#include "core/app_state.h"

// Fills the record at start-up; the shell runs it again to go back to the
// start after a session (REQUEST_RESTART, the back key).
void app_init(AppState *app);
// Frees what the record holds for the whole run (the locale font, the cue
// sounds, the tutorial's pictures) and leaves those fields empty, for a
// record about to be wiped and started afresh.
void app_release(AppState *app);
// One frame; does nothing for an empty frame.
void app_frame(AppState *app, Rectangle frame);
// Re-reads the few localised texts the shell keeps (tab labels, title), after
// the settings are read and when a screen asks (REQUEST_REFRESH_TEXTS).
void shell_refresh_texts(AppState *app);
// What the desktop prefers, whenever it tells: the variant is followed while
// the user has not chosen one, and motion that only decorates stops.
void app_desktop_look(AppState *app, bool prefers_dark, bool animations);
// The back key's action on the current screen.
void app_back_action(AppState *app);
// Escape: closes what lies on top (list, dialog, volume panel); otherwise
// asks to leave a session, saves the results, steps back in the history,
// and ends the program from home, the language picker, tutorial and settings.
void app_escape_action(AppState *app);
