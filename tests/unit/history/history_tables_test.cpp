// Breath-hold table files in the history: listed beside the sessions in time
// order and marked with their kind, both by a fresh scan and by the kept
// list; never counted in the breathing figures, counted alone in the
// tables' own; edited in the day editor as a session is, through their own
// file: a hold rewritten or taken out in place, the time by a rename.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/scratch_data_dir.h"
#include "data/data.h"
#include "history/history.h"
#include "history/progress_stats.h"
#include "tables/table_plan.h"

namespace fs = std::filesystem;

namespace {

class HistoryTablesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = data_root_dir();
        history_invalidate();
        app_ = new AppState{};
        history_init(app_);
    }
    void TearDown() override {
        delete app_;
        history_invalidate();
    }
    std::string put(const std::string &rel, const std::string &text) {
        fs::path p = fs::path(root_) / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p.string();
    }
    static std::string slurp(const std::string &path) {
        std::ifstream in(path);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    ScratchDataDir scratch_{"history-tables"};
    std::string root_;
    AppState *app_ = nullptr;
};

const char *const CO2 = "kind co2\nbest 90\nfinished 1\nstep 120 120 45 45 full 30\nstep 105 105 45 38 stopped -\n";
const char *const MAX = "kind max\nbest 130\nfinished 1\nstep 60 60 0 130 stopped 70\n";

} // namespace

TEST_F(HistoryTablesTest, ListedInTimeOrderWithTheirKind) {
    put("2026/12/01/velu-070000", "45\n62\n");
    put("2026/12/01/table-080000", CO2);
    put("2026/12/01/velu-090000", "50\n");
    put("2026/12/01/table-060000", MAX);
    put("2026/12/01/table-100000", "45\n60\n"); // no table: not listed
    put("2026/12/01/table-10000", CO2);         // five digits: no table name
    std::vector<HistoryEntry> list;
    history_scan(list);
    ASSERT_EQ(list.size(), 4u);
    const int hours[] = {9, 8, 7, 6};
    const int kinds[] = {TABLE_NONE, TABLE_CO2, TABLE_NONE, TABLE_MAX};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(list[(size_t)i].hour, hours[i]) << i;
        EXPECT_EQ(list[(size_t)i].table_kind, kinds[i]) << i;
    }
    EXPECT_EQ(list[1].hold_count, 2);
    EXPECT_EQ(list[1].holds[1], 38);
    EXPECT_EQ(list[1].conflict, 0);

    // The kept list (the rebuild reads each day folder itself) agrees.
    history_refresh();
    ASSERT_EQ(history_entries().size(), 4u);
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(std::string(history_entries()[i].path), list[i].path);
        EXPECT_EQ(history_entries()[i].table_kind, list[i].table_kind);
    }
}

TEST_F(HistoryTablesTest, NeverCountedInTheBreathingFiguresButInTheirOwn) {
    put("2026/12/01/velu-070000", "45\n62\n");
    put("2026/12/02/table-080000", CO2);
    put("2026/12/03/table-080000", MAX);
    std::vector<HistoryEntry> list;
    history_scan(list);
    ASSERT_EQ(list.size(), 3u);
    const int today = progress_date_number(2026, 12, 3);

    std::vector<ProgressSession> sessions;
    ProgressStats stats;
    progress_sessions_from(list, &sessions);
    progress_compute(sessions, today, &stats);
    EXPECT_EQ(stats.figures.best, 62);
    EXPECT_EQ(stats.figures.total_sessions, 1);
    EXPECT_EQ(stats.figures.current_streak, 0);

    progress_sessions_from(list, &sessions, true);
    progress_compute(sessions, today, &stats);
    EXPECT_EQ(stats.figures.total_sessions, 2);
    EXPECT_EQ(stats.figures.best, 130) << "the max test's hold is the measure";
    ASSERT_EQ(stats.days.size(), 2u);
    // The CO2 table's set holds measure nothing: a day of practice with its
    // first contraction, no hold on the chart.
    EXPECT_EQ(stats.days[0].holds, 0);
    EXPECT_EQ(stats.days[0].contractions, 1);
    EXPECT_EQ(stats.days[0].contraction_sum, 30);
    EXPECT_EQ(stats.days[1].best, 130);
    const ProgressPoint &co2 = stats.points[PROGRESS_SPAN_30_DAYS][28], &max = stats.points[PROGRESS_SPAN_30_DAYS][29];
    EXPECT_EQ(co2.has_data, 0);
    EXPECT_EQ(co2.contraction, 30);
    EXPECT_EQ(max.has_data, 1);
    EXPECT_EQ(max.best, 130);
    EXPECT_EQ(max.contraction, -1) << "the max test's own mark is no CO2 onset";
    EXPECT_EQ(stats.figures.current_streak, 2);
}

TEST_F(HistoryTablesTest, DeletedWhole) {
    const std::string path = put("2026/12/15/table-071530", CO2);
    history_refresh();
    const HistoryEntry *e = history_find_entry(path.c_str());
    ASSERT_NE(e, nullptr);
    history_request_delete(app_, e, HISTORY_DELETE_SESSION, -1);
    EXPECT_EQ(history_confirm_delete(app_), 1);
    EXPECT_FALSE(fs::exists(path));
    history_refresh();
    EXPECT_TRUE(history_entries().empty());
}

// A table with a step the list does not show (no hold) and a line this build
// does not know: both must come through an edit byte for byte, and the shown
// holds 45, 40, 42 are the file's first, third and fourth steps.
const char *const EDITED = "kind co2\nbest 90\nfinished 0\n"
                           "step 120 120 45 45 full 30\n"
                           "step 105 105 45 0 stopped -\n"
                           "later  words kept\n"
                           "step 90 90 45 40 full  35\n"
                           "step 75 75 45 42 stopped -";

