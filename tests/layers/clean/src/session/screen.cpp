// A subsystem as it should be: the record and the metrics from the bottom, and the way back to
// the start (app_init in the shell; run_frame(...) too) only named in comments.
#include "core/app_state.h"
#include "core/metrics.h"

int holds[4]; // brackets; semicolons; and a backslash \ on one line

void leave(AppState *app) { app_request(app, REQUEST_RESTART); }
