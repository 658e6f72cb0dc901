// A whole session run headless, frame by frame, from PLAY to the results and
// the saved file: screen sequence, countdown lines, centre numbers, the BREATH
// button and keys, and what lands on disk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kovra.h"
#include "session/session_screen.h"
#include "ui/session/session_driver.h"

namespace {

using sd::session;

// The countdown line's band at 320x560 (its top is at 148 with the 64..128 circle).
ui::Pixels countdown_band() { return ui::read_rect(0, 140, 320, 30); }

bool same_pixels(const ui::Pixels &a, const ui::Pixels &b) { return a.rgba == b.rgba; }

std::string centre() {
    char text[4];
    circle_centre_text(&session(), text);
    return text;
}

TEST_F(AppTest, WholeSessionFromPlayToSavedFile) {
    sd::start_with(sd::Config{});
    ASSERT_EQ(session().screen, SCREEN_HOME);

    ui::click(sd::PLAY_X, sd::PLAY_Y);
    ASSERT_EQ(session().screen, SCREEN_SESSION);
    ASSERT_EQ(session().phase, PHASE_PAUSE);
    EXPECT_EQ(session().pause_seconds, 3) << "the first round counts down 3 s";

    // Round 1 countdown: the line changes every 60 frames, 3 -> 2 -> 1.
    std::vector<ui::Pixels> first; // by the frame_count the frame drew with
    for (int i = 0; session().phase == PHASE_PAUSE && i < 400; i++) {
        int fc = session().frame_count;
        ui::run_frames(1);
        if (fc == 0 || fc == 59 || fc == 60 || fc == 120) first.push_back(countdown_band());
    }
    ASSERT_EQ(first.size(), 4u);
    EXPECT_TRUE(same_pixels(first[0], first[1])) << "one number for a whole second";
    EXPECT_FALSE(same_pixels(first[1], first[2]));
    EXPECT_FALSE(same_pixels(first[2], first[3]));
    EXPECT_EQ(session().phase, PHASE_BREATHE);

    // Breathing runs without a BREATH button; the hold shows it.
    ASSERT_TRUE(sd::run_until_phase(PHASE_EXHALE_HOLD));
    EXPECT_EQ(centre(), "000");
    ui::run_frames(150);
    EXPECT_EQ(centre(), "002") << "the hold counts seconds";
    ui::click(sd::BREATH_X, sd::BREATH_Y);
    ASSERT_EQ(session().phase, PHASE_INHALE_HOLD);
    EXPECT_STREQ(session().hold_times[0].c, "002");

    // Recovery: "000" while the inhale grows, then 015 down to 001, then 000.
    std::vector<std::string> shown{centre()};
    while (session().phase == PHASE_INHALE_HOLD || session().phase == PHASE_EXHALE) {
        ui::run_frames(1);
        if (centre() != shown.back()) shown.push_back(centre());
    }
    std::vector<std::string> expected{"000"};
    for (int n = 15; n >= 1; n--) {
        char t[12];
        std::snprintf(t, sizeof t, "%03d", n);
        expected.push_back(t);
    }
    expected.push_back("000");
    EXPECT_EQ(shown, expected);

    // Round 2 waits the user's pause (2 s): the line shows 2 then 1, the same
    // pictures as round 1's second and third seconds.
    ASSERT_EQ(session().phase, PHASE_PAUSE);
    ASSERT_EQ(session().round, 1);
    EXPECT_EQ(session().pause_seconds, 2);
    std::vector<ui::Pixels> second;
    for (int i = 0; session().phase == PHASE_PAUSE && i < 400; i++) {
        int fc = session().frame_count;
        ui::run_frames(1);
        if (fc == 0 || fc == 60) second.push_back(countdown_band());
    }
    ASSERT_EQ(second.size(), 2u);
    EXPECT_TRUE(same_pixels(second[0], first[2]));
    EXPECT_TRUE(same_pixels(second[1], first[3]));

    // Round 2 hold ended with the Space key after a little over a second.
    ASSERT_TRUE(sd::run_until_phase(PHASE_EXHALE_HOLD));
    ui::run_frames(70);
    ui::key_tap(plat::KEY_SPACE);
    EXPECT_EQ(session().phase, PHASE_INHALE_HOLD);
    EXPECT_STREQ(session().hold_times[1].c, "001");

    // The natural end shows the results and writes nothing yet.
    ASSERT_TRUE(sd::run_until_screen(SCREEN_RESULTS));
    ui::run_frames(1);
    EXPECT_EQ(ui::app()->session_saved, 0);
    EXPECT_TRUE(sd::session_files().empty());

    // Two rows, then the background below them.
    ui::Pixels px = ui::read_screen();
    Color bg = app_colors.background;
    Color row = kovra_darken(bg, 4);
    EXPECT_TRUE(ui::same_color(px.at(300, 215 + 16), row));
    EXPECT_TRUE(ui::same_color(px.at(300, 215 + 32 + 16), row));
    EXPECT_TRUE(ui::same_color(px.at(300, 215 + 64 + 16), bg));

    ui::click(sd::RESULTS_SAVE_X, sd::RESULTS_BUTTON_Y);
    EXPECT_EQ(session().screen, SCREEN_HOME) << "Save goes back to the start";
    std::vector<std::string> files = sd::session_files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(sd::read_file(files[0]), "2\n1\n");
}

TEST_F(AppTest, BreathKeysEndTheHoldOnlyWhileItRuns) {
    for (int key : {(int)plat::KEY_SPACE, (int)plat::KEY_ENTER}) {
        SCOPED_TRACE(key);
        ui::start_app();
        sd::start_with(sd::Config{});
        ui::click(sd::PLAY_X, sd::PLAY_Y);
        ASSERT_TRUE(sd::run_until_phase(PHASE_BREATHE));
        ui::key_tap(key);
        EXPECT_EQ(session().phase, PHASE_BREATHE) << "no effect while breathing";
        ASSERT_TRUE(sd::run_until_phase(PHASE_EXHALE_HOLD));
        ui::run_frames(125);
        ui::key_tap(key);
        EXPECT_EQ(session().phase, PHASE_INHALE_HOLD);
        EXPECT_STREQ(session().hold_times[0].c, "002");
    }
}

// A machine that draws only ten frames a second: the hold shown and recorded
// is the time held, a minute, not the 600 frames' worth of ten seconds.
TEST_F(AppTest, HoldOfAMinuteAtTenFramesASecondRecordsAMinute) {
    sd::start_with(sd::Config{});
    ui::click(sd::PLAY_X, sd::PLAY_Y);
    ASSERT_EQ(session().screen, SCREEN_SESSION);
    ASSERT_TRUE(sd::run_until_phase(PHASE_EXHALE_HOLD));
    ui::set_frame_seconds(0.1);
    ui::run_frames(599);
    EXPECT_STREQ(session().counter.c, "059");
    ui::key_tap(plat::KEY_SPACE); // one more slow frame: the press
    EXPECT_EQ(session().phase, PHASE_INHALE_HOLD);
    EXPECT_STREQ(session().hold_times[0].c, "060");
}

TEST_F(AppTest, BreathWhilePausedRecordsAndWaits) {
    sd::Config c;
    c.advanced = 1;
    sd::start_with(c);
    ui::click(sd::PLAY_X, sd::PLAY_Y);
    ui::click(sd::SKIP_X, sd::ADVANCED_Y); // countdown -> breathing
    ui::click(sd::SKIP_X, sd::ADVANCED_Y); // breathing -> hold
    ASSERT_EQ(session().phase, PHASE_EXHALE_HOLD);
    ui::run_frames(200);
    ui::click(sd::PAUSE_X, sd::ADVANCED_Y);
    ASSERT_EQ(ui::app()->paused, 1);
    ui::run_frames(100);
    EXPECT_STREQ(session().counter.c, "003") << "the hold stands still while paused";
    ui::click(sd::BREATH_X, sd::BREATH_Y);
    EXPECT_EQ(session().phase, PHASE_INHALE_HOLD);
    EXPECT_STREQ(session().hold_times[0].c, "003");
    int radius = session().radius;
    ui::run_frames(30);
    EXPECT_EQ(session().radius, radius) << "the recovery waits for the pause to end";
    ui::click(sd::PAUSE_X, sd::ADVANCED_Y);
    ui::run_frames(5);
    EXPECT_GT(session().radius, radius);
}

TEST_F(AppTest, HoldDisplayModes) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        ui::start_app();
        sd::Config c;
        c.advanced = 1;
        c.hold_display = mode;
        sd::start_with(c);
        ui::click(sd::PLAY_X, sd::PLAY_Y);
        ui::click(sd::SKIP_X, sd::ADVANCED_Y);
        ui::click(sd::SKIP_X, sd::ADVANCED_Y);
        ASSERT_EQ(session().phase, PHASE_EXHALE_HOLD);
        ui::run_frames(2);
        ui::Pixels px = ui::read_screen();
        // Halfway between the centre and the smallest radius: the circle's
        // face in the stopwatch mode, the bare background in the ring mode.
        Color at = px.at(160, 280 - session().min_radius / 2);
        EXPECT_TRUE(ui::same_color(at, mode == 0 ? app_colors.background : app_colors.circle));
    }
}

