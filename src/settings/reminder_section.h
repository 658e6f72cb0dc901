// The daily reminder's controls on the Sound tab.
#pragma once

#include "core/app_state.h"

// Draws the section from y: the switch, the time, the days and a status
// line, or why reminders are unavailable here.
void settings_reminder_section(AppState *app, int cx, int cw, int y);
// Once per frame while the settings screen shows: hands a settled change
// over to the service manager.
void settings_reminder_frame(AppState *app);
// At the end of the run: a change still waiting is handed over now.
void settings_reminder_finish(AppState *app);
