// A save or deletion the history cannot carry out says why on screen: the edit
// stays open with a line in the error colour above the list's foot until the
// text is changed, and a refused deletion keeps its dialog with the reason in
// place of the question.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kovra.h"
#include "ui/history/history_driver.h"

namespace {

using hd::hs;
using hd::row_y;

class HistoryRefusals : public AppTest {
  protected:
    void TearDown() override {
        history_set_clock_for_test(nullptr);
        history_invalidate();
        AppTest::TearDown();
    }
};

// Pixels of the refusal's colour in the strip above the list's foot (the
// list ends at the window's foot, 560, without the keypad).
int refusal_ink() {
    const Color ink = kovra_error_color(kovra_darken(app_colors.background, 10));
    ui::Pixels px = ui::read_rect(0, 436, 320, 124);
    int n = 0;
    for (int y = 0; y < px.h; y++)
        for (int x = 0; x < px.w; x++) n += ui::same_color(px.at(x, y), ink, 8);
    return n;
}

TEST_F(HistoryRefusals, RefusedSaveSaysWhyUntilTheTextChanges) {
    struct Case {
        const char *name;
        int row; // in the day editor: 1 the session's time, 2 its first round
        const char *typed;
        const char *reason;
    } cases[] = {
        // Twelve values as long as a hold can be read do not fit a rewritten file.
        {"a file too large to rewrite", 2, "5", "refused_values_too_long"},
        {"a time another session has", 1, "0800", "refused_time_taken"},
        {"a hold of zero", 2, "0", "refused_hold_format"},
        {"a time past midnight", 1, "2460", "refused_time_format"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui::start_app(); // a fresh data directory for each case
        const bool large = std::string(c.reason) == "refused_values_too_long";
        std::vector<int> holds = {45, 50};
        if (large) holds.assign(12, 2147483647);
        const std::string path = hd::write_session(2026, 6, 15, 7, 15, 30, holds);
        hd::write_session(2026, 6, 15, 8, 0, 30, {33});
        hd::open_history(sd::Config{});
        ui::click(hd::DAY_EDIT_X, row_y(2));
        ASSERT_EQ(hs().level, HISTORY_LEVEL_EDIT);
        // Rows: 08:00 (+1 round), then 07:15 at row 3. Twelve rounds make the
        // list scroll, and the scroll bar moves the buttons 14 to the left.
        ui::click(large ? hd::EDIT_X - 14 : hd::EDIT_X, row_y(2 + c.row));
        ASSERT_EQ(hs().edit_active, 1);
        // Empties the field, the ten digits of the large values included.
        for (int i = 0; i < 10; i++) ui::key_tap(plat::KEY_BACKSPACE);
        ui::type_text(c.typed);
        ui::run_frames(1);
        ui::mouse_move(-100, -100);
        ui::run_frames(1);
        EXPECT_EQ(refusal_ink(), 0) << "nothing to say before the save";

        ui::key_tap(plat::KEY_ENTER);
        ui::run_frames(1);
        EXPECT_EQ(hs().edit_active, 1);
        EXPECT_STREQ(hs().edit_text, c.typed);
        ASSERT_NE(hs().refusal, nullptr);
        EXPECT_STREQ(hs().refusal, c.reason);
        EXPECT_GT(refusal_ink(), 20) << "the reason is drawn";
        EXPECT_EQ(hd::holds_of(path), holds) << "the file is as it was";
        ui::save_screenshot((std::string("history_refused_") + c.reason).c_str());

        // Correcting the text takes the reason away.
        ui::key_tap(plat::KEY_BACKSPACE);
        ui::run_frames(1);
        EXPECT_EQ(hs().refusal, nullptr);
        EXPECT_EQ(refusal_ink(), 0);
    }
}

TEST_F(HistoryRefusals, RefusedDeletionKeepsItsDialogAndSaysWhy) {
    const std::string path = hd::write_session(2026, 6, 15, 7, 15, 30, {45, 50});
    hd::open_history();
    ui::click(hd::DAY_EDIT_X, row_y(2));
    // The second round's delete button, then the round goes elsewhere first.
    ui::click(hd::TRASH_X, row_y(3));
    ASSERT_EQ(ui::app()->dialog_open, 1);
    ASSERT_EQ(hs().delete_round, 1);
    ui::run_frames(1);
    const ui::Pixels asked = ui::read_rect(0, 200, 320, 120);
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("45\n", f);
    std::fclose(f);

    ui::click(sd::DIALOG2_RIGHT_X, sd::DIALOG_Y); // Delete
    ui::run_frames(1);
    EXPECT_EQ(ui::app()->dialog_open, 1);
    ASSERT_NE(hs().refusal, nullptr);
    EXPECT_STREQ(hs().refusal, "refused_session_gone");
    EXPECT_NE(ui::read_rect(0, 200, 320, 120).rgba, asked.rgba) << "the dialog says something else now";
    EXPECT_EQ(hd::holds_of(path), std::vector<int>{45});
    ui::save_screenshot("history_refused_delete");

    // Cancel closes it and forgets the reason.
    ui::key_tap(plat::KEY_ESCAPE);
    EXPECT_EQ(ui::app()->dialog_open, 0);
    EXPECT_EQ(hs().refusal, nullptr);
}

} // namespace
