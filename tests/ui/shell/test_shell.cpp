// Start-up and dispatch: the first screen chosen from the settings file, the
// home screen's layout and tabs, the back key on every screen, and frames of
// no size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/shell.h"
#include "core/metrics.h"
#include "kovra.h"
#include "ui/session/session_driver.h"

namespace {

using sd::session;

TEST_F(AppTest, FirstScreenFollowsTheSettingsFile) {
    // A fresh start has no settings file: the language comes first.
    EXPECT_EQ(session().screen, SCREEN_LANGUAGE);
    EXPECT_EQ(ui::app()->language_chosen, 0);

    struct Case {
        const char *name;
        const char *language;
        int tutorial_seen;
        int screen;
    } cases[] = {
        {"language chosen, tutorial not seen", "en", 0, SCREEN_TUTORIAL},
        {"both done", "en", 1, SCREEN_HOME},
        {"tutorial seen, no language line: English, no question", "", 1, SCREEN_HOME},
        {"neither", "", 0, SCREEN_LANGUAGE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sd::Config cfg;
        cfg.language = c.language;
        cfg.tutorial_seen = c.tutorial_seen;
        sd::start_with(cfg);
        EXPECT_EQ(session().screen, c.screen);
        EXPECT_EQ(ui::app()->dialog_open, 0);
    }
    // The case without a language line rewrote the file once with "en".
    sd::Config cfg;
    cfg.language = "";
    sd::start_with(cfg);
    EXPECT_NE(sd::read_file(sd::settings_path()).find("language en\n"), std::string::npos);
}

TEST_F(AppTest, HomeLayoutAt320x560) {
    sd::start_with(sd::Config{});
    ui::run_frames(1);
    ASSERT_EQ(session().phase, PHASE_PAUSE);
    EXPECT_EQ(session().min_radius, 64);
    EXPECT_EQ(session().max_radius, 128);
    EXPECT_EQ(session().radius, 64);
    ui::save_screenshot("shell_home_320x560_plain");
    ui::Pixels px = ui::read_screen();
    const KovraColors &c = app_colors;
    EXPECT_TRUE(ui::same_color(px.at(160, 280 - 60), c.circle)) << "resting circle";
    EXPECT_TRUE(ui::same_color(px.at(160, 280 - 70), c.background));
    // PLAY's top edge at min(280 + 128 + 20, 456) = 428.
    EXPECT_TRUE(ui::same_color(px.at(160, 426), c.background));
    EXPECT_FALSE(ui::same_color(px.at(160, 431), c.background));
    // The tab bar along the bottom (58 high).
    EXPECT_TRUE(ui::same_color(px.at(5, 560 - 30), kovra_darken(c.background, 10)));
}

TEST_F(AppTest, TabsOpenTheirScreensAndBackComesHome) {
    struct Case {
        int x;
        int screen;
    } cases[] = {{60, SCREEN_HISTORY}, {159, SCREEN_TUTORIAL}, {258, SCREEN_SETTINGS}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen);
        sd::start_with(sd::Config{});
        ui::click(c.x, 531);
        ASSERT_EQ(session().screen, c.screen);
        ui::run_frames(2);
        if (c.screen == SCREEN_SETTINGS) {
            EXPECT_EQ(ui::app()->settings_category, -1);
            // An open page is closed first, then the screen.
            ui::app()->settings_category = 0;
            ui::key_tap(plat::KEY_BACKSPACE);
            EXPECT_EQ(session().screen, SCREEN_SETTINGS);
            EXPECT_EQ(ui::app()->settings_category, -1);
        }
        ui::key_tap(plat::KEY_BACKSPACE);
        EXPECT_EQ(session().screen, SCREEN_HOME);
    }
}

TEST_F(AppTest, BackKeyOnlyClosesAnOpenDialog) {
    struct Case {
        int screen;
        int kind;
    } cases[] = {{SCREEN_HOME, DIALOG_LEAVE_SESSION},
                 {SCREEN_SETTINGS, DIALOG_DELETE_ALL},
                 {SCREEN_HISTORY, DIALOG_HISTORY_DELETE},
                 {SCREEN_RESULTS, DIALOG_LEAVE_SESSION}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen);
        sd::start_with(sd::Config{});
        if (c.screen == SCREEN_RESULTS) {
            std::memcpy(session().hold_times[0].c, "040", 4);
        }
        session().screen = c.screen;
        ui::app()->dialog_open = 1;
        ui::app()->dialog_kind = c.kind;
        ui::key_tap(plat::KEY_BACK);
        EXPECT_EQ(ui::app()->dialog_open, 0);
        EXPECT_EQ(ui::app()->dialog_kind, 0);
        EXPECT_EQ(session().screen, c.screen);
        EXPECT_TRUE(sd::session_files().empty());
    }
}

TEST_F(AppTest, BackKeyOnHomeAndLanguageDoesNothing) {
    EXPECT_EQ(session().screen, SCREEN_LANGUAGE);
    ui::key_tap(plat::KEY_BACKSPACE);
    EXPECT_EQ(session().screen, SCREEN_LANGUAGE);
    sd::start_with(sd::Config{});
    ui::key_tap(plat::KEY_BACKSPACE);
    EXPECT_EQ(session().screen, SCREEN_HOME);
}

TEST_F(AppTest, EmptyFrameDrawsNothing) {
    sd::start_with(sd::Config{});
    int tick = session().tick;
    app_frame(ui::app(), Rectangle{0, 0, 0, 560});
    app_frame(ui::app(), Rectangle{0, 0, 320, -1});
    app_frame(nullptr, Rectangle{0, 0, 320, 560});
    EXPECT_EQ(session().tick, tick);
    ui::run_frames(1);
    EXPECT_EQ(session().tick, tick + 1);
}

