// Programs: named sets of the session settings. The list, its file
// (programs.ini beside settings.ini, so the settings file keeps its format
// and a build without programs loses nothing) and the changes the home
// screen and the Programs tab make to it.
//
// The settings in the session record stay the values a practice runs with.
// Choosing a program copies its values there; while a program is chosen, a
// change of those values in the settings goes into the program too. When the
// settings no longer match the chosen program at start-up (another build
// changed them), none is chosen: the user's values are kept as they are.
#pragma once

#include <cstddef>

#include "core/app_state.h"

// The values of a built-in, and the word its file line carries ("" for none).
ProgramValues program_builtin_values(int builtin);
const char *program_builtin_word(int builtin);
// The three built-ins in their order, none chosen.
void programs_defaults(ProgramList *list);
// Reads a file's text (len bytes) into list, replacing it. Never fails: lines
// it cannot use are passed over, values are brought into their ranges, a
// program without a name is dropped, and a built-in the text lacks comes
// back at the end (hidden ones are kept hidden, never lost).
void programs_parse(ProgramList *list, const char *text, size_t len);
// The file's text for list into out; the length written, or -1 when it does
// not fit.
int programs_format(const ProgramList *list, char *out, size_t size);
// The name shown: the user's, else the built-in's translation.
const char *program_display_name(const Program *p);
bool program_values_equal(const ProgramValues &a, const ProgramValues &b);
// The file's full path into buf; empty when it does not fit. Returns buf.
const char *programs_path(char *buf, int size);

// The values the settings hold now (the user's pause during a countdown).
ProgramValues programs_current_values(const AppState *app);
// Reads the file (a missing one gives the built-ins) and settles which
// program is chosen against the settings just loaded.
void programs_load(AppState *app);
// Writes the file atomically; false when it could not be written.
bool programs_save(const AppState *app);

// Chooses items[index]: its values become the settings (both files written).
void programs_choose(AppState *app, int index);
// The next (dir 1) or previous (dir -1) shown program after the chosen one,
// wrapping; -1 when none is shown.
int programs_neighbour(const ProgramList *list, int dir);
// A change of the settings reaches the chosen program (its file written);
// called whenever the settings are written.
void programs_follow_settings(AppState *app);
// The current settings as a new program at the end, chosen; its index, or -1
// when the list is full.
int programs_add_current(AppState *app, const char *name);
// A name of at most PROGRAM_NAME_MAX - 1 bytes, spaces trimmed; false (and
// nothing changed) when nothing is left.
bool programs_rename(AppState *app, int index, const char *name);
// Swaps items[index] with the nearest shown program above (dir -1) or below
// (dir 1); the index it lands on.
int programs_move(AppState *app, int index, int dir);
// A program of the user's is deleted; a built-in is hidden.
void programs_remove(AppState *app, int index);
// Whether any built-in is hidden, and shows them all again.
bool programs_any_hidden(const ProgramList *list);
void programs_show_hidden(AppState *app);
// The user's programs of incoming (another computer's list, met in a merge
// of data folders) added to list: one with a name already there and the same
// values is there already; one whose name is taken by other values comes in
// as "Name (2)" (the next free number), so neither list loses a program.
// Built-ins stay as list has them. Returns how many did not fit.
int programs_merge(ProgramList *list, const ProgramList *incoming);

// Keeps the program the session at session_path ran with, and its values,
// in the file beside it; false when it could not be written.
bool programs_record_session(const AppState *app, const char *session_path);
