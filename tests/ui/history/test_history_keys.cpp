// Keys in the history: Backspace held in the edit field deletes character
// after character (the one place a held key repeats), while held elsewhere it
// steps back once; Escape cancels an edit without writing, closes the delete
// dialog, and otherwise steps back like the back key.
#include <gtest/gtest.h>

#include "ui/history/history_driver.h"

namespace {

using hd::hs;
using hd::row_y;

class HistoryKeys : public AppTest {
  protected:
    void TearDown() override {
        history_set_clock_for_test(nullptr);
        history_invalidate();
        AppTest::TearDown();
    }
    // The day editor of the 15th, the evening session's time being edited.
    hd::Tree edit_evening_time() {
        hd::Tree t = hd::write_tree();
        hd::open_history();
        ui::click(hd::DAY_EDIT_X, row_y(2));
        EXPECT_EQ(hs().level, HISTORY_LEVEL_EDIT);
        ui::click(hd::EDIT_X, row_y(1));
        EXPECT_STREQ(hs().edit_text, "21:40");
        return t;
    }
};

TEST_F(HistoryKeys, HeldBackspaceDeletesInTheFieldAndStepsBackOnceOutsideIt) {
    edit_evening_time();
    ui::key_hold(plat::KEY_BACKSPACE, 3);
    EXPECT_EQ(hs().edit_active, 1);
    EXPECT_STREQ(hs().edit_text, "21") << "three characters for a key held three frames";
    ui::key_hold(plat::KEY_BACKSPACE, 40);
    EXPECT_STREQ(hs().edit_text, "");
    EXPECT_EQ(hs().edit_active, 1) << "an empty field does not close the edit";
    EXPECT_EQ(sd::session().screen, SCREEN_HISTORY);

    ui::key_tap(plat::KEY_ESCAPE);
    ASSERT_EQ(hs().edit_active, 0);
    ASSERT_EQ(hs().level, HISTORY_LEVEL_EDIT);
    ui::key_hold(plat::KEY_BACKSPACE, 40);
    EXPECT_EQ(sd::session().screen, SCREEN_HISTORY) << "one step back, not all the way home";
    EXPECT_EQ(hs().level, HISTORY_LEVEL_DAY);
}

TEST_F(HistoryKeys, EscapeCancelsTheEditThenStepsBack) {
    hd::Tree t = edit_evening_time();
    ui::key_tap(plat::KEY_HOME);
    ui::type_text("06");
    ui::run_frames(1);
    ui::key_tap(plat::KEY_ESCAPE);
    EXPECT_EQ(hs().edit_active, 0);
    EXPECT_EQ(hs().level, HISTORY_LEVEL_EDIT) << "the edit closes, the editor stays";
    EXPECT_TRUE(hd::exists(t.evening)) << "nothing written";
    EXPECT_EQ(ui::app()->quit_requested, 0);

    // The delete dialog closes on Escape and deletes nothing.
    ui::click(hd::TRASH_X, row_y(1));
    ASSERT_EQ(ui::app()->dialog_open, 1);
    ui::key_tap(plat::KEY_ESCAPE);
    EXPECT_EQ(ui::app()->dialog_open, 0);
    EXPECT_TRUE(hd::exists(t.evening));

    ui::key_tap(plat::KEY_ESCAPE);
    EXPECT_EQ(hs().level, HISTORY_LEVEL_DAY);
    ui::key_tap(plat::KEY_ESCAPE);
    EXPECT_EQ(sd::session().screen, SCREEN_HOME);
    EXPECT_EQ(ui::app()->quit_requested, 0) << "the history never ends the program";
}

} // namespace