TEST_F(HistoryTablesTest, HoldsEditedAndDeletedInTheirOwnLines) {
    const std::string head = "kind co2\nbest 90\nfinished 0\n";
    const std::string first = "step 120 120 45 45 full 30\n", hidden = "step 105 105 45 0 stopped -\n",
                      later = "later  words kept\n", third = "step 90 90 45 40 full  35\n",
                      last = "step 75 75 45 42 stopped -";
    ASSERT_EQ(head + first + hidden + later + third + last, EDITED);
    struct Case {
        const char *what;
        const char *text;
        bool remove;
        int shown;
        const char *value;
        std::string expected; // "-" for: the file is gone
        int shown_after;      // the listed hold count afterwards
    };
    const Case cases[] = {
        {"edit past a hidden step", EDITED, false, 1, "50",
         head + first + hidden + later + "step 90 90 45 50 full  35\n" + last, 3},
        // Below its plan a hold was ended early: "stopped", never "full".
        {"edit below the mark drops it", EDITED, false, 1, "20",
         head + first + hidden + later + "step 90 90 45 20 stopped  -\n" + last, 3},
        {"edit down to the mark keeps it", EDITED, false, 0, "30",
         head + "step 120 120 45 30 stopped 30\n" + hidden + later + third + last, 3},
        {"edit to one second short of the plan", EDITED, false, 1, "44",
         head + first + hidden + later + "step 90 90 45 44 stopped  35\n" + last, 3},
        // At its plan or beyond it ran its length.
        {"edit a stopped hold up to its plan", EDITED, false, 2, "45",
         head + first + hidden + later + third + "step 75 75 45 45 full -", 3},
        {"edit the last line, no newline after it", EDITED, false, 2, "100",
         head + first + hidden + later + third + "step 75 75 45 100 full -", 3},
        // The max test's open hold is always the user's to end.
        {"edit a max test's hold", MAX, false, 0, "140",
         "kind max\nbest 130\nfinished 1\nstep 60 60 0 140 stopped 70\n", 1},
        {"delete a middle step", EDITED, true, 1, "", head + first + hidden + later + last, 2},
        {"delete the first step", EDITED, true, 0, "", head + hidden + later + third + last, 2},
        {"delete the last line", EDITED, true, 2, "", head + first + hidden + later + third, 2},
        {"delete the only hold shown",
         "kind max\nbest 130\nfinished 1\nstep 60 60 0 0 stopped -\nstep 60 60 0 130 "
         "stopped 70\n",
         true, 0, "", "-", 0},
    };
    int day = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        char rel[64];
        snprintf(rel, sizeof rel, "2026/11/%02d/table-071530", day++);
        const std::string path = put(rel, c.text);
        history_refresh();
        const HistoryEntry *e = history_find_entry(path.c_str());
        ASSERT_NE(e, nullptr);
        if (c.remove) {
            history_request_delete(app_, e, HISTORY_DELETE_ROUND, c.shown);
            EXPECT_EQ(app_->history.delete_kind, HISTORY_DELETE_ROUND);
            EXPECT_EQ(history_confirm_delete(app_), 1);
        } else {
            history_open_round_edit(app_, e, c.shown);
            ASSERT_EQ(app_->history.edit_active, 1);
            snprintf(app_->history.edit_text, sizeof app_->history.edit_text, "%s", c.value);
            EXPECT_EQ(history_commit_edit(app_, e), 1);
        }
        EXPECT_EQ(app_->history.refusal, nullptr);
        history_refresh();
        if (c.expected == "-") {
            EXPECT_FALSE(fs::exists(path));
            EXPECT_EQ(history_find_entry(path.c_str()), nullptr);
            continue;
        }
        EXPECT_EQ(slurp(path), c.expected);
        e = history_find_entry(path.c_str());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->hold_count, c.shown_after);
        if (!c.remove) {
            EXPECT_EQ(e->holds[c.shown], atoi(c.value));
        }
    }
}

TEST_F(HistoryTablesTest, TimeChangedByRenameRefusedWhenTaken) {
    const std::string path = put("2026/12/15/table-071530", CO2);
    const std::string other = put("2026/12/15/table-100030", MAX);
    put("2026/12/15/velu-083030", "45\n"); // a session's time is no table's
    struct Case {
        const char *text;
        const char *refusal; // null: done
        const char *name;    // the table's name afterwards
    };
    const Case cases[] = {
        {"10:00", "refused_time_taken", "table-071530"},
        {"08:30", nullptr, "table-083030"},
        {"0645", nullptr, "table-064530"},
    };
    std::string at = path;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        history_refresh();
        const HistoryEntry *e = history_find_entry(at.c_str());
        ASSERT_NE(e, nullptr);
        history_open_time_edit(app_, e);
        ASSERT_EQ(app_->history.edit_active, 1);
        snprintf(app_->history.edit_text, sizeof app_->history.edit_text, "%s", c.text);
        EXPECT_EQ(history_commit_edit(app_, e), c.refusal ? 0 : 1);
        if (c.refusal) {
            ASSERT_NE(app_->history.refusal, nullptr);
            EXPECT_STREQ(app_->history.refusal, c.refusal);
            history_close_edit(app_);
        }
        const std::string now = (fs::path(root_) / "2026/12/15" / c.name).string();
        if (now != at) {
            EXPECT_FALSE(fs::exists(at));
        }
        at = now;
        EXPECT_EQ(slurp(at), CO2);
        history_refresh();
        e = history_find_entry(at.c_str());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->table_kind, TABLE_CO2);
    }
    EXPECT_EQ(slurp(other), MAX);
    EXPECT_EQ(history_entries().size(), 3u);
}
