// The pictures the README and the AppStream metadata show: the home screen and
// a session breathing in, at the design size, written to the test output as
// readme_home.png and readme_session.png (docs/screenshots/ holds copies).
#include <gtest/gtest.h>

#include "kovra.h"
#include "ui/session/session_driver.h"

namespace {

using sd::session;

TEST_F(AppTest, ReadmePicturesOfHomeAndABreathingSession) {
    sd::start_with(sd::Config{});
    ui::run_frames(2);
    ASSERT_EQ(session().screen, SCREEN_HOME);
    ASSERT_TRUE(ui::save_screenshot("readme_home"));
    ui::Pixels home = ui::read_screen();

    ui::click(sd::PLAY_X, sd::PLAY_Y);
    ASSERT_TRUE(sd::run_until_phase(PHASE_BREATHE));
    ui::run_frames(40); // part way into the first breath in
    ASSERT_EQ(session().screen, SCREEN_SESSION);
    ASSERT_TRUE(ui::save_screenshot("readme_session"));
    ui::Pixels breathing = ui::read_screen();
    // A session picture that still showed the home screen would be no use.
    EXPECT_NE(home.rgba, breathing.rgba);
    EXPECT_GT(session().radius, session().min_radius) << "the circle has grown with the breath";
}

} // namespace