TEST_F(AppTest, WindowNeverGetsSmallerThanTheDesignSize) {
    sd::start_with(sd::Config{});
    const int sizes[][2] = {{250, 400}, {300, 900}, {900, 500}};
    for (const auto &size : sizes) {
        ui::resize(size[0], size[1]);
        ui::run_frames(2);
        EXPECT_EQ(g_frame_w, std::max(size[0], 320)) << size[0] << "x" << size[1];
        EXPECT_EQ(g_frame_h, std::max(size[1], 560)) << size[0] << "x" << size[1];
    }
}

TEST_F(AppTest, LargeWindowFollowsTheHeight) {
    sd::start_with(sd::Config{});
    ui::resize(1000, 1200);
    ui::run_frames(2);
    EXPECT_NEAR(g_layout_metrics.ui_scale, 1200.0f / 560.0f, 1e-5);
    EXPECT_EQ(g_frame_w, 1000);
    EXPECT_EQ(g_frame_h, 1200);
    // v = (1200 - S(48) - S(56) - 96 - 64) / 2 = 408, below h = 468.
    EXPECT_EQ(session().max_radius, 408);
    // PLAY's top leaves room under it for the tables' button (S(8) apart,
    // S(26) high) above the tab bar: 1200 - S(56) - S(6) - S(26) - S(8) - 64
    // = 930; 64 high.
    ui::click(500, 930 + 32);
    EXPECT_EQ(session().screen, SCREEN_SESSION);
}

TEST_F(AppTest, ReturningToTheStartReadsTheSettingsAgain) {
    sd::start_with(sd::Config{});
    ui::app()->sound_volume = 10; // changed but never written
    ui::click(sd::PLAY_X, sd::PLAY_Y);
    ASSERT_EQ(session().screen, SCREEN_SESSION);
    ui::click(sd::BACK_X, sd::BACK_Y);
    ui::click(sd::DIALOG2_RIGHT_X, sd::DIALOG_Y);
    ASSERT_EQ(session().screen, SCREEN_HOME);
    EXPECT_EQ(ui::app()->sound_volume, 100);
    EXPECT_EQ(session().phase, PHASE_PAUSE);
    EXPECT_STREQ(session().counter.c, "000");
}

} // namespace

namespace {

// The audio device and the tutorial's pictures wait for the first picture,
// one frame each after it; a later return to the start does them at once.
TEST_F(AppTest, SoundAndPicturesComeAfterTheFirstFrame) {
    AppState *app = ui::app();
    ASSERT_EQ(app->frames_drawn, 0);
    EXPECT_EQ(app->audio_ready, 0);
    EXPECT_EQ(app->angel_texture.id, 0u);
    ui::run_frames(1); // the first picture
    EXPECT_EQ(app->audio_ready, 0);
    EXPECT_EQ(app->angel_texture.id, 0u);
    ui::run_frames(1);
    EXPECT_EQ(app->audio_ready, 1) << "the test's dummy audio device opens";
    EXPECT_EQ(app->angel_texture.id, 0u);
    ui::run_frames(1);
    EXPECT_NE(app->angel_texture.id, 0u);
    EXPECT_NE(app->begin_texture.id, 0u);
    EXPECT_EQ(app->startup_pending, 0);

    // A return to the start on a program already running defers nothing.
    ui::restart_app();
    EXPECT_EQ(app->audio_ready, 1);
    EXPECT_EQ(app->startup_pending, 0);
}

// Without the sound library the program is silent for the whole run: the
// first attempt to open the sound says so on screen, for a few seconds, and
// later returns to the start (which try the device again) say nothing more.
TEST_F(AppTest, AMissingSoundLibraryIsToldOnceARun) {
    AppState *app = ui::app();
    ui::run_frames(2); // the dummy device opens
    for (Sound &cue : app->cue_sounds) {
        plat::unload_sound(cue);
        cue = Sound{};
    }
    plat::close_audio_device();
    plat::set_library_file_for_test(plat::LIBRARY_MIXER, "libvelumo-no-such-mixer.so.0");
    app->audio_ready = 0;
    ui::restart_app();
    EXPECT_EQ(app->audio_ready, 0);
    EXPECT_TRUE(plat::is_library_missing(plat::LIBRARY_MIXER));
    EXPECT_STREQ(app->toast_key, "sound_library_missing");

    // On screen over home's lower part, then gone by itself.
    ui::run_frames(1);
    const ui::Pixels shown = ui::read_rect(0, 300, 320, 200);
    for (int i = 0; i < 10 * 60 && app->toast_frames > 0; i++) ui::run_frames(1);
    EXPECT_EQ(app->toast_frames, 0);
    ui::run_frames(1);
    const ui::Pixels gone = ui::read_rect(0, 300, 320, 200);
    int differing = 0;
    for (int y = 0; y < shown.h; y++)
        for (int x = 0; x < shown.w; x++)
            if (!ui::same_color(shown.at(x, y), gone.at(x, y), 8)) differing++;
    EXPECT_GT(differing, 200) << "the message was drawn";

    ui::restart_app();
    ui::run_frames(1);
    EXPECT_EQ(app->toast_frames, 0) << "said once a run";

    plat::set_library_file_for_test(plat::LIBRARY_MIXER, nullptr);
    ui::restart_app();
    EXPECT_EQ(app->audio_ready, 1);
    EXPECT_FALSE(plat::is_library_missing(plat::LIBRARY_MIXER));
}

} // namespace
