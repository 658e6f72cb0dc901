// One frame of the program, shared by the entry point and the UI test
// fixture so tests run exactly the frames a user sees; and the published
// pointer to the one application record.
#pragma once

#include "core/app_state.h"

// Reads the window and render sizes, then begin drawing, app_frame with the
// frame rectangle (it clears to the background), the cursor the frame asked for, end
// drawing.
void run_frame(AppState *app);
// The frame rectangle: the larger of window and render size in each direction.
Rectangle current_frame_rect();

// Reads the history list on a thread of its own while the home screen shows;
// run_frame waits for it before any frame that might use the history or the
// data store (another screen, or the pointer at work). The entry point starts
// it after the first frame and finishes it before closing.
void start_history_prefetch();
void finish_history_prefetch();

void set_global_velu_app(AppState *app);
AppState *get_global_velu_app();

// Frame interval statistics, kept only when VELUMO_FRAME_STATS is set (the
// pacing measurement reads them from the log at exit).
void frame_stats_begin();
void frame_stats_tick();
void frame_stats_report();
