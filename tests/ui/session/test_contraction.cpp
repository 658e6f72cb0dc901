// Marking a hold's first contraction in a real session: the C key, the
// on-screen button reached with Tab, only the first press of a hold counting,
// the results showing the mark beside its hold and the file saved beside the
// session.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kovra.h"
#include "locale/locale.h"
#include "session/results.h"
#include "ui/session/session_driver.h"

namespace {

using sd::session;

int hold_seconds() { return counter3_parse(&session().counter); }

// Differences from the row's own background in the row's right half: the
// mark is drawn there, the hold's text stays in the left.
int marked_pixels(int row) {
    int x = 0, w = 0;
    kovra_content_column(kovra_scale(320) - 2 * kovra_side_margin(), kovra_side_margin(), &x, &w);
    const ResultsRows rows = results_rows_layout(2, w, g_frame_h);
    const Rectangle r = results_row_rect(rows, x, row);
    const ui::Pixels px =
        ui::read_rect((int)r.x + (int)r.width / 2, (int)r.y + 2, (int)r.width / 2 - 2, (int)r.height - 6);
    const Color ground = px.at(px.w - 1, px.h / 2);
    int n = 0;
    for (int y = 0; y < px.h; y++)
        for (int x2 = 0; x2 < px.w; x2++)
            if (!ui::same_color(px.at(x2, y), ground, 24)) n++;
    return n;
}

TEST_F(AppTest, FirstContractionMarkedByKeyAndButtonShownAndSaved) {
    sd::start_with(sd::Config{});
    ui::click(sd::PLAY_X, sd::PLAY_Y);
    ASSERT_TRUE(sd::run_until_phase(PHASE_EXHALE_HOLD));

    // Round 1: C at 2.5 s marks the second the hold shows; a later press
    // changes nothing.
    ui::run_frames(150);
    ASSERT_EQ(hold_seconds(), 2);
    ui::key_tap(plat::KEY_C);
    EXPECT_EQ(session().contractions[0], 2);
    EXPECT_STREQ(ui::app()->spoken_note, "") << "the shell took the note to read aloud";
    ui::run_frames(120);
    ui::key_tap(plat::KEY_C);
    EXPECT_EQ(session().contractions[0], 2) << "only the first press of a hold counts";
    EXPECT_EQ(session().phase, PHASE_EXHALE_HOLD) << "marking does not end the hold";
    ui::click(sd::BREATH_X, sd::BREATH_Y);
    ASSERT_EQ(session().phase, PHASE_INHALE_HOLD);
    EXPECT_STREQ(session().hold_times[0].c, "004");

    // Round 2: Tab reaches the button as it reaches BREATH, under its own
    // name; C marks (Space and Enter end a running hold wherever the ring is).
    ASSERT_TRUE(sd::run_until_phase(PHASE_EXHALE_HOLD));
    ui::run_frames(200);
    const std::string name = locale_get("contraction_button");
    bool found = false;
    for (int i = 0; i < 8 && !found; i++) {
        ui::key_tap(plat::KEY_TAB);
        found = kovra_focus_info().label && name == kovra_focus_info().label;
    }
    ASSERT_TRUE(found) << "the contraction button takes the keyboard focus";
    ui::key_tap(plat::KEY_C);
    EXPECT_EQ(session().contractions[1], 3);
    EXPECT_EQ(session().phase, PHASE_EXHALE_HOLD);
    ui::run_frames(120);
    ui::key_tap(plat::KEY_C);
    EXPECT_EQ(session().contractions[1], 3);
    session_skip(ui::app()); // the hold ends as BREATH ends it
    ASSERT_TRUE(sd::run_until_screen(SCREEN_RESULTS));
    ui::run_frames(2);

    // The results: a mark beside each marked hold.
    EXPECT_GT(marked_pixels(0), 20);
    EXPECT_GT(marked_pixels(1), 20);
    ui::save_screenshot("results_contraction_en");

    ui::click(sd::RESULTS_SAVE_X, sd::RESULTS_BUTTON_Y);
    const std::vector<std::string> files = sd::session_files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(ui::read_file(files[0]), "4\n5\n") << "the session file keeps its lines";
    char marks[512];
    ASSERT_EQ(data_contraction_path(files[0].c_str(), marks, sizeof marks), 1);
    EXPECT_EQ(ui::read_file(marks), "4 2\n5 3\n");
}

// A session whose holds went unmarked shows no mark and leaves no marks file.
TEST_F(AppTest, UnmarkedHoldsLeaveNoMarksFile) {
    sd::Config c;
    c.rounds = 1;
    sd::start_with(c);
    ui::click(sd::PLAY_X, sd::PLAY_Y);
    ASSERT_TRUE(sd::run_until_phase(PHASE_EXHALE_HOLD));
    ui::run_frames(130);
    ui::click(sd::BREATH_X, sd::BREATH_Y);
    ASSERT_TRUE(sd::run_until_screen(SCREEN_RESULTS));
    ui::run_frames(2);
    EXPECT_EQ(marked_pixels(0), 0);
    ui::click(sd::RESULTS_SAVE_X, sd::RESULTS_BUTTON_Y);
    const std::vector<std::string> files = sd::session_files();
    ASSERT_EQ(files.size(), 1u);
    char marks[512];
    ASSERT_EQ(data_contraction_path(files[0].c_str(), marks, sizeof marks), 1);
    EXPECT_EQ(ui::read_file(marks), "");
}

} // namespace
