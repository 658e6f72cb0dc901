// The history's logic: reading saved sessions back into a newest-first list,
// the selection of the year/month/day tree, the inline editor's text rules,
// and the edits and deletions written through the data store. Nothing here
// draws; the history screen and the day editor call it while they draw.
#pragma once

#include <vector>

#include "core/app_state.h"
#include "core/history_types.h"

// ---- Reading ----
// 1 if text is exactly n ASCII digits.
int is_all_digits(const char *text, int n);
// Fills the entry's hold count, average and holds from the file.
void history_read_session(const char *path, HistoryEntry *entry);
// The same for a breath-hold table's file: its holds as practised and its
// kind; nothing (no holds) when the text is no table.
void history_read_table(const char *path, HistoryEntry *entry);
// The same for a copy of a session's marks file standing alone (no session
// copy claims it): the holds and marks its lines carry.
void history_read_marks_copy(const char *path, HistoryEntry *entry);
// Every listed session under the data root, sorted newest first.
void history_scan(std::vector<HistoryEntry> &out);
// Sort order: paths compared byte-wise, descending (newest first).
bool history_compare_newest_first(const HistoryEntry &a, const HistoryEntry &b);

// The list the screen shows, kept between frames and brought up to date by
// history_refresh where the disk changed: changes made through the data
// store show at the next refresh, changes made by other programs within
// about a second (at once where the kernel reports them).
void history_refresh();
const std::vector<HistoryEntry> &history_entries();
// Changes whenever history_entries() may have changed (never the other way).
unsigned history_generation();
// Forgets the kept list (tests, and a change of data root).
void history_invalidate();
// Tells the kept list that this module just changed the session file at
// path (renamed to path, rewritten or deleted), the data store's change
// counter having read counter_before; the next refresh rereads that day only.
void history_note_own_change(const char *path, unsigned counter_before);
// The first listed entry with this path, or null.
const HistoryEntry *history_find_entry(const char *path);

// Today's local date by the history's clock; 0 when it cannot be had.
int history_today(int *year, int *month, int *day);

// ---- Selection ----
void history_reset_selection(AppState *app);
// The frame's selection check: resets the selection when what it points at
// has gone. Does nothing while the list is empty.
void history_check_selection(AppState *app);
void history_open(AppState *app);
void history_init(AppState *app);
// One step back inside the history: 1 when taken, 0 when back leaves it.
int history_back(AppState *app);
int history_is_editing(const AppState *app);

// ---- Inline editor ----
void history_open_time_edit(AppState *app, const HistoryEntry *entry);
void history_open_round_edit(AppState *app, const HistoryEntry *entry, int round);
void history_close_edit(AppState *app);
void history_clamp_cursor(AppState *app);
void history_insert_char(AppState *app, char ch);
void history_backspace(AppState *app);
// The Delete key: removes the character at the caret, which stays.
void history_delete_forward(AppState *app);
int history_parse_time(const char *text, int *hour, int *minute);
int history_parse_hold(const char *text, int *value);
int history_commit_edit(AppState *app, const HistoryEntry *entry);

// ---- Conflict copies ----
// Carries out a DataConflictChoice on a listed conflict copy (Delete goes
// through the confirmation, as any deletion). 1 on success; a refusal is
// kept in the history's refusal.
int history_resolve_conflict(AppState *app, const HistoryEntry *entry, int choice);

// ---- Deletion ----
// Closes any edit and opens the confirmation dialog for a session (round -1)
// or one round of it.
void history_request_delete(AppState *app, const HistoryEntry *entry, int kind, int round);
void history_clear_delete(AppState *app);
int history_confirm_delete(AppState *app);

// ---- Test hook ----
// Replaces the clock that decides "today" (null restores the wall clock).
void history_set_clock_for_test(long long (*clock)());
// 0 makes the kept list poll the disk even where the kernel could report
// changes; 1 (the default) allows the reports; 2 allows them but runs out of
// watches after three directories. Forgets the kept list.
void history_set_notify_for_test(int mode);
// 1 while the kept list is kept up to date by the kernel's reports.
int history_uses_notify();
