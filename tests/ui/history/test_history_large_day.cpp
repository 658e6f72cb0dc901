// A day of two thousand sessions in the tree: every frame draws about a
// screenful of texts, whether the day has just been opened by a click, is
// scrolled, or is left for its editor; and at the end of the list the day's
// last (oldest) session is where it belongs and answers a click.
#include <gtest/gtest.h>

#include "kovra.h"
#include "ui/history/history_driver.h"

namespace {

using hd::hs;
using hd::row_y;

constexpr int kSessions = 2000;
// Texts a frame of the history draws with a screenful of rows, the header and
// the scroll bar, with room to spare; the whole day would be thousands.
constexpr long long kScreenful = 60;

class HistoryLargeDay : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        // Newest first: the session of i is listed at place kSessions - 1 - i.
        for (int i = 0; i < kSessions; i++)
            hd::write_session(2026, 6, 15, i / 3600, i / 60 % 60, i % 60, {30 + i % 50, 40});
        hd::open_history();
        ASSERT_EQ(history_entries().size(), (size_t)kSessions);
        ASSERT_EQ(hs().level, HISTORY_LEVEL_MONTH);
    }
    void TearDown() override {
        history_set_clock_for_test(nullptr);
        history_invalidate();
        AppTest::TearDown();
    }
};

// Texts drawn by the next n frames.
long long texts_in_frames(int n) {
    const long long before = plat::get_drawn_text_count();
    ui::run_frames(n);
    return plat::get_drawn_text_count() - before;
}

// Texts drawn by a click's two frames (press, then release, when it acts).
long long texts_in_click(int x, int y) {
    const long long before = plat::get_drawn_text_count();
    ui::click(x, y);
    return plat::get_drawn_text_count() - before;
}

Color pixel(int x, int y) { return ui::read_rect(x, y, 1, 1).at(0, 0); }

TEST_F(HistoryLargeDay, OpenDayDrawsTheRowsInViewAndEndsWithItsOldestSession) {
    // Rows: 2026, June, Day 15, then the day's sessions.
    EXPECT_LT(texts_in_click(hd::ROW_X, row_y(2)), 2 * kScreenful);
    ASSERT_EQ(hs().level, HISTORY_LEVEL_DAY);
    ui::mouse_move(-100, -100);
    EXPECT_LT(texts_in_frames(1), kScreenful);

    // To the end: the view is 500 high under the 60 of the header, down to
    // the window's foot, the list 3 + kSessions rows with 12 of margin above
    // and below.
    const int view_h = 560 - 60;
    const int content_h = 12 + (3 + kSessions) * 32 + 12;
    hs().scroll_offset = content_h;
    ui::run_frames(1);
    ASSERT_EQ(hs().scroll_offset, content_h - view_h);
    EXPECT_LT(texts_in_frames(1), kScreenful);

    // The last row sits 12 above the view's foot (560) and holds 00:00:00.
    const int last_y = 560 - 12 - 16;
    ui::click(hd::ROW_X, last_y);
    EXPECT_STREQ(hs().selected_session, "velu-000000");
    // Its two rounds open below it; at the end again they close the list, and
    // the session's row above them is the selected one, the row over it not.
    hs().scroll_offset = content_h + 64;
    ui::mouse_move(-100, -100);
    EXPECT_LT(texts_in_frames(1), kScreenful);
    ASSERT_EQ(hs().scroll_offset, content_h + 64 - view_h);
    const KovraColors &c = app_colors;
    EXPECT_TRUE(ui::same_color(pixel(250, last_y - 64 + 10), c.button));
    EXPECT_TRUE(ui::same_color(pixel(250, last_y - 96 + 10), kovra_darken(c.background, 6)));
    EXPECT_TRUE(ui::same_color(pixel(250, last_y + 10), kovra_darken(c.background, 6)));
    ui::save_screenshot("history_large_day_end");
}

TEST_F(HistoryLargeDay, OpeningTheDayEditorDrawsAScreenful) {
    EXPECT_LT(texts_in_click(hd::DAY_EDIT_X, row_y(2)), 2 * kScreenful);
    ASSERT_EQ(hs().level, HISTORY_LEVEL_EDIT);
    EXPECT_LT(texts_in_frames(1), kScreenful);
}

} // namespace
