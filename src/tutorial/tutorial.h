// The guided tutorial pages shown on first start and from the home screen.
#pragma once

#include "core/app_state.h"

void tutorial_screen(AppState *app);
// Marks the tutorial seen (writing the settings the first time) and goes home.
void tutorial_finish(AppState *app);
// Draws page `page`'s body text at (x, *y) and moves *y below it.
void tutorial_step_text(AppState *app, int page, int x, int *y, int width, int size);
