// The breath-hold tables' screen: choosing and adjusting a table, the safety
// note before the first one, the guided rests and holds, and the summary
// once the table is saved.
#pragma once

#include "core/app_state.h"

// From home: the choice of table, worked out from the best of the last 30
// days.
void tables_open(AppState *app);
void tables_screen(AppState *app);
// Back or Escape on the screen: 1 when taken inside it (a running table ends
// and is saved, the safety note goes back to the choice), 0 when it leaves.
int tables_back(AppState *app);
// A table (or max test) is running: the display stays on, the guidance has
// the floor.
bool tables_running();

// ---- Test hooks ----
// The running table's step (0-based) and whether it is in its hold; -1 when
// none runs.
int tables_step_for_test(bool *in_hold);
// The file the last finished table was saved to ("" when none).
const char *tables_saved_path();
