// The speaker button and its volume panel: opening and closing, the vertical
// slider, and the settings file written on every change with the user's own
// pause even while the session counts down.
#include <gtest/gtest.h>

#include <string>

#include "ui/session/session_driver.h"

namespace {

using sd::session;

// The panel at 320x560: x 264..308, y 56..256; the slider runs from 66 to 246.
constexpr int SLIDER_X = 286, SLIDER_TOP = 66, SLIDER_LEN = 180;

TEST_F(AppTest, VolumePanelOpensClosesAndSaves) {
    sd::Config c;
    c.pause = 7;
    sd::start_with(c);
    ui::click(sd::PLAY_X, sd::PLAY_Y);
    ASSERT_EQ(session().pause_seconds, 3);

    ui::click(sd::SPEAKER_X, sd::SPEAKER_Y);
    ASSERT_EQ(ui::app()->volume_panel_open, 1);
    ui::save_screenshot("session_volume_panel_320x560");

    // Press at the middle of the track: 50.
    ui::mouse_move(SLIDER_X, SLIDER_TOP + SLIDER_LEN / 2);
    ui::mouse_down();
    ui::run_frames(1);
    ui::mouse_up();
    ui::run_frames(1);
    EXPECT_EQ(ui::app()->volume_panel_open, 1) << "a press inside keeps it open";
    EXPECT_EQ(ui::app()->sound_volume, 50);
    std::string file = sd::read_file(sd::settings_path());
    EXPECT_NE(file.find("sound_volume 50\n"), std::string::npos) << file;
    EXPECT_NE(file.find("pause_seconds 7\n"), std::string::npos) << "not the countdown's 3";
    EXPECT_EQ(ui::app()->settings_dirty, 0);

    // The speaker button closes what it opened.
    ui::click(sd::SPEAKER_X, sd::SPEAKER_Y);
    EXPECT_EQ(ui::app()->volume_panel_open, 0);

    // A press anywhere else closes it too.
    ui::click(sd::SPEAKER_X, sd::SPEAKER_Y);
    ASSERT_EQ(ui::app()->volume_panel_open, 1);
    ui::click(100, 300);
    EXPECT_EQ(ui::app()->volume_panel_open, 0);

    // Dragging to the bottom mutes.
    ui::click(sd::SPEAKER_X, sd::SPEAKER_Y);
    ui::mouse_move(SLIDER_X, SLIDER_TOP + 20);
    ui::mouse_down();
    ui::run_frames(1);
    ui::mouse_move(SLIDER_X, SLIDER_TOP + SLIDER_LEN + 40);
    ui::run_frames(1);
    ui::mouse_up();
    ui::run_frames(1);
    EXPECT_EQ(ui::app()->sound_volume, 0);
    EXPECT_NE(sd::read_file(sd::settings_path()).find("sound_volume 0\n"), std::string::npos);
}

} // namespace
