// The tables' plans from a best hold (rounding, minimums, the two shapes), the
// best they are based on, and the text of a table's file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "history/progress_stats.h"
#include "tables/table_plan.h"

namespace {

// Pins down the planning, base and file text of the breathing tables through functions that take
// plain values. Plan cases fill a TableSettings, call table_plan, and compare its steps as two
// columns, one of holds and one of rests. Base cases build history entries by hand and give
// table_base a fixed day, so the real date plays no part. File cases send a TableRecord through
// table_format and table_parse and check that table_step_lines agrees with the parser. The
// short-plan hook is state outside the settings, so the test that sets it must clear it again or
// later plans would be shortened too.
std::vector<int> holds(const std::vector<TableStep> &plan) {
    std::vector<int> out;
    for (const TableStep &s : plan) out.push_back(s.hold);
    return out;
}
std::vector<int> rests(const std::vector<TableStep> &plan) {
    std::vector<int> out;
    for (const TableStep &s : plan) out.push_back(s.rest);
    return out;
}

// hold_count is both the write index and the resulting count, so an empty hs gives an entry
// without holds. The hour is not a parameter; a test that needs one sets it afterwards.
HistoryEntry entry(int y, int m, int d, std::vector<int> hs, int kind = TABLE_NONE, int conflict = 0) {
    HistoryEntry e{};
    e.year = y;
    e.month = m;
    e.day = d;
    e.table_kind = kind;
    e.conflict = conflict;
    for (int h : hs) e.holds[e.hold_count++] = h;
    return e;
}

} // namespace

TEST(TablePlan, RoundsToFiveSecondsHalvesUp) {
    // A whole number never lies midway between two multiples of five, so the cases stand on either
    // side of the midpoint: 2 goes to 0 and 3 to 5, 47 to 45 and 48 to 50.
    const int cases[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 5}, {7, 5}, {8, 10}, {45, 45}, {47, 45}, {48, 50}};
    for (const auto &c : cases) EXPECT_EQ(table_round(c[0]), c[1]) << c[0];
}

TEST(TablePlan, Co2HoldsHalfTheBestWhileTheRestShortens) {
    struct Case {
        int best, step;
        int hold;
        std::vector<int> rests;
    } cases[] = {
        {90, 15, 45, {120, 105, 90, 75, 60, 45, 30, 15}},
        {95, 15, 50, {120, 105, 90, 75, 60, 45, 30, 15}}, // 47.5 rounds up to 50
        {93, 15, 45, {120, 105, 90, 75, 60, 45, 30, 15}}, // 46.5 rounds down to 45
        {180, 10, 90, {120, 110, 100, 90, 80, 70, 60, 50}},
        {90, 30, 45, {120, 90, 60, 30, 15, 15, 15, 15}},     // the rest never goes under 15
        {20, 15, 10, {120, 105, 90, 75, 60, 45, 30, 15}},    // nor the hold under 10
        {5, 15, 10, {120, 105, 90, 75, 60, 45, 30, 15}},     // a best below the range counts as 20
        {5000, 15, 300, {120, 105, 90, 75, 60, 45, 30, 15}}, // and above as 600
    };
    for (const Case &c : cases) {
        TableSettings s;
        s.kind = TABLE_CO2;
        s.best = c.best;
        s.co2_step = c.step;
        // The first rest of 120 comes from the default co2_rest, which no case here sets. With a
        // step of 30 the rests run 120, 90, 60, 30, and the next would be 0, so 15 is repeated to
        // the end.
        const std::vector<TableStep> plan = table_plan(s);
        EXPECT_EQ(rests(plan), c.rests) << c.best << "/" << c.step;
        // The parentheses matter: they make eight equal holds, while braces would make a list of
        // the two numbers 8 and c.hold.
        EXPECT_EQ(holds(plan), std::vector<int>(8, c.hold)) << c.best;
    }
}

