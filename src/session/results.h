// The results screen and the session-level save operations shared by the
// session screen, the results screen, the back key and the skip control.
#pragma once

#include "core/app_state.h"

// True when at least one round has a recorded hold.
bool session_has_holds(AppState *app);
// Writes the session's hold times once; later calls return true without
// writing. False when there is nothing to save or the write failed.
bool session_save(AppState *app);
// Deletes the file session_save wrote, if any.
void session_discard(AppState *app);
// One frame of the results screen, centred on cx.
void results_screen(AppState *app, int cx);

// Where the round rows lie. Up to nine rounds keep the one column of rows
// S(32) apart from S(215) down. Ten to twelve would run under Discard and
// Save, so they close up to fit above the buttons, and when even that would
// leave rows too tight to read (a low window) they share two columns.
struct ResultsRows {
    int top;        // first row's y
    int pitch;      // from one row to the next
    int columns;    // 1 or 2, filled column by column
    int per_column; // rows in each column
    int column_w;
    int gap; // between the two columns
};
ResultsRows results_rows_layout(int count, int column_w, int frame_h);
// Row i's box (x, y, width, height) as drawn, for a column starting at x.
Rectangle results_row_rect(const ResultsRows &rows, int x, int i);
// The top edge of Discard and Save.
int results_buttons_top(int frame_h);

// The numbers the results screen shows for a list of hold times.
struct ResultsSummary {
    int count;
    int best;
    int average; // truncated
};
ResultsSummary results_summarize(const int *holds, int count);
