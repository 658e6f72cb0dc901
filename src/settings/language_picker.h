// The first-start language picker and the language field it shares with the
// settings screen.
#pragma once

#include "app/app_state.h"

void language_picker_screen(AppState *app);
// A dropdown of the languages in their own names bound to *index (an
// out-of-range index is reset to 0 first). 1 in a frame in which the mouse
// wheel changed the selection.
int language_field(AppState *app, int id, int x, int y, int w, int h, int *index);
