// The first-start language picker and the language field it shares with the
// settings screen.
#pragma once

#include "app/app_state.h"

void language_picker_screen(AppState *app);
