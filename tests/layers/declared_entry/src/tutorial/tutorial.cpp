// No shell header, but the shell's entry point declared and called by hand.
#include "core/app_state.h"

void app_init(AppState *app);

void finish(AppState *app) { app_init(app); }
