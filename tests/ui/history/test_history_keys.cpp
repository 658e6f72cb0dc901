// Keys in the history: Backspace held in the edit field deletes character
// after character (the one place a held key repeats), while held elsewhere it
// steps back once; Escape cancels an edit without writing, closes the delete
// dialog, and otherwise steps back like the back key. Tab turns between the
// list and the Progress chart, whose span follows Left/Right and 1/2/3; back
// from the chart leaves the history. Keys typed faster than frames all count,
// in the order they were typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/progress_view.h"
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

// One key after another from the list, with the view, span and screen each
// must leave behind.
TEST_F(HistoryKeys, TabSwitchesToTheChartWhoseSpanFollowsArrowsAndDigits) {
    hd::write_tree();
    hd::open_history();
    ASSERT_EQ(hs().view, HISTORY_VIEW_LIST);
    constexpr int L = HISTORY_VIEW_LIST, P = HISTORY_VIEW_PROGRESS;
    constexpr int D30 = PROGRESS_SPAN_30_DAYS, M12 = PROGRESS_SPAN_12_MONTHS, ALL = PROGRESS_SPAN_ALL;
    struct Step {
        int key;
        int hold_frames; // 0: a tap
        int view, span, screen;
        const char *why;
    } steps[] = {
        {plat::KEY_RIGHT, 0, L, D30, SCREEN_HISTORY, "the list has no spans"},
        {plat::KEY_THREE, 0, L, D30, SCREEN_HISTORY, "digits neither"},
        {plat::KEY_TAB, 0, P, D30, SCREEN_HISTORY, "Tab opens the chart"},
        {plat::KEY_RIGHT, 0, P, M12, SCREEN_HISTORY, "Right: the next span"},
        {plat::KEY_RIGHT, 0, P, ALL, SCREEN_HISTORY, "Right: the last span"},
        {plat::KEY_RIGHT, 0, P, ALL, SCREEN_HISTORY, "no wrap past the last"},
        {plat::KEY_LEFT, 0, P, M12, SCREEN_HISTORY, "Left: back one"},
        {plat::KEY_ONE, 0, P, D30, SCREEN_HISTORY, "1: thirty days"},
        {plat::KEY_LEFT, 0, P, D30, SCREEN_HISTORY, "no wrap before the first"},
        {plat::KEY_KP_3, 0, P, ALL, SCREEN_HISTORY, "keypad 3: all time"},
        {plat::KEY_TWO, 0, P, M12, SCREEN_HISTORY, "2: twelve months"},
        {plat::KEY_KP_1, 0, P, D30, SCREEN_HISTORY, "keypad 1: thirty days"},
        {plat::KEY_RIGHT, 30, P, M12, SCREEN_HISTORY, "a held arrow steps once"},
        {plat::KEY_TAB, 30, L, M12, SCREEN_HISTORY, "a held Tab turns once; the span is kept"},
        {plat::KEY_TAB, 0, P, M12, SCREEN_HISTORY, "Tab again: the chart"},
        {plat::KEY_ESCAPE, 0, P, M12, SCREEN_HOME, "Escape leaves the history from the chart"},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.why);
        if (st.hold_frames)
            ui::key_hold(st.key, st.hold_frames);
        else
            ui::key_tap(st.key);
        EXPECT_EQ(sd::session().screen, st.screen);
        if (st.screen != SCREEN_HISTORY) continue;
        EXPECT_EQ(hs().view, st.view);
        EXPECT_EQ(hs().progress_span, st.span);
        if (st.view == P) {
            // The chosen span is the one on screen.
            const int last = (int)progress_view_stats().points[st.span].size() - 1;
            EXPECT_TRUE(progress_view_point_at(last, nullptr, nullptr, nullptr));
        }
    }
    EXPECT_EQ(ui::app()->quit_requested, 0);

    // Back to the history by its tab: the chart as it was left; Backspace
    // leaves it too.
    ui::click(60, 531);
    ui::run_frames(1);
    ASSERT_EQ(sd::session().screen, SCREEN_HISTORY);
    EXPECT_EQ(hs().view, P);
    ui::key_tap(plat::KEY_BACKSPACE);
    EXPECT_EQ(sd::session().screen, SCREEN_HOME);
}