TEST_F(AppTest, HoldRingsAfterTwoAndAHalfMinutes) {
    sd::Config c;
    c.advanced = 1;
    sd::start_with(c);
    ui::click(sd::PLAY_X, sd::PLAY_Y);
    ui::click(sd::SKIP_X, sd::ADVANCED_Y);
    ui::click(sd::SKIP_X, sd::ADVANCED_Y);
    ASSERT_EQ(session().phase, PHASE_EXHALE_HOLD);
    ui::click(sd::PAUSE_X, sd::ADVANCED_Y);
    counter3_format(&session().counter, 150);
    session().frame_count = 0;
    ui::run_frames(1);
    ui::save_screenshot("session_hold_2m30s_320x560");
    ui::Pixels px = ui::read_screen();
    const int r = session().radius; // 64 at 320x560
    Color ink = app_colors.text, bg = app_colors.background;
    // Two full rings (at r + 12 and r - 6): both the top and the bottom are inked.
    for (int ring : {r + 12, r - 6}) {
        EXPECT_TRUE(ui::same_color(px.at(160, 280 - ring), ink, 40)) << ring;
        EXPECT_TRUE(ui::same_color(px.at(160, 280 + ring), ink, 40)) << ring;
    }
    // The half arc one spacing further in (r - 24 = 40 > limit 32) runs clockwise
    // from the top: right side inked, left side not.
    int arc = r - 24;
    EXPECT_TRUE(ui::same_color(px.at(160 + arc, 280), ink, 40));
    EXPECT_TRUE(ui::same_color(px.at(160 - arc, 280), bg, 40));
}

} // namespace
