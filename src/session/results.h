// The results screen and the session-level save operations shared by the
// session screen, the results screen, the back key and the skip control.
#pragma once

#include "app/app_state.h"

// True when at least one round has a recorded hold.
bool session_has_holds(AppState *app);
// Writes the session's hold times once; later calls return true without
// writing. False when there is nothing to save or the write failed.
bool session_save(AppState *app);
// Deletes the file session_save wrote, if any.
void session_discard(AppState *app);
// One frame of the results screen, centred on cx.
void results_screen(AppState *app, int cx);

// The numbers the results screen shows for a list of hold times.
struct ResultsSummary {
    int count;
    int best;
    int average; // truncated
};
ResultsSummary results_summarize(const int *holds, int count);
