// Pieces the history screen and its day editor share; not for other modules.
#pragma once

#include <cstddef>
#include <vector>

#include "core/app_state.h"
#include "core/history_types.h"
#include "kovra.h"

// The list is sorted newest first, so each year, month and day is one run of
// entries; these find runs by binary search instead of walking the list.
enum HistoryRunKind { HISTORY_RUN_YEAR = 0, HISTORY_RUN_MONTH = 1, HISTORY_RUN_DAY = 2 };
// Index one past the run of the given kind that holds list[i].
size_t history_run_end(const std::vector<HistoryEntry> &list, size_t i, int kind);
// The run [*begin, *end) of the selected day (empty when it has no entries).
void history_selected_day_run(const AppState *app, const std::vector<HistoryEntry> &list, size_t *begin, size_t *end);
void history_session_key(const HistoryEntry &e, char *buf, size_t size);
// The mark beside a conflict copy's row: a bar in the error colour along its
// left edge, so it reads as not one of the sessions at a glance.
void history_conflict_mark(int x, int y, int row_h);

// The rows one session takes in the day editor: its time, its rounds, and
// for a conflict copy the rows of its three choices in a column col_w wide.
int history_conflict_action_rows(int col_w);
int history_editor_block_rows(const HistoryEntry &e, int col_w);

// Scrolls the edited row into view once per new edit target.
void history_scroll_edit_into_view(AppState *app, const std::vector<HistoryEntry> &list, int max_scroll, int view_h,
                                   int row_h, int col_w);
// Draws the selected day's editor rows starting at y; only rows reaching into
// [view_top, view_bottom) are drawn and react. false when it stopped the
// frame early (it has then ended the clip itself).
bool history_day_editor(AppState *app, const std::vector<HistoryEntry> &list, int col_x, int col_w, int y, int row_h,
                        int view_top, int view_bottom);
// Why a save was refused (a locale key), in the error colour on a band from
// top, the text wrapped to w; its height (0 for no key).
int history_refusal_height(const char *key, int w);
void history_refusal_band(const char *key, int x, int w, int top);
// The delete confirmation, and the cleanup of a deletion left pending.
void history_delete_dialog(AppState *app);

// The note an empty list or chart shows in its place (the locale key's text,
// wrapped to the column); y moves below it.
void history_empty_note(const char *key, int x, int width, int *y);
// The month's name in the current language ("March"); a month outside 1..12
// (a stray folder) as its number.
void history_month_name(int month, char *buf, size_t size);
