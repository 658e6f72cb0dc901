// Start-up, the per-frame dispatch between screens, and the home screen.
#pragma once

#include "app/app_state.h"

// Fills the record; also the one way back to the start after a session.
void app_init(AppState *app);
// One frame; does nothing for an empty frame.
void app_frame(AppState *app, Rectangle frame);
// Re-reads the few localised texts the shell keeps (tab labels, title).
void shell_refresh_texts(AppState *app);
// The back key's action on the current screen.
void app_back_action(AppState *app);
// Escape: closes what lies on top (list, dialog, volume panel); otherwise
// asks to leave a session, saves the results, steps back in the history,
// and ends the program from home, the language picker, tutorial and settings.
void app_escape_action(AppState *app);
