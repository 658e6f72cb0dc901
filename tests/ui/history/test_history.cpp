// The history screen and its day editor driven like a user: the tree opened on
// three months of sessions, clicks on every kind of row, editing a time and a
// hold by keyboard and by the on-screen keypad, both ends of the delete
// dialog, the tree's recovery, scrolling, and rows outside the list.
#include <gtest/gtest.h>

#include <cstring>

#include "history/history_screen.h"
#include "history/history_screen_internal.h"
#include "kovra.h"
#include "ui/history/history_driver.h"

namespace {

using hd::hs;
using hd::row_y;

class HistoryUi : public AppTest {
  protected:
    void TearDown() override {
        history_set_clock_for_test(nullptr);
        history_invalidate();
        AppTest::TearDown();
    }
};

Color pixel(int x, int y) { return ui::read_rect(x, y, 1, 1).at(0, 0); }

TEST_F(HistoryUi, EmptyHistoryShowsItsTextAndDoesNotScroll) {
    hd::open_history();
    ASSERT_EQ(sd::session().screen, SCREEN_HISTORY);
    EXPECT_EQ(hs().level, HISTORY_LEVEL_NONE);
    EXPECT_EQ(hs().selected_year, 2026);
    ui::wheel(-3);
    ui::run_frames(1);
    EXPECT_EQ(hs().scroll_offset, 0);
    // No rows: the list's first row place shows the plain background.
    EXPECT_TRUE(ui::same_color(pixel(20, row_y(1)), app_colors.background));
    ui::save_screenshot("history_empty_320x560");
}

TEST_F(HistoryUi, OpensOnTodaysMonthAndEveryKindOfRowResponds) {
    hd::Tree t = hd::write_tree();
    hd::open_history();
    ASSERT_EQ(sd::session().screen, SCREEN_HISTORY);
    EXPECT_EQ(hs().level, HISTORY_LEVEL_MONTH);
    EXPECT_EQ(hs().selected_year, 2026);
    EXPECT_EQ(hs().selected_month, 6);
    EXPECT_EQ(hs().selected_day, 15);
    EXPECT_STREQ(hs().selected_session, "");

    // 2026 and June are highlighted, the two June days are not; May, April
    // and 2025 follow. The mouse rests away from the list.
    ui::mouse_move(5, 5);
    ui::run_frames(1);
    const KovraColors &c = app_colors;
    Color plain = kovra_darken(c.background, 6);
    struct RowLook {
        int row;
        Color fill;
    } looks[] = {{0, c.button}, {1, c.button}, {2, plain}, {3, plain}, {4, plain}, {5, plain}, {6, plain}};
    for (const RowLook &l : looks) {
        SCOPED_TRACE(l.row);
        EXPECT_TRUE(ui::same_color(pixel(200, row_y(l.row)), l.fill));
    }
    EXPECT_TRUE(ui::same_color(pixel(200, row_y(7)), c.background)) << "seven rows only";

    // A day row opens the day: the evening session is listed first.
    ui::click(hd::ROW_X, row_y(2));
    EXPECT_EQ(hs().level, HISTORY_LEVEL_DAY);
    EXPECT_EQ(hs().selected_day, 15);
    // A session row opens its rounds under it, in the same frame.
    ui::click(hd::ROW_X, row_y(3));
    EXPECT_STREQ(hs().selected_session, "velu-214010");
    EXPECT_EQ(hs().level, HISTORY_LEVEL_DAY);
    // Round rows (4..6) show the hover look and the hand but do not react;
    // the morning session follows them.
    ui::mouse_move(200, row_y(5));
    ui::run_frames(1);
    EXPECT_EQ(ui::app()->hand_cursor, 1);
    EXPECT_TRUE(ui::same_color(pixel(200, row_y(5) - 8), kovra_darken(c.button_hover, 6)));
    ui::click(hd::ROW_X, row_y(5));
    EXPECT_STREQ(hs().selected_session, "velu-214010");
    EXPECT_EQ(hs().level, HISTORY_LEVEL_DAY);
    ui::click(hd::ROW_X, row_y(7));
    EXPECT_STREQ(hs().selected_session, "velu-071530");
    // Only the open session shows its rounds: 21:40, 07:15, its two rounds,
    // then day 02 at row 7, which opens instead.
    ui::click(hd::ROW_X, row_y(7));
    EXPECT_EQ(hs().selected_day, 2);
    EXPECT_STREQ(hs().selected_session, "");
    // May: its row sits under June's two days and day 02's session.
    ui::click(hd::ROW_X, row_y(5));
    EXPECT_EQ(hs().level, HISTORY_LEVEL_MONTH);
    EXPECT_EQ(hs().selected_month, 5);
    EXPECT_EQ(hs().selected_day, 0);
    // The open year again: only the month rows stay under it.
    ui::click(hd::ROW_X, row_y(0));
    EXPECT_EQ(hs().level, HISTORY_LEVEL_YEAR);
    EXPECT_EQ(hs().selected_month, 0);
    // 2025 lies under 2026's three months.
    ui::click(hd::ROW_X, row_y(4));
    EXPECT_EQ(hs().level, HISTORY_LEVEL_YEAR);
    EXPECT_EQ(hs().selected_year, 2025);
    (void)t;
}

// Month rows carry the month's name in the chosen language; a stray folder's
// month outside the calendar still shows its number.
TEST_F(HistoryUi, MonthRowsAreNamed) {
    struct Case {
        const char *language;
        int month;
        const char *label;
    } cases[] = {
        {"en", 12, "December"}, {"de", 3, "März"}, {"ja", 6, "6月"}, {"fr", 8, "Août"}, {"de", 13, "Monat 13"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        sd::Config cfg;
        cfg.language = c.language;
        hd::open_history(cfg);
        char label[64];
        history_month_name(c.month, label, sizeof label);
        EXPECT_STREQ(label, c.label);
    }
}

TEST_F(HistoryUi, DayEditorListsOneRowPerSessionAndRound) {
    hd::write_tree();
    hd::open_history();
    ui::click(hd::DAY_EDIT_X, row_y(2));
    ASSERT_EQ(hs().level, HISTORY_LEVEL_EDIT);
    ASSERT_EQ(hs().selected_day, 15);
    ui::mouse_move(5, 5);
    ui::run_frames(1);
    ui::save_screenshot("history_editor_rows");
    // Header, 21:40 with three rounds, 07:15 with two: 1 + 4 + 3 = 8 rows.
    const KovraColors &c = app_colors;
    Color session_fill = kovra_darken(c.background, 6), round_fill = kovra_darken(c.background, 4);
    Color expect[9] = {c.background, session_fill, round_fill, round_fill,  round_fill,
                       session_fill, round_fill,   round_fill, c.background};
    for (int r = 0; r < 9; r++) {
        SCOPED_TRACE(r);
        EXPECT_TRUE(ui::same_color(pixel(120, row_y(r) + 10), expect[r]));
    }
    // Row 1 is the evening session: its pencil opens its time.
    ui::click(hd::EDIT_X, row_y(1));
    EXPECT_EQ(hs().edit_active, 1);
    EXPECT_EQ(hs().edit_kind, HISTORY_EDIT_TIME);
    EXPECT_STREQ(hs().edit_text, "21:40");
    EXPECT_EQ(hs().edit_cursor, 5);
    // Enter at once writes the same name again and closes the edit.
    ui::key_tap(plat::KEY_ENTER);
    EXPECT_EQ(hs().edit_active, 0);
    EXPECT_TRUE(hd::exists(hd::session_path(2026, 6, 15, 21, 40, 10)));
    // The return button goes back to the open day.
    ui::click(24, row_y(0));
    EXPECT_EQ(hs().level, HISTORY_LEVEL_DAY);
}

TEST_F(HistoryUi, TimeAndHoldAreCorrectedFromTheKeyboard) {
    hd::Tree t = hd::write_tree();
    hd::open_history();
    ui::click(hd::DAY_EDIT_X, row_y(2));
    ASSERT_EQ(hs().level, HISTORY_LEVEL_EDIT);

    // The morning session (row 5): Home, then 0800 overtypes 07:15.
    ui::click(hd::EDIT_X, row_y(5));
    ASSERT_STREQ(hs().edit_text, "07:15");
    ui::key_tap(plat::KEY_HOME);
    ui::type_text("08a00"); // the letter is dropped
    ui::run_frames(1);
    EXPECT_STREQ(hs().edit_text, "08:00");
    // Backspace edits the text instead of leaving the screen.
    ui::key_tap(plat::KEY_BACKSPACE);
    EXPECT_EQ(sd::session().screen, SCREEN_HISTORY);
    EXPECT_STREQ(hs().edit_text, "08:0");
    ui::type_text("5");
    ui::run_frames(1);
    ui::key_tap(plat::KEY_ENTER);
    EXPECT_EQ(hs().edit_active, 0);
    EXPECT_FALSE(hd::exists(t.morning));
    std::string moved = hd::session_path(2026, 6, 15, 8, 5, 30);
    EXPECT_TRUE(hd::exists(moved));
    EXPECT_EQ(hd::holds_of(moved), (std::vector<int>{40, 50}));

    // The evening's second round (row 3): 70 becomes 85.
    ui::click(hd::EDIT_X, row_y(3));
    ASSERT_EQ(hs().edit_kind, HISTORY_EDIT_ROUND);
    ASSERT_EQ(hs().edit_round, 1);
    ASSERT_STREQ(hs().edit_text, "70");
    ui::key_tap(plat::KEY_BACKSPACE);
    ui::key_tap(plat::KEY_BACKSPACE);
    ui::type_text(":85"); // no colon in a hold
    ui::run_frames(1);
    EXPECT_STREQ(hs().edit_text, "85");
    // The save button writes it.
    ui::click(hd::EDIT_X, row_y(3));
    EXPECT_EQ(hs().edit_active, 0);
    EXPECT_EQ(hd::holds_of(t.evening), (std::vector<int>{60, 85, 80}));
}

TEST_F(HistoryUi, RefusedTimeKeepsTheEditOpen) {
    hd::write_tree();
    std::string other = hd::write_session(2026, 6, 15, 8, 0, 30, {33});
    hd::open_history();
    ui::click(hd::DAY_EDIT_X, row_y(2));
    // Rows: 21:40 (+3), 08:00 (+1), 07:15 at row 7.
    ui::click(hd::EDIT_X, row_y(7));
    ASSERT_STREQ(hs().edit_text, "07:15");
    for (int i = 0; i < 5; i++) ui::key_tap(plat::KEY_BACKSPACE);
    ui::type_text("0800");
    ui::run_frames(1);
    ui::key_tap(plat::KEY_ENTER);
    // 08:00:30 is taken: nothing moved, the field still holds the text.
    EXPECT_EQ(hs().edit_active, 1);
    EXPECT_STREQ(hs().edit_text, "0800");
    EXPECT_TRUE(hd::exists(hd::session_path(2026, 6, 15, 7, 15, 30)));
    EXPECT_EQ(hd::holds_of(other), std::vector<int>{33});
}

TEST_F(HistoryUi, KeypadWritesFortyFive) {
    hd::Tree t = hd::write_tree();
    hd::open_history();
    ui::app()->on_screen_keyboard = 1;
    ui::click(hd::DAY_EDIT_X, row_y(2));
    // The morning's first round (row 6, value 40).
    ui::click(hd::EDIT_X, row_y(6));
    ASSERT_EQ(hs().edit_kind, HISTORY_EDIT_ROUND);
    ASSERT_STREQ(hs().edit_text, "40");
    ui::run_frames(1);
    // The keypad took the bottom of the window (from 330); the edited row
    // lies above it.
    EXPECT_LE(row_y(6) + 16 - hs().scroll_offset, 330);
    ui::mouse_move(5, 5);
    ui::run_frames(1);
    ui::save_screenshot("history_keypad_open");
    ui::click(hd::key_x(hd::KEY_DEL), hd::key_y(hd::KEY_DEL));
    ui::click(hd::key_x(hd::KEY_DEL), hd::key_y(hd::KEY_DEL));
    EXPECT_STREQ(hs().edit_text, "");
    ui::click(hd::key_x(3), hd::key_y(3)); // "4"
    ui::click(hd::key_x(4), hd::key_y(4)); // "5"
    EXPECT_STREQ(hs().edit_text, "45");
    ui::click(hd::key_x(hd::KEY_OK), hd::key_y(hd::KEY_OK));
    EXPECT_EQ(hs().edit_active, 0);
    EXPECT_EQ(hs().scroll_offset, 0);
    EXPECT_EQ(hd::holds_of(t.morning), (std::vector<int>{45, 50}));
}

TEST_F(HistoryUi, KeypadEditsATime) {
    hd::Tree t = hd::write_tree();
    hd::open_history();
    ui::app()->on_screen_keyboard = 1;
    ui::click(hd::DAY_EDIT_X, row_y(2));
    ui::click(hd::EDIT_X, row_y(1)); // 21:40
    ASSERT_STREQ(hs().edit_text, "21:40");
    ui::run_frames(1);
    // DEL three times leaves "21"; 3, 0 and OK give 21:30.
    for (int i = 0; i < 3; i++) ui::click(hd::key_x(hd::KEY_DEL), hd::key_y(hd::KEY_DEL));
    EXPECT_STREQ(hs().edit_text, "21");
    ui::click(hd::key_x(2), hd::key_y(2));   // "3"
    ui::click(hd::key_x(10), hd::key_y(10)); // "0"
    EXPECT_STREQ(hs().edit_text, "2130");
    ui::click(hd::key_x(hd::KEY_OK), hd::key_y(hd::KEY_OK));
    EXPECT_EQ(hs().edit_active, 0);
    EXPECT_FALSE(hd::exists(t.evening));
    EXPECT_TRUE(hd::exists(hd::session_path(2026, 6, 15, 21, 30, 10)));
}

TEST_F(HistoryUi, DeleteDialogCancelsOrDeletes) {
    hd::Tree t = hd::write_tree();
    hd::open_history();
    ui::click(hd::DAY_EDIT_X, row_y(2));
    // The evening's second round.
    ui::click(hd::TRASH_X, row_y(3));
    ASSERT_EQ(ui::app()->dialog_open, 1);
    ASSERT_EQ(ui::app()->dialog_kind, DIALOG_HISTORY_DELETE);
    EXPECT_EQ(hs().delete_kind, HISTORY_DELETE_ROUND);
    EXPECT_EQ(hs().delete_round, 1);
    ui::click(sd::DIALOG2_LEFT_X, sd::DIALOG_Y); // Cancel
    EXPECT_EQ(ui::app()->dialog_open, 0);
    EXPECT_EQ(hs().delete_kind, HISTORY_DELETE_NONE);
    EXPECT_EQ(hd::holds_of(t.evening), (std::vector<int>{60, 70, 80}));

    ui::click(hd::TRASH_X, row_y(3));
    ASSERT_EQ(ui::app()->dialog_open, 1);
    ui::click(sd::DIALOG2_RIGHT_X, sd::DIALOG_Y); // Delete
    EXPECT_EQ(ui::app()->dialog_open, 0);
    EXPECT_EQ(hd::holds_of(t.evening), (std::vector<int>{60, 80}));
    EXPECT_EQ(hs().level, HISTORY_LEVEL_EDIT);

    // A whole session: the morning one (row 4 now that the evening has two rounds).
    ui::click(hd::TRASH_X, row_y(4));
    ASSERT_EQ(hs().delete_kind, HISTORY_DELETE_SESSION);
    ui::click(sd::DIALOG2_RIGHT_X, sd::DIALOG_Y);
    EXPECT_FALSE(hd::exists(t.morning));
    EXPECT_EQ(hs().level, HISTORY_LEVEL_EDIT);
}

TEST_F(HistoryUi, NothingUnderTheDialogReacts) {
    hd::Tree t = hd::write_tree();
    hd::open_history();
    ui::click(hd::DAY_EDIT_X, row_y(2));
    ui::click(hd::TRASH_X, row_y(3));
    ASSERT_EQ(ui::app()->dialog_open, 1);
    // The right end of the Delete button lies over the pencil of the
    // morning's second round (row 7, pencil 252..276 by 300..324).
    ui::click(260, 318);
    EXPECT_EQ(hs().edit_active, 0) << "the pencil under the dialog opened an edit";
    EXPECT_EQ(hd::holds_of(t.evening), (std::vector<int>{60, 80}));
}

TEST_F(HistoryUi, TreeRecoversWhenTheLastSessionOfADayGoes) {
    hd::Tree t = hd::write_tree();
    hd::open_history();
    // Day 02 (row 3): one session of one round.
    ui::click(hd::DAY_EDIT_X, row_y(3));
    ASSERT_EQ(hs().level, HISTORY_LEVEL_EDIT);
    ASSERT_EQ(hs().selected_day, 2);
    ui::click(hd::TRASH_X, row_y(2)); // its only round
    ASSERT_EQ(hs().delete_kind, HISTORY_DELETE_ROUND);
    ui::click(sd::DIALOG2_RIGHT_X, sd::DIALOG_Y);
    EXPECT_FALSE(hd::exists(t.june2));
    ui::run_frames(1);
    // Back to today's month, its days closed.
    EXPECT_EQ(hs().level, HISTORY_LEVEL_MONTH);
    EXPECT_EQ(hs().selected_month, 6);
    EXPECT_EQ(hs().selected_day, 15);

    // Deleting every session of today's June leaves May, the newest month.
    ui::click(hd::DAY_EDIT_X, row_y(2));
    ASSERT_EQ(hs().level, HISTORY_LEVEL_EDIT);
    for (int i = 0; i < 2; i++) {
        ui::click(hd::TRASH_X, row_y(1));
        ASSERT_EQ(hs().delete_kind, HISTORY_DELETE_SESSION);
        ui::click(sd::DIALOG2_RIGHT_X, sd::DIALOG_Y);
    }
    ui::run_frames(1);
    EXPECT_EQ(hs().level, HISTORY_LEVEL_MONTH);
    EXPECT_EQ(hs().selected_year, 2026);
    EXPECT_EQ(hs().selected_month, 5);
    EXPECT_EQ(hs().selected_day, 20);
}

// A day of 30 sessions: enough rows to scroll.
void write_long_day() {
    for (int i = 0; i < 30; i++) hd::write_session(2026, 6, 15, 6 + i / 6, (i % 6) * 10, 0, {40 + i});
}

TEST_F(HistoryUi, WheelScrollsTwentyFourPixelsPerNotchAtAnyScale) {
    write_long_day();
    hd::open_history();
    ui::click(hd::ROW_X, row_y(2));
    ASSERT_EQ(hs().level, HISTORY_LEVEL_DAY);
    ui::mouse_move(150, 300);
    ui::wheel(-1);
    ui::run_frames(1);
    EXPECT_EQ(hs().scroll_offset, 24);
    ui::wheel(-2);
    ui::run_frames(1);
    EXPECT_EQ(hs().scroll_offset, 72);
    ui::wheel(-100);
    ui::run_frames(1);
    // 3 + 30 rows down to the window's foot: 12 + 33 * 32 + 12 - (560 - 60) = 580.
    EXPECT_EQ(hs().scroll_offset, 580);
    ui::save_screenshot("history_scrolled_bottom");
    ui::wheel(100);
    ui::run_frames(1);
    EXPECT_EQ(hs().scroll_offset, 0);

    // Twice the scale, still 24 window pixels a notch.
    ui::resize(640, 1120);
    ui::run_frames(2);
    ui::wheel(-1);
    ui::run_frames(1);
    EXPECT_EQ(hs().scroll_offset, 24);
}

TEST_F(HistoryUi, ScrollRangeFollowsTheOpenBranchOfALargerTree) {
    // Three years, two months each, four days each, three sessions a day.
    for (int y = 2024; y <= 2026; y++)
        for (int m : {3, 7})
            for (int d : {5, 10, 20, 25})
                for (int hh : {7, 12, 19}) hd::write_session(y, m, d, hh, 0, 0, {30, 40 + hh});
    hd::open_history();
    // No session today: the newest month (July 2026) opens; nothing scrolls.
    EXPECT_EQ(hs().selected_month, 7);
    struct Case {
        const char *what;
        int level, year, month, day;
        const char *session;
        int max_scroll; // 12 + rows * 32 + 12 - 500, at least 0
    } cases[] = {
        {"a middle year's month: 3 + 2 + 4 rows", HISTORY_LEVEL_MONTH, 2025, 3, 0, "", 0},
        {"its day with an open session: 3 + 2 + 4 + 3 + 2", HISTORY_LEVEL_DAY, 2025, 3, 20, "velu-120000", 0},
        {"the oldest year's last day, nothing open: 3 + 2 + 4 + 3", HISTORY_LEVEL_DAY, 2024, 7, 25, "", 0},
        {"the day editor: 1 + 3 * 3", HISTORY_LEVEL_EDIT, 2024, 7, 25, "", 0},
        {"only years and one year's months: 3 + 2", HISTORY_LEVEL_YEAR, 2024, 0, 0, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        hs().level = c.level;
        hs().selected_year = c.year;
        hs().selected_month = c.month;
        hs().selected_day = c.day;
        snprintf(hs().selected_session, sizeof hs().selected_session, "%s", c.session);
        ui::mouse_move(150, 300);
        ui::wheel(-100);
        ui::run_frames(1);
        EXPECT_EQ(hs().scroll_offset, c.max_scroll);
        EXPECT_EQ(hs().level, c.level) << "the selection check reset a valid selection";
        ui::wheel(100);
        ui::run_frames(1);
    }
    // Clicking the first session row of the open day
    // (row 6, under 2026, 2025, its months 07 and 03, and days 25 and 20)
    // becomes the open one.
    hs().level = HISTORY_LEVEL_DAY;
    hs().selected_year = 2025;
    hs().selected_month = 3;
    hs().selected_day = 20;
    hs().selected_session[0] = '\0';
    ui::run_frames(1);
    ui::click(hd::ROW_X, row_y(6));
    EXPECT_STREQ(hs().selected_session, "velu-190000");
}

TEST_F(HistoryUi, RowsOutsideTheListDoNotReact) {
    write_long_day();
    hd::open_history();
    ui::click(hd::ROW_X, row_y(2));
    ASSERT_EQ(hs().level, HISTORY_LEVEL_DAY);
    // Scroll by three rows: the year and month rows and day 15 lie under the header.
    ui::mouse_move(150, 300);
    ui::wheel(-4);
    ui::run_frames(1);
    ASSERT_EQ(hs().scroll_offset, 96);
    // Row 1 (the month, whose click would close the day) now spans 8..40;
    // clicked where the header has no control of its own (right of the
    // List/Progress switch, left of the close button).
    ui::click(230, 30);
    EXPECT_EQ(hs().view, HISTORY_VIEW_LIST);
    EXPECT_EQ(hs().level, HISTORY_LEVEL_DAY) << "a row under the header reacted";
    EXPECT_EQ(hs().selected_day, 15);
    // The list reaches the window's foot: no empty band under it, and the
    // row drawn there answers.
    ui::click(hd::ROW_X, 545);
    EXPECT_STRNE(hs().selected_session, "");
    hs().selected_session[0] = '\0';
    // Inside the list a session row still opens.
    ui::click(hd::ROW_X, 300);
    EXPECT_STRNE(hs().selected_session, "");
}

// A day of 400 sessions (1,601 editor rows): only the rows in view are drawn
// and react, deep in the list they lie and answer where they are seen, and an
// open field scrolled far out of view still takes the keys.
TEST_F(HistoryUi, LongDayEditorDrawsAndAnswersTheRowsInView) {
    for (int i = 0; i < 400; i++) hd::write_session(2026, 6, 15, i / 3600, i / 60 % 60, i % 60, {i + 1, 500, 600});
    hd::open_history();
    ui::click(hd::DAY_EDIT_X, row_y(2));
    ASSERT_EQ(hs().level, HISTORY_LEVEL_EDIT);
    // Newest first: session k (i = 399 - k) has its time on row 1 + 4k and
    // its rounds below. Scrolled by 800 rows, row 800 is at the top.
    hs().scroll_offset = 800 * 32;
    ui::mouse_move(5, 5);
    ui::run_frames(1);
    ASSERT_EQ(hs().scroll_offset, 800 * 32);
    ui::save_screenshot("history_editor_long_day");
    const KovraColors &c = app_colors;
    Color session_fill = kovra_darken(c.background, 6), round_fill = kovra_darken(c.background, 4);
    for (int r = 0; r < 13; r++) {
        SCOPED_TRACE(r);
        EXPECT_TRUE(ui::same_color(pixel(120, row_y(r) + 10), (800 + r) % 4 == 1 ? session_fill : round_fill));
    }
    // Row 802 (shown on row 2) is round 1 of session 200 (i = 199). The
    // scroll bar narrows the column by 14, so its pencil sits 14 further left.
    ui::click(hd::EDIT_X - 14, row_y(2));
    ASSERT_EQ(hs().edit_active, 1);
    ASSERT_EQ(hs().edit_kind, HISTORY_EDIT_ROUND);
    ASSERT_EQ(hs().edit_round, 0);
    ASSERT_STREQ(hs().edit_text, "200");
    const std::string path = hd::session_path(2026, 6, 15, 0, 3, 19);
    ASSERT_STREQ(hs().edit_path, path.c_str());

    // Back to the top: the field is far below the view and still types.
    hs().scroll_offset = 0;
    ui::run_frames(1);
    ui::key_tap(plat::KEY_BACKSPACE);
    ui::key_tap(plat::KEY_BACKSPACE);
    ui::key_tap(plat::KEY_BACKSPACE);
    ui::type_text("77");
    ui::run_frames(1);
    EXPECT_STREQ(hs().edit_text, "77");
    ui::key_tap(plat::KEY_ENTER);
    EXPECT_EQ(hs().edit_active, 0);
    EXPECT_EQ(hd::holds_of(path), (std::vector<int>{77, 500, 600}));
}

TEST_F(HistoryUi, CloseButtonLeavesAndDropsTheEdit) {
    hd::Tree t = hd::write_tree();
    hd::open_history();
    ui::click(hd::DAY_EDIT_X, row_y(2));
    ui::click(hd::EDIT_X, row_y(2)); // evening round 1
    ASSERT_EQ(hs().edit_active, 1);
    ui::type_text("9");
    ui::run_frames(1);
    ui::click(292, 28); // the header's close button
    EXPECT_EQ(sd::session().screen, SCREEN_HOME);
    EXPECT_EQ(hs().edit_active, 0);
    EXPECT_EQ(hs().level, HISTORY_LEVEL_EDIT);
    EXPECT_EQ(hd::holds_of(t.evening), (std::vector<int>{60, 70, 80}));
}

TEST_F(HistoryUi, ChangeOutsideTheProgramShowsWithinASecond) {
    hd::write_tree();
    hd::open_history();
    ASSERT_EQ(history_entries().size(), 6u);
    hd::write_session(2026, 6, 15, 22, 0, 0, {99});
    hd::write_session(2027, 1, 1, 9, 0, 0, {10});
    ui::run_frames(61);
    EXPECT_EQ(history_entries().size(), 8u);
    // A save by the program itself shows in the very next frame.
    int holds[2] = {12, 34};
    ASSERT_EQ(data_save_session(holds, 2, nullptr, 0), 1);
    ui::run_frames(1);
    EXPECT_EQ(history_entries().size(), 9u);
}

} // namespace

namespace {

TEST_F(HistoryUi, TinyWindowWithTheKeypadKeepsWorking) {
    hd::Tree t = hd::write_tree();
    hd::open_history();
    ui::app()->on_screen_keyboard = 1;
    ui::click(hd::DAY_EDIT_X, row_y(2));
    ui::click(hd::EDIT_X, row_y(2)); // the evening's first round
    ASSERT_EQ(hs().edit_active, 1);
    // Too low for header, margin and keypad together: no list is left.
    ui::resize(320, 80);
    ui::run_frames(3);
    ui::wheel(-5);
    ui::run_frames(1);
    EXPECT_GE(hs().scroll_offset, 0);
    ui::type_text("1");
    ui::run_frames(1);
    EXPECT_STREQ(hs().edit_text, "601");
    ui::key_tap(plat::KEY_BACKSPACE);
    ui::key_tap(plat::KEY_ENTER);
    EXPECT_EQ(hs().edit_active, 0);
    EXPECT_EQ(hd::holds_of(t.evening), (std::vector<int>{60, 70, 80}));
}

} // namespace
