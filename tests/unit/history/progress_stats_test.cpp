// The Progress view's statistics on small hand-made histories: calendar
// arithmetic across month, year and leap-day boundaries, days merged from
// several sessions, gaps, streaks, the personal best after an edit, and the
// chart's buckets for each span.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "history/progress_stats.h"

namespace {

// One hand-made session that owns its holds. The date is taken as given, so a case can carry an
// impossible one such as 29 February 2023 and check that it is passed over.
struct Sess {
    int y, m, d;
    std::vector<int> holds;
};

// The sessions as the statistics take them (the vectors stay alive in `in`).
std::vector<ProgressSession> input(const std::vector<Sess> &in) {
    // Each ProgressSession only views the holds of its Sess. The list passed in must therefore be
    // a named one that outlives the result; spans into a temporary list would dangle once the
    // calling statement ends.
    std::vector<ProgressSession> out;
    for (const Sess &s : in) out.push_back(ProgressSession{s.y, s.m, s.d, std::span<const int>(s.holds)});
    return out;
}

// Day numbers count from 1 January 1970 as day 0, so neighbouring days differ by one and expected
// dates can be written as plain subtraction.
int D(int y, int m, int d) { return progress_date_number(y, m, d); }

// Fixed dates pin the numbering to known values first. The sweep after them then shows that
// numbering and splitting undo each other, which alone would not reveal a constant offset.
TEST(ProgressDates, DayNumbersWeekdaysAndRoundTrips) {
    struct Case {
        int y, m, d, number, weekday; // weekday 0 is Monday
    } cases[] = {
        {1970, 1, 1, 0, 3},      {2026, 6, 15, 20619, 0},  {2024, 2, 29, 19782, 3},
        {2000, 2, 29, 11016, 1}, {2025, 12, 31, 20453, 2}, {2100, 3, 1, 47541, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(D(c.y, c.m, c.d), c.number);
        EXPECT_EQ(progress_weekday(c.number), c.weekday);
        int y, m, d;
        progress_date_parts(c.number, &y, &m, &d);
        // Packs the three parts into one decimal number, 20260615 for 15 June 2026, so a single
        // comparison covers them all.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    }
    // Every day of four centuries comes back as itself, one after another.
    int prev = D(1899, 12, 31);
    // Starting before 1970 brings in negative day numbers, and the range holds both 2000, a leap
    // year, and 1900, 2100, 2200 and 2300, which are not. The ASSERT forms stop at the first bad
    // day instead of reporting up to 146,000 of them.
    for (int n = D(1900, 1, 1); n <= D(2300, 12, 31); n++) {
        int y, m, d;
        progress_date_parts(n, &y, &m, &d);
        ASSERT_TRUE(progress_valid_date(y, m, d)) << n;
        ASSERT_EQ(D(y, m, d), n);
        ASSERT_EQ(n, prev + 1);
        prev = n;
    }
    // Covers the century rule (1900 has no 29 February, 2000 has one), a 31st in a 30-day month,
    // and a month or day of zero.
    struct Valid {
        int y, m, d, ok;
    } valid[] = {{2024, 2, 29, 1}, {2023, 2, 29, 0}, {1900, 2, 29, 0}, {2000, 2, 29, 1}, {2026, 4, 31, 0},
                 {2026, 13, 1, 0}, {2026, 0, 10, 0}, {2026, 6, 0, 0},  {2026, 12, 31, 1}};
    for (const Valid &v : valid) EXPECT_EQ(progress_valid_date(v.y, v.m, v.d), v.ok) << v.y << "-" << v.m << "-" << v.d;
}

// Runs progress_days and then progress_figures without the chart points. Today is passed in by
// each case, so no result depends on the clock.
TEST(ProgressFigures, StreaksBestsAndTotals) {
    struct Case {
        const char *name;
        std::vector<Sess> sessions;
        int today;
        // A best of -1 means there is none. month_best looks only at today's calendar month: with
        // today on 2 February, holds of 30 and 31 January leave it at -1. The current streak may
        // end today or yesterday. sessions_total counts each usable session, days_total the merged
        // days, so three sessions on 15 June give 3 and 1. A session without holds makes no day
        // and counts in neither.
        int best, best_date, month_best, current, longest, sessions_total, days_total;
    } cases[] = {
        {"nothing saved", {}, D(2026, 6, 15), -1, 0, -1, 0, 0, 0, 0},
        {"a gap breaks the streak",
         {{2026, 6, 10, {40}}, {2026, 6, 12, {50}}, {2026, 6, 13, {45}}},
         D(2026, 6, 13),
         50,
         D(2026, 6, 12),
         50,
         2,
         2,
         3,
         3},
        {"across a month end and a year end",
         {{2025, 12, 30, {30}}, {2025, 12, 31, {31}}, {2026, 1, 1, {32}}, {2026, 1, 2, {20}}},
         D(2026, 1, 2),
         32,
         D(2026, 1, 1),
         32,
         4,
         4,
         4,
         4},
        {"ending yesterday is still current",
         {{2026, 1, 30, {60}}, {2026, 1, 31, {61}}, {2026, 2, 1, {62}}},
         D(2026, 2, 2),
         62,
         D(2026, 2, 1),
         62,
         3,
         3,
         3,
         3},
        {"ending the day before yesterday is over",
         {{2026, 1, 30, {60}}, {2026, 1, 31, {61}}},
         D(2026, 2, 2),
         61,
         D(2026, 1, 31),
         -1,
         0,
         2,
         2,
         2},
        {"through a leap day",
         {{2024, 2, 28, {10}}, {2024, 2, 29, {11}}, {2024, 3, 1, {12}}},
         D(2024, 3, 1),
         12,
         D(2024, 3, 1),
         12,
         3,
         3,
         3,
         3},
        {"no leap day in 2023: the 28th and the 1st are neighbours",
         {{2023, 2, 28, {10}}, {2023, 3, 1, {11}}, {2023, 2, 29, {99}}},
         D(2023, 3, 1),
         11,
         D(2023, 3, 1),
         11,
         2,
         2,
         2,
         2},
        {"several sessions in one day are one practice day",
         {{2026, 6, 15, {60, 70, 80}}, {2026, 6, 15, {40, 50}}, {2026, 6, 15, {90}}},
         D(2026, 6, 15),
         90,
         D(2026, 6, 15),
         90,
         1,
         1,
         3,
         1},
        {"a tie keeps the day the best was first held",
         {{2026, 5, 1, {70}}, {2026, 6, 2, {70}}, {2026, 6, 3, {65}}},
         D(2026, 6, 3),
         70,
         D(2026, 5, 1),
         70,
         2,
         2,
         3,
         3},
        {"the longest streak lies in the past",
         {{2026, 3, 1, {5}}, {2026, 3, 2, {5}}, {2026, 3, 3, {5}}, {2026, 3, 4, {5}}, {2026, 6, 15, {5}}},
         D(2026, 6, 15),
         5,
         D(2026, 3, 1),
         5,
         1,
         4,
         5,
         5},
        {"impossible folders and empty sessions are passed over",
         {{2026, 13, 1, {500}}, {2026, 6, 31, {500}}, {2026, 6, 15, {}}, {2026, 6, 14, {30}}},
         D(2026, 6, 15),
         30,
         D(2026, 6, 14),
         30,
         1,
         1,
         1,
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ProgressSession> in = input(c.sessions);
        const ProgressFigures f = progress_figures(progress_days(in), c.today);
        EXPECT_EQ(f.best, c.best);
        // Without a best there is no day to name, so the date is compared only when a best exists.
        if (c.best >= 0) {
            EXPECT_EQ(f.best_date, c.best_date);
        }
        EXPECT_EQ(f.month_best, c.month_best);
        EXPECT_EQ(f.current_streak, c.current);
        EXPECT_EQ(f.longest_streak, c.longest);
        EXPECT_EQ(f.total_sessions, c.sessions_total);
        EXPECT_EQ(f.total_days, c.days_total);
    }
}

TEST(ProgressFigures, AnEditThatLowersTheBestMovesItToTheNextBestDay) {
    std::vector<Sess> s = {{2026, 6, 1, {50, 120}}, {2026, 6, 8, {100}}, {2026, 6, 9, {80}}};
    ProgressStats st;
    progress_compute(input(s), D(2026, 6, 15), &st);
    EXPECT_EQ(st.figures.best, 120);
    EXPECT_EQ(st.figures.best_date, D(2026, 6, 1));
    // The next input(s) views the changed vector, and computing into the same st must replace the
    // old figures and points, not add to them: the best has to fall from 120 to 100.
    s[0].holds[1] = 40; // the 120 s round was a typo for 40
    progress_compute(input(s), D(2026, 6, 15), &st);
    EXPECT_EQ(st.figures.best, 100);
    EXPECT_EQ(st.figures.best_date, D(2026, 6, 8));
    EXPECT_EQ(st.figures.month_best, 100);
    // Index 29 is today, the 15th, so 14 places earlier is 1 June.
    const ProgressPoint &june1 = st.points[PROGRESS_SPAN_30_DAYS][29 - 14];
    EXPECT_EQ(june1.first_date, D(2026, 6, 1));
    EXPECT_EQ(june1.best, 50);
    // The edited day now holds 50 and 40, hence 45.
    EXPECT_EQ(june1.average, 45);
}

TEST(ProgressFigures, TheFolderDateCountsNotTheTime) {
    // Saved at 23:50 on the 14th and at 00:20 on the 15th: two days of a streak.
    std::vector<HistoryEntry> entries(2);
    // Clearing by bytes is allowed only while HistoryEntry stays trivially copyable. The zeroed
    // table_kind has to mean a breathing session, since table entries are left out of these
    // figures by default.
    std::memset(entries.data(), 0, sizeof(HistoryEntry) * entries.size());
    // The later session comes first, the newest-first order in which history_scan lists entries.
    HistoryEntry &late = entries[1], &after_midnight = entries[0];
    late.year = after_midnight.year = 2026;
    late.month = after_midnight.month = 6;
    late.day = 14;
    late.hour = 23;
    late.minute = 50;
    after_midnight.day = 15;
    after_midnight.hour = 0;
    after_midnight.minute = 20;
    late.hold_count = after_midnight.hold_count = 1;
    late.holds[0] = 40;
    after_midnight.holds[0] = 45;
    std::vector<ProgressSession> in;
    // The sessions carry spans, not copies of the holds, so entries must stay alive and unresized
    // while they are used.
    progress_sessions_from(entries, &in);
    ProgressStats st;
    progress_compute(in, D(2026, 6, 15), &st);
    EXPECT_EQ(st.figures.current_streak, 2);
    EXPECT_EQ(st.figures.total_days, 2);
    EXPECT_EQ(st.points[PROGRESS_SPAN_30_DAYS][29].best, 45);
    EXPECT_EQ(st.points[PROGRESS_SPAN_30_DAYS][28].best, 40);
}

TEST(ProgressPoints, BucketsGapsAndAveragesPerSpan) {
    // A midweek day, so that the current week's bucket runs on past today to Sunday the 21st.
    const int today = D(2026, 6, 17); // a Wednesday
    const std::vector<Sess> s = {
        {2026, 6, 17, {60, 80}}, {2026, 6, 15, {40}},      {2026, 6, 15, {50, 51}}, // this week (from Monday the 15th)
        {2026, 6, 14, {100}},                                                       // Sunday: the week before
        {2026, 4, 2, {30}},      {2025, 11, 30, {20, 21}},                          // older months
        {2025, 6, 16, {10}},                                                        // 366 days back: past 52 weeks
    };
    const std::vector<ProgressSession> in = input(s);
    const std::vector<ProgressDay> days = progress_days(in);

    // Point i stands for the day today - 29 + i: 29 is the 17th, 28 the 16th, 27 the 15th with its
    // two sessions merged.
    const std::vector<ProgressPoint> d30 = progress_points(days, PROGRESS_SPAN_30_DAYS, today);
    ASSERT_EQ(d30.size(), 30u);
    EXPECT_EQ(d30.front().first_date, today - 29);
    EXPECT_EQ(d30.back().first_date, today);
    EXPECT_EQ(d30.back().last_date, today);
    EXPECT_EQ(d30[28].has_data, 0) << "the 16th: a gap, not a zero";
    EXPECT_EQ(d30[27].best, 51);
    EXPECT_EQ(d30[27].average, 47); // (40 + 50 + 51) / 3
    EXPECT_EQ(d30[29].average, 70);

    // Weeks run Monday to Sunday and the last one contains today. The first starts 51 weeks before
    // 15 June 2026, on 23 June 2025, which leaves out the session of 16 June 2025.
    const std::vector<ProgressPoint> w = progress_points(days, PROGRESS_SPAN_12_MONTHS, today);
    ASSERT_EQ(w.size(), 52u);
    EXPECT_EQ(w.back().first_date, D(2026, 6, 15));
    EXPECT_EQ(w.back().last_date, D(2026, 6, 21));
    EXPECT_EQ(w.back().best, 80);
    EXPECT_EQ(w.back().best_date, today);
    // The average is taken over the holds themselves: 281 / 5 is 56.2, while averaging the two
    // days' averages, 70 and 47, would give 58.5.
    EXPECT_EQ(w.back().average, 56); // (60 + 80 + 40 + 50 + 51) / 5
    EXPECT_EQ(w[50].best, 100);
    EXPECT_EQ(w[50].last_date, D(2026, 6, 14));
    EXPECT_EQ(w[49].has_data, 0);
    // Each week must start the day after the previous one ends, so no day is lost or counted
    // twice.
    for (size_t i = 1; i < w.size(); i++) EXPECT_EQ(w[i].first_date, w[i - 1].last_date + 1);
    EXPECT_GT(w.front().first_date, D(2025, 6, 16)) << "a year and a day back lies outside";

    // One point per calendar month, from the month of the first practice day to today's month,
    // including empty ones between.
    const std::vector<ProgressPoint> m = progress_points(days, PROGRESS_SPAN_ALL, today);
    ASSERT_EQ(m.size(), 13u); // June 2025 to June 2026
    EXPECT_EQ(m.front().first_date, D(2025, 6, 1));
    EXPECT_EQ(m.front().last_date, D(2025, 6, 30));
    EXPECT_EQ(m.front().best, 10);
    EXPECT_EQ(m[5].first_date, D(2025, 11, 1));
    EXPECT_EQ(m[5].average, 21); // 20.5 rounds up
    EXPECT_EQ(m[6].has_data, 0) << "December 2025";
    EXPECT_EQ(m[10].best, 30);
    // The 100 of Sunday the 14th belongs to June here, though the weekly points put it in the week
    // before today's.
    EXPECT_EQ(m.back().best, 100);
    EXPECT_EQ(m.back().last_date, D(2026, 6, 30));

    // With no days there is no first month to start from, so the whole-history span is empty,
    // while the 30-day span keeps its 30 points as gaps. A number that is no span gives no points.
    EXPECT_TRUE(progress_points({}, PROGRESS_SPAN_ALL, today).empty());
    EXPECT_EQ(progress_points({}, PROGRESS_SPAN_30_DAYS, today).size(), 30u);
    EXPECT_TRUE(progress_points(days, 7, today).empty());
}

// Date labels carry the year exactly when the span's points start in two
// calendar years.
TEST(ProgressPoints, CrossingAYearIsToldFromTheFirstDays) {
    // The day's date matters only to the whole-history span, which starts at its month. The fixed
    // spans are laid out from today, so the first case does not cross although its only practice
    // lies in 2025.
    const std::vector<ProgressDay> days = {{D(2025, 12, 20), 60, 60, 1, 1}};
    struct Case {
        int span;
        int today;
        bool crosses;
    } cases[] = {
        {PROGRESS_SPAN_30_DAYS, D(2026, 6, 15), false},
        {PROGRESS_SPAN_30_DAYS, D(2026, 1, 10), true},   // from the 12th of December
        {PROGRESS_SPAN_30_DAYS, D(2026, 1, 1), true},    // only the last day is in the new year
        {PROGRESS_SPAN_30_DAYS, D(2025, 12, 31), false}, // the 2nd to the 31st of December
        {PROGRESS_SPAN_12_MONTHS, D(2026, 6, 15), true},
        {PROGRESS_SPAN_ALL, D(2025, 12, 31), false}, // December alone
        {PROGRESS_SPAN_ALL, D(2026, 2, 1), true},
    };
    for (const Case &c : cases) {
        // Day numbers here are near 20,000, below the factor of 100,000, so span and date stay
        // readable side by side in the trace.
        SCOPED_TRACE(c.span * 100000 + c.today);
        EXPECT_EQ(progress_points_cross_year(progress_points(days, c.span, c.today)), c.crosses);
    }
    EXPECT_FALSE(progress_points_cross_year({}));
}

TEST(ProgressFormat, HoldsAndDates) {
    // Minutes are not padded but seconds have two digits: 605 is 10 minutes and 5 seconds,
    // "10:05". The -1 that stands for no best is shown as a dash.
    struct Hold {
        int seconds;
        const char *text;
    } holds[] = {{0, "0:00"}, {7, "0:07"}, {45, "0:45"}, {60, "1:00"}, {605, "10:05"}, {-1, "-"}};
    for (const Hold &h : holds) {
        char buf[16];
        progress_format_hold(h.seconds, buf, sizeof buf);
        EXPECT_STREQ(buf, h.text);
    }
    // A single letter gives the bare number and a doubled one pads to two digits. Unknown fields,
    // an unclosed brace and other text, multi-byte characters included, are copied through
    // unchanged.
    struct Date {
        const char *pattern, *text;
    } dates[] = {{"{m}/{d}", "3/7"},          {"{d}.{m}.{y}", "7.3.2026"}, {"{dd}.{mm}.", "07.03."},
                 {"{y}年{m}月", "2026年3月"}, {"{x} {d", "{x} {d"},        {"", ""}};
    for (const Date &d : dates) {
        char buf[32];
        progress_format_date(d.pattern, D(2026, 3, 7), buf, sizeof buf);
        EXPECT_STREQ(buf, d.text) << d.pattern;
    }
    // Four bytes hold three characters and the terminator, so "2026-3" is cut to "202", in the
    // middle of a field but still terminated.
    char tiny[4];
    progress_format_date("{y}-{m}", D(2026, 3, 7), tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "202");
}

} // namespace