TEST(TablePlan, O2RestsStayWhileTheHoldGrowsFromFortyToEightyPercent) {
    // Eight holds from 40 to 80 percent leave seven equal rises of about 5.7 points. For a best of
    // 100 that is 40, 45.7, 51.4, 57.1, 62.9, 68.6, 74.3 and 80, which round to the first row. For
    // a best of 20 the start is 8, raised to the minimum of 10.
    struct Case {
        int best, rest;
        std::vector<int> holds;
        int plan_rest;
    } cases[] = {
        {100, 120, {40, 45, 50, 55, 65, 70, 75, 80}, 120}, {150, 120, {60, 70, 75, 85, 95, 105, 110, 120}, 120},
        {20, 90, {10, 10, 10, 10, 15, 15, 15, 15}, 90},    // the minimum hold at the start
        {100, 10, {40, 45, 50, 55, 65, 70, 75, 80}, 15},   // the minimum rest
        {100, 122, {40, 45, 50, 55, 65, 70, 75, 80}, 120}, // rests round too
    };
    for (const Case &c : cases) {
        TableSettings s;
        s.kind = TABLE_O2;
        s.best = c.best;
        s.o2_rest = c.rest;
        const std::vector<TableStep> plan = table_plan(s);
        EXPECT_EQ(holds(plan), c.holds) << c.best;
        EXPECT_EQ(rests(plan), std::vector<int>(8, c.plan_rest)) << c.best;
    }
}

TEST(TablePlan, MaxTestIsOnePreparationAndAnOpenHold) {
    TableSettings s;
    s.kind = TABLE_MAX;
    s.best = 0;
    const std::vector<TableStep> plan = table_plan(s);
    // Stops the test here on a wrong size, because the lines below index plan[0].
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].rest, 120) << "two minutes of calm breathing unless set";
    // Zero stands for an open hold, so the minimum of 10 seconds that the other tables keep must
    // not be applied to it.
    EXPECT_EQ(plan[0].hold, 0);
}

TEST(TablePlan, ShortPlanHookShortensEveryStepButKeepsTheMaxHoldOpen) {
    // Three steps of one second each. The hook goes below the usual minimums for hold and rest.
    table_set_short_plan("3x1");
    TableSettings s;
    s.best = 90;
    EXPECT_EQ(table_plan(s).size(), 3u);
    EXPECT_EQ(holds(table_plan(s)), (std::vector<int>{1, 1, 1}));
    s.kind = TABLE_MAX;
    // A max test keeps its single step under the hook: only the preparation shrinks to 1, and the
    // hold stays 0.
    EXPECT_EQ(holds(table_plan(s)), (std::vector<int>{0}));
    EXPECT_EQ(rests(table_plan(s)), (std::vector<int>{1}));
    // The first bad value arrives while 3x1 is still set, so a refused text must also drop the
    // earlier setting and bring back all eight steps. Zero steps, zero seconds and a count of 99
    // are refused like plain nonsense.
    for (const char *bad : {"", "x", "0x1", "3x0", "99x1"}) {
        table_set_short_plan(bad);
        s.kind = TABLE_CO2;
        EXPECT_EQ(table_plan(s).size(), 8u) << bad;
    }
    table_set_short_plan(nullptr);
}

