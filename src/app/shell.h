// Start-up, the per-frame dispatch between screens, and the home screen.
// Only the program's entry point (and the tests and benchmarks standing in for
// it) include this: a subsystem asks through the record instead (AppRequest).
#pragma once

#include "app/app_state.h"

// Fills the record at start-up; the shell runs it again to go back to the
// start after a session (REQUEST_RESTART, the back key).
void app_init(AppState *app);
// Before the window opens: has the memory of the font atlas's texture taken
// in beside the opening (plat::reserve_texture_memory).
void shell_reserve_font_memory();
// Frees what the record holds for the whole run (the locale font, the cue
// sounds, the tutorial's pictures) and leaves those fields empty, for a
// record about to be wiped and started afresh.
void app_release(AppState *app);
// One frame; does nothing for an empty frame.
void app_frame(AppState *app, Rectangle frame);
// Re-reads the few localised texts the shell keeps (tab labels, title), after
// the settings are read and when a screen asks (REQUEST_REFRESH_TEXTS).
void shell_refresh_texts(AppState *app);
// The back key's action on the current screen.
void app_back_action(AppState *app);
// Escape: closes what lies on top (list, dialog, volume panel); otherwise
// asks to leave a session, saves the results, steps back in the history,
// and ends the program from home, the language picker, tutorial and settings.
void app_escape_action(AppState *app);
