// Space and Enter end a running breath hold wherever the keyboard ring is:
// a user breathing with eyes closed cannot know where a Tab left it. Paused,
// or with the leave dialog over it, the ring's control keeps the keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "kovra.h"
#include "locale/locale.h"
#include "ui/session/session_driver.h"

namespace {

using sd::session;

std::string focused() { return kovra_focus_info().label ? kovra_focus_info().label : ""; }

void start_session() {
    sd::Config c;
    c.rounds = 2;
    sd::start_with(c);
    ui::click(sd::PLAY_X, sd::PLAY_Y);
    ASSERT_EQ(session().screen, SCREEN_SESSION);
}

TEST_F(AppTest, SpaceOrEnterEndTheHoldWhereverTheRingIs) {
    struct Case {
        int tabs_breathing; // Tabs during the breathing
        int tabs_hold;      // and more in the hold
        int key;
        const char *ring_on; // where the ring is when the key comes
    } cases[] = {
        {1, 0, plat::KEY_SPACE, "Back"},      {1, 0, plat::KEY_ENTER, "Back"},  {2, 0, plat::KEY_SPACE, "Volume"},
        {2, 0, plat::KEY_KP_ENTER, "Volume"}, {0, 3, plat::KEY_SPACE, nullptr}, // on BREATH or First contraction
        {0, 4, plat::KEY_ENTER, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.tabs_breathing << " + " << c.tabs_hold << " Tabs, key " << c.key);
        start_session();
        ASSERT_TRUE(sd::run_until_phase(PHASE_BREATHE));
        for (int i = 0; i < c.tabs_breathing; i++) ui::key_tap(plat::KEY_TAB);
        ASSERT_TRUE(sd::run_until_phase(PHASE_EXHALE_HOLD));
        ui::run_frames(90);
        for (int i = 0; i < c.tabs_hold; i++) ui::key_tap(plat::KEY_TAB);
        if (c.ring_on) {
            EXPECT_EQ(focused(), c.ring_on);
        }
        ui::key_tap(c.key);
        EXPECT_EQ(session().phase, PHASE_INHALE_HOLD) << "the hold ended";
        EXPECT_EQ(ui::app()->dialog_open, 0) << "no leave dialog";
        EXPECT_EQ(ui::app()->volume_panel_open, 0) << "no volume panel";
        EXPECT_EQ(session().contractions[0], CONTRACTION_NONE) << "nothing marked";
        // The next hold: the same key ends it again, the ring where it was.
        ASSERT_TRUE(sd::run_until_phase(PHASE_EXHALE_HOLD));
        ui::run_frames(30);
        ui::key_tap(c.key);
        EXPECT_EQ(session().phase, PHASE_INHALE_HOLD);
        EXPECT_EQ(ui::app()->dialog_open, 0);
        ui::key_tap(plat::KEY_ESCAPE);
        ui::run_frames(2);
    }
}

TEST_F(AppTest, OutsideARunningHoldTheRingsControlKeepsSpace) {
    sd::Config c;
    c.rounds = 2;
    c.advanced = 1; // Pause
    sd::start_with(c);
    ui::click(sd::PLAY_X, sd::PLAY_Y);
    ASSERT_TRUE(sd::run_until_phase(PHASE_EXHALE_HOLD));
    ui::run_frames(30);
    ui::key_tap(plat::KEY_TAB);
    ui::key_tap(plat::KEY_ESCAPE); // the leave dialog over the hold
    ASSERT_EQ(ui::app()->dialog_open, 1);
    ui::run_frames(2);
    ui::key_tap(plat::KEY_SPACE); // its focused button (Cancel), not the hold
    EXPECT_EQ(session().phase, PHASE_EXHALE_HOLD);
    EXPECT_EQ(ui::app()->dialog_open, 0);

    ui::click(sd::PAUSE_X, sd::ADVANCED_Y);
    ASSERT_EQ(ui::app()->paused, 1);
    bool found = false;
    for (int i = 0; i < 8 && !found; i++) {
        ui::key_tap(plat::KEY_TAB);
        found = focused() == "Continue";
    }
    ASSERT_TRUE(found);
    ui::key_tap(plat::KEY_SPACE); // Continue, not the end of the paused hold
    EXPECT_EQ(ui::app()->paused, 0);
    EXPECT_EQ(session().phase, PHASE_EXHALE_HOLD);
    ui::key_tap(plat::KEY_SPACE); // running again: the hold's key
    EXPECT_EQ(session().phase, PHASE_INHALE_HOLD);
}

// BREATH above FIRST CONTRACTION at every window size, Tab meeting them in
// that order, both inside the window.
TEST_F(AppTest, BreathStaysAboveTheMarkAtEverySizeAndTabFollowsTheEye) {
    struct Size {
        int w, h, advanced;
    } sizes[] = {{320, 560, 0}, {333, 777, 0}, {480, 640, 0}, {480, 640, 1}, {1000, 1200, 0}, {1600, 600, 1}};
    for (const Size &z : sizes) {
        SCOPED_TRACE(testing::Message() << z.w << "x" << z.h << (z.advanced ? " with the advanced row" : ""));
        sd::Config c;
        c.advanced = z.advanced;
        sd::start_with(c);
        ui::click(sd::PLAY_X, sd::PLAY_Y);
        ui::resize(z.w, z.h);
        ASSERT_TRUE(sd::run_until_phase(PHASE_EXHALE_HOLD));
        ui::run_frames(2);
        std::vector<std::pair<std::string, Rectangle>> walk;
        for (int i = 0; i < 8; i++) {
            ui::key_tap(plat::KEY_TAB);
            walk.emplace_back(focused(), kovra_focus_ring_rect());
        }
        int breath = -1, mark = -1;
        for (int i = 0; i < (int)walk.size() && (breath < 0 || mark < 0); i++) {
            if (walk[i].first == locale_get("breath_button") && breath < 0) breath = i;
            if (walk[i].first == locale_get("contraction_button") && mark < 0) mark = i;
        }
        ASSERT_GE(breath, 0);
        ASSERT_GE(mark, 0);
        EXPECT_LT(breath, mark) << "Tab meets BREATH first";
        const Rectangle b = walk[breath].second, m = walk[mark].second;
        char shot[64];
        std::snprintf(shot, sizeof shot, "hold_order_%dx%d%s", z.w, z.h, z.advanced ? "_advanced" : "");
        ui::save_screenshot(shot);
        EXPECT_LT(b.y + b.height, m.y) << "BREATH above the mark";
        EXPECT_LE(m.y + m.height, z.h) << "the mark inside the window";
        ui::resize(320, 560);
        ui::key_tap(plat::KEY_ESCAPE);
        ui::run_frames(2);
    }
}

} // namespace