TEST(TablePlan, BaseIsTheLatestMaxTestOfThirtyDaysNeverABreathingHold) {
    // The window counts today as its first day: 2 March is 29 days before 31 March and still the
    // 30th day, while 1 March falls outside.
    const int today = progress_date_number(2025, 3, 31);
    // Sets the hour that entry leaves alone. The case with two tests on one day lists 18 before 7,
    // so taking the last element of the vector would give the wrong base.
    auto at = [](HistoryEntry e, int hour) {
        e.hour = hour;
        return e;
    };
    struct Case {
        const char *what;
        std::vector<HistoryEntry> entries;
        int hold;    // the base; 0 for none
        int y, m, d; // its date
    } cases[] = {
        {"nothing saved", {}, 0, 0, 0, 0},
        {"a breathing session's long hold is no base", {entry(2025, 3, 30, {150, 170})}, 0, 0, 0, 0},
        {"nor a CO2 or O2 table's",
         {entry(2025, 3, 30, {60}, TABLE_CO2), entry(2025, 3, 30, {80}, TABLE_O2)},
         0,
         0,
         0,
         0},
        {"a test today", {entry(2025, 3, 31, {95}, TABLE_MAX)}, 95, 2025, 3, 31},
        {"a test on the 30th day back", {entry(2025, 3, 2, {88}, TABLE_MAX)}, 88, 2025, 3, 2},
        {"a test on the 31st day back is too old", {entry(2025, 3, 1, {88}, TABLE_MAX)}, 0, 0, 0, 0},
        {"the latest test, even when shorter than an earlier one",
         {entry(2025, 3, 10, {140}, TABLE_MAX), entry(2025, 3, 20, {110}, TABLE_MAX), entry(2025, 3, 25, {200, 210})},
         110,
         2025,
         3,
         20},
        {"the later of two tests on one day",
         {at(entry(2025, 3, 20, {90}, TABLE_MAX), 18), at(entry(2025, 3, 20, {120}, TABLE_MAX), 7)},
         90,
         2025,
         3,
         20},
        {"a sync copy of a test is never counted", {entry(2025, 3, 28, {300}, TABLE_MAX, 1)}, 0, 0, 0, 0},
        {"a test dated after today (a clock gone wrong)", {entry(2025, 4, 1, {90}, TABLE_MAX)}, 0, 0, 0, 0},
        {"a test without a hold",
         {entry(2025, 3, 30, {}, TABLE_MAX), entry(2025, 3, 12, {75}, TABLE_MAX)},
         75,
         2025,
         3,
         12},
    };
    for (const Case &c : cases) {
        const TableBase base = table_base(c.entries, today);
        EXPECT_EQ(base.hold, c.hold) << c.what;
        // Cases that expect no base carry zeros for a date, which name no day to compare with.
        if (c.hold > 0) {
            EXPECT_EQ(base.date, progress_date_number(c.y, c.m, c.d)) << c.what;
        }
    }
}

TEST(TablePlan, Co2FirstRestIsSetAndTheTotalIsEveryRestAndHold) {
    struct Case {
        int first_rest, step;
        std::vector<int> rests;
    } cases[] = {
        {180, 15, {180, 165, 150, 135, 120, 105, 90, 75}},
        {60, 15, {60, 45, 30, 15, 15, 15, 15, 15}},     // never under 15
        {30, 15, {60, 45, 30, 15, 15, 15, 15, 15}},     // the first rest at least 1:00
        {400, 30, {180, 150, 120, 90, 60, 30, 15, 15}}, // and at most 3:00
    };
    for (const Case &c : cases) {
        // The kind stays at its default, and the expected rests rely on that default being planned
        // as a CO2 table.
        TableSettings s;
        s.best = 90;
        s.co2_rest = c.first_rest;
        s.co2_step = c.step;
        const std::vector<TableStep> plan = table_plan(s);
        EXPECT_EQ(rests(plan), c.rests) << c.first_rest;
        int total = 0;
        // 45 is half the best of 90, held in every step. The first case adds up to 1020 seconds of
        // rest and 360 of holds, 1380 in all.
        for (int r : c.rests) total += r + 45;
        EXPECT_EQ(table_plan_seconds(plan), total) << c.first_rest;
    }
    TableSettings max;
    max.kind = TABLE_MAX;
    for (int prepare : {30, 60, 150, 180, 240}) {
        max.max_prepare = prepare;
        // The expected value follows the range constants, so changing the limits does not call for
        // new numbers here.
        const int want = std::clamp(prepare, TABLE_MAX_PREPARE_MIN, TABLE_MAX_PREPARE_MAX);
        EXPECT_EQ(rests(table_plan(max)), std::vector<int>{want}) << prepare;
        EXPECT_EQ(table_plan_seconds(table_plan(max)), want) << "an open hold adds nothing";
    }
}

