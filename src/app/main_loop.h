// One frame of the program, shared by the entry point and the UI test
// fixture so tests run exactly the frames a user sees; and the published
// pointer to the one application record.
#pragma once

#include "app/app_state.h"

// Reads the window and render sizes, then begin drawing, clear to black,
// app_frame with the frame rectangle, the cursor the frame asked for, end
// drawing.
void run_frame(AppState *app);
// The frame rectangle: the larger of window and render size in each direction.
Rectangle current_frame_rect();

void set_global_velu_app(AppState *app);
AppState *get_global_velu_app();

// Frame interval statistics, kept only when VELUMO_FRAME_STATS is set (the
// pacing measurement reads them from the log at exit).
void frame_stats_begin();
void frame_stats_tick();
void frame_stats_report();
