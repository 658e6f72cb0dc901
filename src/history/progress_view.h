// The history's Progress view: a chart of each practice day's best and average
// hold over a chosen span, with personal best, streaks and totals beside it.
#pragma once

#include "core/app_state.h"
#include "history/progress_stats.h"

// Draws the view below the header (top is the header's height).
void progress_view(AppState *app, int top);

// The statistics the view shows, brought up to date with the kept list and
// today's date when either changed since the last call.
const ProgressStats &progress_view_stats();

// Where the last frame drew a point of the current span: its centre column and
// the rows of its best and average. false when the point was not drawn (no
// data there, or no chart on the last frame).
bool progress_view_point_at(int index, int *x, int *best_y, int *average_y);
// The plot area of the last frame's chart (inside the axis labels); false
// when no chart was drawn.
bool progress_view_plot(int *x, int *y, int *w, int *h);
// The point the pointer rested on in the last frame (its tooltip shown), or -1.
int progress_view_hovered_point();
// The colour of the best (true) or the average line in the installed theme.
Color progress_series_color(bool best);
// The colour of the first contractions' line in the installed theme.
Color progress_contraction_color();
// The row at which the last frame drew a point's first contraction; false
// when that point has no mark (or was not drawn).
bool progress_view_contraction_at(int index, int *x, int *y);
