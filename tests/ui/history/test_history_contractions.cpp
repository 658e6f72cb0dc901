// First contractions in the day editor: shown on their rounds' rows, kept
// through an edited hold and a new time, taken along by a deleted hold or
// session; and the Progress view's line of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/history_screen.h"
#include "history/progress_view.h"
#include "kovra.h"
#include "ui/history/history_driver.h"

namespace {

using hd::hs;
using hd::row_y;

class HistoryMarks : public AppTest {
  protected:
    void TearDown() override {
        history_set_clock_for_test(nullptr);
        history_invalidate();
        AppTest::TearDown();
    }
};

std::string marks_path(const std::string &session) {
    char out[512];
    data_contraction_path(session.c_str(), out, sizeof out);
    return out;
}

void write_marks(const std::string &session, const std::string &text) {
    FILE *f = std::fopen(marks_path(session).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

// Pixels unlike the row's fill between the round's label and its buttons,
// where the mark is drawn.
int mark_pixels(int row) {
    const ui::Pixels px = ui::read_rect(150, row_y(row) - 8, 90, 16);
    const Color fill = kovra_darken(app_colors.background, 4);
    int n = 0;
    for (int y = 0; y < px.h; y++)
        for (int x = 0; x < px.w; x++)
            if (!ui::same_color(px.at(x, y), fill, 24)) n++;
    return n;
}

TEST_F(HistoryMarks, DayEditorShowsKeepsAndDropsMarksWithTheirHolds) {
    hd::Tree t = hd::write_tree();
    write_marks(t.evening, "60 25\n70 -\n80 41\n");
    hd::open_history();
    ui::click(hd::DAY_EDIT_X, row_y(2));
    ASSERT_EQ(hs().level, HISTORY_LEVEL_EDIT);
    ui::mouse_move(5, 5);
    ui::run_frames(2);
    ui::save_screenshot("history_editor_contractions");
    // Rows: 1 the evening, 2..4 its rounds (60, 70, 80), 5 the morning, 6..7 its rounds.
    EXPECT_GT(mark_pixels(2), 10);
    EXPECT_EQ(mark_pixels(3), 0);
    EXPECT_GT(mark_pixels(4), 10);
    EXPECT_EQ(mark_pixels(6), 0);

    // The third round's hold corrected from 80 to 85: its mark stays.
    ui::click(hd::EDIT_X, row_y(4));
    ASSERT_STREQ(hs().edit_text, "80");
    ui::key_tap(plat::KEY_BACKSPACE);
    ui::key_tap(plat::KEY_BACKSPACE);
    ui::type_text("85");
    ui::run_frames(1);
    ui::key_tap(plat::KEY_ENTER);
    ASSERT_EQ(hs().edit_active, 0);
    EXPECT_EQ(hd::holds_of(t.evening), (std::vector<int>{60, 70, 85}));
    EXPECT_EQ(ui::read_file(marks_path(t.evening)), "60 25\n70 -\n85 41\n");

    // Corrected below its mark: that mark goes, the others stay.
    ui::click(hd::EDIT_X, row_y(2));
    ui::key_tap(plat::KEY_BACKSPACE);
    ui::key_tap(plat::KEY_BACKSPACE);
    ui::type_text("20");
    ui::run_frames(1);
    ui::key_tap(plat::KEY_ENTER);
    EXPECT_EQ(ui::read_file(marks_path(t.evening)), "20 -\n70 -\n85 41\n");

    // The first round deleted: the rest keep theirs, one line each.
    ui::click(hd::TRASH_X, row_y(2));
    ui::click(sd::DIALOG2_RIGHT_X, sd::DIALOG_Y);
    EXPECT_EQ(hd::holds_of(t.evening), (std::vector<int>{70, 85}));
    EXPECT_EQ(ui::read_file(marks_path(t.evening)), "70 -\n85 41\n");
    ui::run_frames(2);
    EXPECT_EQ(mark_pixels(2), 0);
    EXPECT_GT(mark_pixels(3), 10);

    // The round that carried the last mark deleted: the file goes.
    ui::click(hd::TRASH_X, row_y(3));
    ui::click(sd::DIALOG2_RIGHT_X, sd::DIALOG_Y);
    EXPECT_EQ(hd::holds_of(t.evening), (std::vector<int>{70}));
    EXPECT_FALSE(hd::exists(marks_path(t.evening)));

    // A new time moves the marks along; deleting the session deletes them.
    // Marks written from outside (a sync tool) show on their own: a change
    // to them is a change to their session.
    write_marks(t.morning, "40 12\n50 -\n");
    for (int i = 0; i < 180 && mark_pixels(4) == 0; i++) ui::run_frames(1);
    EXPECT_GT(mark_pixels(4), 10);
    ui::click(hd::EDIT_X, row_y(3)); // the morning's time (rows: 1 evening, 2 its round, 3 morning)
    ASSERT_EQ(hs().edit_kind, HISTORY_EDIT_TIME);
    ASSERT_STREQ(hs().edit_text, "07:15");
    ui::key_tap(plat::KEY_HOME);
    ui::type_text("0805");
    ui::run_frames(1);
    ui::key_tap(plat::KEY_ENTER);
    const std::string moved = hd::session_path(2026, 6, 15, 8, 5, 30);
    ASSERT_TRUE(hd::exists(moved));
    EXPECT_FALSE(hd::exists(marks_path(t.morning)));
    EXPECT_EQ(ui::read_file(marks_path(moved)), "40 12\n50 -\n");
    ui::run_frames(2);
    EXPECT_GT(mark_pixels(4), 10);
    ui::click(hd::TRASH_X, row_y(3));
    ASSERT_EQ(hs().delete_kind, HISTORY_DELETE_SESSION);
    ui::click(sd::DIALOG2_RIGHT_X, sd::DIALOG_Y);
    EXPECT_FALSE(hd::exists(moved));
    EXPECT_FALSE(hd::exists(marks_path(moved)));
}

// The Progress view draws the days' first contractions as a line of their
// own, at the height of their average, where a day has any.
TEST_F(HistoryMarks, ProgressDrawsTheFirstContractionsLine) {
    const std::string a = hd::write_session(2026, 6, 14, 7, 0, 0, {90, 100});
    write_marks(a, "90 40\n100 50\n");
    hd::write_session(2026, 6, 13, 7, 0, 0, {80});
    const std::string c = hd::write_session(2026, 6, 15, 7, 0, 0, {120});
    write_marks(c, "120 60\n");
    hd::open_history();
    ui::app()->history.view = HISTORY_VIEW_PROGRESS;
    ui::mouse_move(5, 5);
    ui::run_frames(2);
    ui::save_screenshot("progress_contractions");
    const ProgressStats &st = progress_view_stats();
    const std::vector<ProgressPoint> &days = st.points[PROGRESS_SPAN_30_DAYS];
    ASSERT_EQ(days.size(), 30u);
    EXPECT_EQ(days[29].contraction, 60);
    EXPECT_EQ(days[28].contraction, 45);
    EXPECT_EQ(days[27].contraction, -1);
    int x = 0, y = 0, best_y = 0;
    ASSERT_TRUE(progress_view_contraction_at(29, &x, &y));
    ASSERT_TRUE(progress_view_point_at(29, nullptr, &best_y, nullptr));
    EXPECT_GT(y, best_y) << "a contraction comes before the hold's end: lower on the chart";
    EXPECT_FALSE(progress_view_contraction_at(27, nullptr, nullptr));
    const Color line = progress_contraction_color();
    bool seen = false;
    const ui::Pixels px = ui::read_rect(x - 3, y - 3, 7, 7);
    for (int j = 0; j < px.h && !seen; j++)
        for (int i = 0; i < px.w && !seen; i++) seen = ui::same_color(px.at(i, j), line, 12);
    EXPECT_TRUE(seen) << "the point is drawn in the line's colour";
}

} // namespace