TEST(TableFile, WritesAndReadsBack) {
    TableRecord r;
    r.kind = TABLE_O2;
    r.best = 100;
    r.finished = 0;
    // The fourth number of a step is the one read back as hold. The fifth is written as full or
    // stopped, and a last value of -1 becomes a dash.
    r.steps = {{120, 120, 40, 40, 0, -1}, {120, 121, 45, 31, 1, 22}};
    const std::string text = table_format(r);
    EXPECT_EQ(text, "kind o2\nbest 100\nfinished 0\nstep 120 120 40 40 full -\nstep 120 121 45 31 stopped 22\n");
    TableRecord back;
    ASSERT_TRUE(table_parse(text.c_str(), &back));
    EXPECT_EQ(back.kind, TABLE_O2);
    EXPECT_EQ(back.best, 100);
    EXPECT_EQ(back.finished, 0);
    ASSERT_EQ(back.steps.size(), 2u);
    EXPECT_EQ(back.steps[1].hold, 31);
    EXPECT_EQ(back.steps[1].stopped, 1);
    EXPECT_EQ(back.steps[1].contraction, 22);
    EXPECT_EQ(back.steps[0].contraction, -1);
    // Writing the parsed record again also covers the step numbers that are not compared one by
    // one above.
    EXPECT_EQ(table_format(back), text);
    // The answer comes from the holds 40 and 31; the 45 in the second step does not count.
    EXPECT_EQ(table_longest_hold(back), 40);
}

TEST(TableFile, ReadsTolerantlyAndRefusesWhatIsNoTable) {
    TableRecord r;
    // Unknown lines (a later build's) and broken steps are passed over.
    ASSERT_TRUE(table_parse("kind co2\nnote later\nstep 1 2\nstep 120 120 45 45 full -\n", &r));
    EXPECT_EQ(r.kind, TABLE_CO2);
    // Only the complete step is kept, since "step 1 2" has too few fields.
    EXPECT_EQ(r.steps.size(), 1u);
    // An unknown line is skipped, but a missing or unknown kind refuses the whole text, even when
    // a well-formed step follows.
    for (const char *bad : {"", "45\n60\n", "kind breath\nstep 1 1 1 1 full -\n"})
        EXPECT_FALSE(table_parse(bad, &r)) << bad;
}

TEST(TableFile, StepLinesAreTheStepsTheReadingTakes) {
    // Broken steps, unknown lines, a negative hold and steps past the last
    // one read are no steps here either, so an edit lands on the step shown.
    std::string text = "kind o2\nstep 1 2\nnote\nstep 120 120 45 -3 full -\n";
    // Each hold is different, so a line matched to the wrong step shows up in the comparison
    // below.
    for (int i = 0; i < TABLE_MAX_STEPS + 2; i++) text += "step 120 120 45 " + std::to_string(40 + i) + " full -\n";
    text.pop_back(); // the last line without its newline
    TableRecord r;
    ASSERT_TRUE(table_parse(text.c_str(), &r));
    const std::vector<TableStepLine> lines = table_step_lines(text.c_str());
    // Both lists are indexed together in the loop, so their sizes must agree first.
    ASSERT_EQ(lines.size(), r.steps.size());
    for (size_t i = 0; i < lines.size(); i++) {
        EXPECT_EQ(lines[i].step.hold, r.steps[i].hold) << i;
        // Offset and length must cut out exactly one line, without its newline.
        EXPECT_EQ(text.substr(lines[i].offset, lines[i].length),
                  "step 120 120 45 " + std::to_string(r.steps[i].hold) + " full -")
            << i;
    }
    // A plain list of holds has no kind line, so it offers no step to edit, just as table_parse
    // refuses it.
    EXPECT_TRUE(table_step_lines("45\n60\n").empty());
}
