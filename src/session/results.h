// The end of a session: writing its hold times once, taking the written file
// back, and the results screen that shows each round with the best and average.
#pragma once

#include "app/app_state.h"

// At least one round has a recorded hold.
bool session_has_holds(AppState *app);
// Writes the session at most once; false when nothing was written.
bool session_save(AppState *app);
// Deletes the file session_save wrote, if any.
void session_discard(AppState *app);
// One frame of the results screen.
void results_screen(AppState *app, int cx);
