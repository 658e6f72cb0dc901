// The settings screen: the category list and the open page with its tabs.
#pragma once

#include "core/app_state.h"

void settings_screen(AppState *app);
// One row of the category list; sets *out_over to 1 while the mouse is over it.
void settings_category_row(AppState *app, const char *title, const char *description, int x, int y, int w, int h,
                           int *out_over);
// The tab row of an open page; the index of the tab clicked this frame, or -1.
int settings_tab_row(AppState *app, int x, int y, int w, int h, const char *const *labels, int count, int selected);
// The two-segment Circle/Stopwatch choice for the hold display; 1 in the frame
// the value changed. Shared with the tutorial.
int hold_display_choice(AppState *app, int x, int y, int w);
// Draws a preview breathing circle centred on (cx, cy). Shared with the tutorial.
void preview_circle_draw(const BreathState *state, int cx, int cy);
// The modal start-speed editor, drawn while dialog kind 4 is open.
void start_speed_editor(AppState *app);
