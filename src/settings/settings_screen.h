// The settings screen: the category list and the open page with its tabs.
#pragma once

#include "app/app_state.h"

void settings_screen(AppState *app);

// The two-segment Circle/Stopwatch choice for the hold display; 1 in the frame
// the value changed. Shared with the tutorial.
int hold_display_choice(AppState *app, int x, int y, int w);
// Draws a preview breathing circle centred on (cx, cy). Shared with the tutorial.
void preview_circle_draw(const BreathState *state, int cx, int cy);
