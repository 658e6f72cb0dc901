// The breathing circle and the session screen: the circle with its hold rings
// and centre number, the back and speaker buttons, the volume panel, the leave
// dialog, the advanced controls, the countdown line and the BREATH button.
#pragma once

#include "core/app_state.h"

// Draws the session's circle (or the hold rings) and its centre number at (cx, cy).
void circle_draw(AppState *app, int cx, int cy);
// Text size of the counter in a circle of this full radius.
int circle_counter_size(int max_radius);
// One frame of the session screen; steps the engine and the cues.
void session_screen(AppState *app, int cx, int cy);
// The three digits circle_draw shows in the centre for the session's state.
void circle_centre_text(const BreathState *s, char out[4]);
// The exhale hold is running (not paused, no dialog over it): Space and
// Enter end it, whatever control has the focus.
bool session_hold_takes_keys(const AppState *app);
