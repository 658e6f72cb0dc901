// Breath-hold table files in the history: listed beside the sessions in time
// order and marked with their kind, both by a fresh scan and by the kept
// list; never counted in the breathing figures, counted alone in the
// tables' own; deleted whole, never edited.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
    put("2026/12/01/table-1000001", CO2);       // no table name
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
    EXPECT_EQ(stats.figures.best, 130);
    ASSERT_EQ(stats.days.size(), 2u);
    EXPECT_EQ(stats.days[0].best, 45); // the CO2 table's longest hold
    EXPECT_EQ(stats.days[0].holds, 1);
}

TEST_F(HistoryTablesTest, DeletedWholeNeverEdited) {
    const std::string path = put("2026/12/15/table-071530", CO2);
    history_refresh();
    const HistoryEntry *e = history_find_entry(path.c_str());
    ASSERT_NE(e, nullptr);
    history_open_time_edit(app_, e);
    EXPECT_EQ(app_->history.edit_active, 0);
    history_open_round_edit(app_, e, 0);
    EXPECT_EQ(app_->history.edit_active, 0);
    history_request_delete(app_, e, HISTORY_DELETE_ROUND, 0);
    EXPECT_EQ(app_->history.delete_kind, HISTORY_DELETE_NONE);
    history_request_delete(app_, e, HISTORY_DELETE_SESSION, -1);
    EXPECT_EQ(history_confirm_delete(app_), 1);
    EXPECT_FALSE(fs::exists(path));
    history_refresh();
    EXPECT_TRUE(history_entries().empty());
}
