// A save the data store refuses keeps the results on screen and says why above
// the buttons, in the user's language; once the cause is gone, Save goes on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "data/data.h"
#include "kovra.h"
#include "session/engine.h"
#include "ui/session/session_driver.h"

namespace {

using sd::session;

// Pixels of the error colour between the rows and the buttons.
int refusal_ink() {
    const Color ink = kovra_error_color(app_colors.background);
    ui::Pixels px = ui::read_rect(0, 400, 320, 110);
    int n = 0;
    for (int y = 0; y < px.h; y++)
        for (int x = 0; x < px.w; x++) n += ui::same_color(px.at(x, y), ink, 8);
    return n;
}

TEST_F(AppTest, RefusedSaveOfTheResultsSaysWhyAndCanBeTriedAgain) {
    for (const char *lang : {"en", "de"}) {
        SCOPED_TRACE(lang);
        ui::start_app();
        sd::Config c;
        c.language = lang;
        sd::start_with(c);
        // This year's directory is taken by a file: no day directory can be made.
        const time_t now = time(nullptr);
        struct tm tm;
        localtime_r(&now, &tm);
        const std::string blocker = std::string(data_root_dir()) + "/" + std::to_string(tm.tm_year + 1900);
        FILE *f = std::fopen(blocker.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);

        for (int i = 0; i < BREATH_MAX_ROUNDS; i++) counter3_format(&session().hold_times[i], i < 2 ? 61 + i : 0);
        session().max_rounds = 2;
        session().round = 1;
        session().screen = SCREEN_RESULTS;
        ui::run_frames(2);
        EXPECT_EQ(refusal_ink(), 0);

        ui::click(sd::RESULTS_SAVE_X, sd::RESULTS_BUTTON_Y);
        ui::run_frames(1);
        EXPECT_EQ(session().screen, SCREEN_RESULTS);
        EXPECT_EQ(ui::app()->session_saved, 0);
        ASSERT_NE(ui::app()->save_refusal, nullptr);
        EXPECT_STREQ(ui::app()->save_refusal, "refused_write");
        EXPECT_GT(refusal_ink(), 20) << "the reason is drawn";
        ui::save_screenshot((std::string("results_refused_save_") + lang).c_str());

        ASSERT_EQ(unlink(blocker.c_str()), 0);
        ui::click(sd::RESULTS_SAVE_X, sd::RESULTS_BUTTON_Y);
        ui::run_frames(1);
        EXPECT_NE(session().screen, SCREEN_RESULTS);
        EXPECT_EQ(sd::session_files().size(), 1u);
        EXPECT_EQ(ui::app()->save_refusal, nullptr);
    }
}

} // namespace
