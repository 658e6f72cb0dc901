// A copy a sync tool left of a breath-hold table, met where the user meets
// it: listed in the day editor beside its table, marked as a copy, and
// settled by its own buttons as a session's copy is.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "history/history_screen.h"
#include "ui/history/history_driver.h"

namespace {

using hd::hs;
using hd::row_y;

class HistoryCopiesUi : public AppTest {
  protected:
    void TearDown() override {
        history_set_clock_for_test(nullptr);
        history_invalidate();
        AppTest::TearDown();
    }
};

std::string slurp(const std::string &path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

const char *const TABLE = "kind co2\nbest 90\nfinished 1\nstep 120 120 45 45 full 30\nstep 105 105 45 38 stopped -\n";
const char *const OTHER = "kind co2\nbest 95\nfinished 0\nstep 120 120 45 40 stopped -\n";

} // namespace

TEST_F(HistoryCopiesUi, ATablesCopyIsListedInTheDayEditorAndKeptByItsButton) {
    const std::string day = hd::day_dir(2026, 6, 15);
    ensure_dir(day.c_str());
    std::ofstream(day + "/table-073000") << TABLE;
    const std::string copy = day + "/table-073000.sync-conflict-20260615-073001-ABCDEFG";
    std::ofstream(copy) << OTHER;
    hd::open_history();
    ui::click(hd::DAY_EDIT_X, row_y(2));
    ASSERT_EQ(hs().level, HISTORY_LEVEL_EDIT);
    ASSERT_EQ(hs().selected_day, 15);
    ui::mouse_move(5, 5);
    ui::run_frames(1);
    ui::save_screenshot("history_table_copy");
    // The copy comes first (its name sorts after its table's at the same
    // time): its header, its one hold, then its choices, "Keep this one" first.
    const HistoryEntry *e = history_find_entry(copy.c_str());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->conflict, 1);
    EXPECT_NE(e->table_kind, 0);
    ui::click(40, row_y(3));
    EXPECT_FALSE(hd::exists(copy));
    EXPECT_EQ(slurp(day + "/table-073000"), OTHER);
    ui::run_frames(2);
    for (const HistoryEntry &x : history_entries()) EXPECT_EQ(x.conflict, 0) << x.path;
}
