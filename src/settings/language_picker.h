// The first-start language picker and the language field it shares with the
// settings screen.
#pragma once

#include "core/app_state.h"

// The two language lists' dropdown ids: the picker's and the settings tab's.
enum { LANGUAGE_PICKER_LIST = 200, LANGUAGE_SETTINGS_LIST = 101 };

// One frame of the picker. Besides the mouse: Up and Down change the choice
// (each change applied and written, as the wheel does), Enter goes on (or
// first closes an open list).
void language_picker_screen(AppState *app);
// Closes the open list of a language field; 1 when it was open.
int language_list_close(int id);
// A dropdown of the languages in their own names bound to *index (an
// out-of-range index is reset to 0 first). 1 in a frame in which the mouse
// wheel changed the selection.
int language_field(AppState *app, int id, int x, int y, int w, int h, int *index);