TEST_F(HistoryKeys, TabWaitsForTheFieldAndTheDialogAndBackFromTheChartGoesHome) {
    hd::Tree t = edit_evening_time();
    ui::type_text("1");
    ui::run_frames(1);
    const std::string typed = hs().edit_text;
    ui::key_tap(plat::KEY_TAB);
    EXPECT_EQ(hs().view, HISTORY_VIEW_LIST) << "Tab would throw the typing away";
    EXPECT_EQ(hs().edit_active, 1);
    EXPECT_EQ(hs().edit_text, typed);
    ui::key_tap(plat::KEY_ESCAPE);
    ASSERT_EQ(hs().edit_active, 0);

    ui::click(hd::TRASH_X, row_y(1));
    ASSERT_EQ(ui::app()->dialog_open, 1);
    ui::key_tap(plat::KEY_TAB);
    EXPECT_EQ(hs().view, HISTORY_VIEW_LIST) << "the dialog waits for an answer";
    EXPECT_EQ(ui::app()->dialog_open, 1);
    ui::key_tap(plat::KEY_ESCAPE);
    ASSERT_EQ(ui::app()->dialog_open, 0);

    // The day editor stays open behind the chart; back from the chart goes
    // home rather than stepping that unseen editor back.
    ASSERT_EQ(hs().level, HISTORY_LEVEL_EDIT);
    ui::key_tap(plat::KEY_TAB);
    ASSERT_EQ(hs().view, HISTORY_VIEW_PROGRESS);
    ui::key_tap(plat::KEY_ESCAPE);
    EXPECT_EQ(sd::session().screen, SCREEN_HOME);
    EXPECT_EQ(ui::app()->quit_requested, 0);
    EXPECT_TRUE(hd::exists(t.evening)) << "nothing deleted or renamed";
    EXPECT_EQ(hd::holds_of(t.evening), (std::vector<int>{60, 70, 80}));
}

// Everything typed within one frame acts, in order: 'B' a press of Backspace,
// 'b' its auto-repeat, 'H' Home, 'E' Enter, anything else a typed character.
// Enter writes what the keys before it made.
TEST_F(HistoryKeys, KeysTypedWithinOneFrameAllCountInOrder) {
    struct Case {
        const char *name;
        int row; // 1: the session's time, 2: its first round
        const char *typed;
        int hour, minute;       // the session's time afterwards
        std::vector<int> holds; // its rounds afterwards
    } cases[] = {
        {"two Backspaces then 77", 2, "BB77E", 7, 15, {77, 50}},
        {"a digit taken back between two", 2, "1B2E", 7, 15, {452, 50}},
        {"auto-repeat deletes too", 2, "BbB9E", 7, 15, {9, 50}},
        {"a time overtyped from its start", 1, "H0800E", 8, 0, {45, 50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui::start_app(); // a fresh data directory for each case
        hd::write_session(2026, 6, 15, 7, 15, 30, {45, 50});
        hd::open_history();
        ui::click(hd::DAY_EDIT_X, row_y(2));
        ASSERT_EQ(hs().level, HISTORY_LEVEL_EDIT);
        ui::click(hd::EDIT_X, row_y(c.row));
        ASSERT_EQ(hs().edit_active, 1);
        for (const char *p = c.typed; *p; p++) {
            const int key = *p == 'B' || *p == 'b' ? plat::KEY_BACKSPACE
                            : *p == 'H'            ? plat::KEY_HOME
                            : *p == 'E'            ? plat::KEY_ENTER
                                                   : 0;
            if (*p == 'b') {
                plat::inject_key_repeat(key);
            } else if (key) {
                plat::inject_key(key, true);
                plat::inject_key(key, false);
            } else {
                const char text[2] = {*p, '\0'};
                plat::inject_text(text);
            }
        }
        ui::run_frames(1);
        EXPECT_EQ(hs().edit_active, 0) << hs().edit_text;
        EXPECT_EQ(hs().level, HISTORY_LEVEL_EDIT) << "Backspace stayed in the field";
        const std::string path = hd::session_path(2026, 6, 15, c.hour, c.minute, 30);
        EXPECT_EQ(hd::holds_of(path), c.holds);
    }
}

} // namespace
