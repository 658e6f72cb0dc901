// The numbers behind the Progress view: each practice day's best and average
// hold, the chart's points for a span, personal best, streaks and totals.
// Pure functions over a plain list of (date, holds) so they can be tested on
// their own; the view recomputes them only when the kept list changes.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/history_types.h"

// One saved session: the date of its folder and its hold values in seconds.
struct ProgressSession {
    int year;
    int month;
    int day;
    std::span<const int> holds;
    // Beside each hold its first contraction in seconds, negative where none
    // was marked; empty when the session carries no marks.
    std::span<const int> contractions = {};
    // A practice without a measure (a CO2 or O2 table's set holds): a day of
    // practice and its marked contractions, no hold for the best or average.
    bool practice = false;
    // The program the session ran: null when none was recorded, "" for the
    // user's own settings.
    const char *program = nullptr;
};

// The kept list's sessions as input: each counts for the date of its folder,
// whatever its time (a session saved at 00:20 belongs to the new day). The
// holds point into the entries, which must outlive the result's use. The
// breathing sessions only, or with tables set the breath-hold tables only:
// the max tests with their hold (the true measure of progress), the other
// tables as practice, the CO2 tables with their first contractions.
void progress_sessions_from(const std::vector<HistoryEntry> &entries, std::vector<ProgressSession> *out,
                            bool tables = false);

// Dates are day numbers: consecutive calendar days have consecutive numbers
// (0 is 1970-01-01), so gaps and streaks are subtractions.
int progress_date_number(int year, int month, int day);
void progress_date_parts(int date, int *year, int *month, int *day);
// 0 for Monday .. 6 for Sunday.
int progress_weekday(int date);
// 1 when the date exists in the calendar (leap days included).
int progress_valid_date(int year, int month, int day);

// Every session of one calendar day merged.
struct ProgressDay {
    int date;
    int best;      // longest hold of the day
    long long sum; // all holds of the day added up
    int holds;     // how many holds (0: a day of practice without a measure)
    int sessions;  // how many sessions
    // The marked first contractions of the day added up, and how many.
    long long contraction_sum = 0;
    int contractions = 0;
    // The program of the session that held the day's best, as in
    // ProgressSession; has_program false when none was recorded.
    bool has_program = false;
    std::string program;
};

enum ProgressSpan {
    PROGRESS_SPAN_30_DAYS = 0,   // one point per day
    PROGRESS_SPAN_12_MONTHS = 1, // one point per week (weeks start on Monday)
    PROGRESS_SPAN_ALL = 2,       // one point per month, from the first practice month
    PROGRESS_SPAN_COUNT = 3,
};

// One point of the chart: a day, a week or a month. A stretch without practice
// has has_data 0 and draws as a gap.
struct ProgressPoint {
    int first_date; // the bucket's first and last calendar day
    int last_date;
    int has_data;
    int best;
    int average; // over every hold in the bucket, rounded
    int best_date;
    // The first contractions marked in the bucket, averaged and rounded; -1
    // where none was marked (the line has a gap there).
    int contraction = -1;
    // The program of the session that held the bucket's best (ProgressDay).
    bool has_program = false;
    std::string program;
};

struct ProgressFigures {
    int total_sessions;
    int total_days;
    int best;       // personal best in seconds; -1 without sessions
    int best_date;  // the first day it was reached
    int month_best; // best of today's calendar month; -1 without sessions in it
    int current_streak;
    int longest_streak;
};

struct ProgressStats {
    std::vector<ProgressDay> days; // oldest first, practice days only
    ProgressFigures figures;
    std::vector<ProgressPoint> points[PROGRESS_SPAN_COUNT];
};

// Merges sessions into days, oldest first. Sessions with an impossible date
// (a stray folder such as month 13) or without holds are passed over.
std::vector<ProgressDay> progress_days(std::span<const ProgressSession> sessions);
// The figures as of today. A streak that reaches yesterday is still current:
// today is not over yet.
ProgressFigures progress_figures(const std::vector<ProgressDay> &days, int today);
// The chart's points for a span ending today, oldest first.
std::vector<ProgressPoint> progress_points(const std::vector<ProgressDay> &days, int span, int today);
// Everything above at once.
void progress_compute(std::span<const ProgressSession> sessions, int today, ProgressStats *out);

// Whether the points' first days fall in more than one calendar year: their
// date labels then need the year to say which.
bool progress_points_cross_year(const std::vector<ProgressPoint> &points);

// Seconds as m:ss ("0:45", "12:05"); negative values give "-".
void progress_format_hold(int seconds, char *buf, std::size_t size);
// A date by a pattern in which {d}, {dd}, {m}, {mm} and {y} stand for the day,
// the month (bare or two-digit) and the year; other text is copied.
void progress_format_date(const char *pattern, int date, char *buf, std::size_t size);
