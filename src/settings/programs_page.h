// What the user sees of programs: the switcher under the circle on home, the
// Programs tab of the practice settings, and the note the Breathing and
// Session tabs show while their values belong to a program.
#pragma once

#include "core/app_state.h"

// The row of height h from y on home: the chosen program's name between a
// step back and a step on; a click on the name steps on, and so do the Left
// and Right keys. Draws nothing when no program is shown.
void program_switcher(AppState *app, int cx, int y, int h);
// Whether the switcher has anything to show (home keeps a row for it).
bool program_switcher_shown(const AppState *app);

void settings_programs_tab(AppState *app, int cx, int cw, int y);
// One small muted line naming the program the values go to, centred on cx
// within width w from y; drawn only when a program is chosen.
void settings_program_note(const AppState *app, int cx, int w, int y);
// The height that line takes, 0 when no program is chosen.
int settings_program_note_height(const AppState *app);

// A name is being typed on the Programs tab: Backspace and Escape belong to it.
bool programs_page_editing(const AppState *app);
// Gives up the name being typed; false when none was.
bool programs_page_cancel_edit(AppState *app);
