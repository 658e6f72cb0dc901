// Pictures of the first contraction for a person to look at: the hold with
// its button and once marked, the results, the day editor and the Progress
// chart's line and key, at the design size and a large window, light and
// dark, in German and Japanese. Written to $VELUMO_TEST_OUT; the checks only
// make sure each view was reached.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ui/history/history_driver.h"

namespace {

using hd::hs;

class ContractionGallery : public AppTest {
  protected:
    void TearDown() override {
        history_set_clock_for_test(nullptr);
        history_invalidate();
        AppTest::TearDown();
    }
};

void write_marks(const std::string &session, const char *text) {
    char path[512];
    ASSERT_EQ(data_contraction_path(session.c_str(), path, sizeof path), 1);
    FILE *f = std::fopen(path, "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
}

TEST_F(ContractionGallery, HoldResultsEditorAndProgressInEveryLook) {
    struct Size {
        int w, h;
    } sizes[] = {{320, 560}, {1000, 1200}};
    for (const char *lang : {"en", "de", "ja"}) {
        for (int dark = 0; dark <= 1; dark++) {
            for (const Size &sz : sizes) {
                char name[96];
                std::snprintf(name, sizeof name, "contraction_%s_%s_%dx%d", lang, dark ? "dark" : "light", sz.w, sz.h);
                SCOPED_TRACE(name);
                const std::string base = name;
                ui::resize(320, 560); // PLAY and the history tab are found at the design size
                ui::start_app();
                sd::Config cfg;
                cfg.language = lang;
                cfg.dark = dark;
                cfg.rounds = 2;
                sd::start_with(cfg);
                ui::click(sd::PLAY_X, sd::PLAY_Y);
                ui::resize(sz.w, sz.h);
                ASSERT_TRUE(sd::run_until_phase(PHASE_EXHALE_HOLD));
                ui::mouse_move(1, sz.h - 1);
                ui::run_frames(100);
                ui::save_screenshot((base + "_hold").c_str());
                ui::key_tap(plat::KEY_C);
                ui::run_frames(60);
                ASSERT_NE(sd::session().contractions[0], CONTRACTION_NONE);
                ui::save_screenshot((base + "_marked").c_str());
                session_skip(ui::app());
                ASSERT_TRUE(sd::run_until_phase(PHASE_EXHALE_HOLD));
                ui::run_frames(200);
                session_skip(ui::app());
                ASSERT_TRUE(sd::run_until_screen(SCREEN_RESULTS));
                ui::run_frames(2);
                ui::save_screenshot((base + "_results").c_str());

                // A month of practice, most days with their marks.
                hd::Tree t = hd::write_tree();
                write_marks(t.evening, "60 25\n70 -\n80 41\n");
                write_marks(t.morning, "40 18\n50 22\n");
                for (int d = 1; d <= 14; d++) {
                    const int hold = 70 + d * 3;
                    const std::string s = hd::write_session(2026, 6, d, 7, 30, 0, {hold, hold + 8});
                    char text[64];
                    std::snprintf(text, sizeof text, "%d %d\n%d %d\n", hold, 30 + d, hold + 8, 34 + d);
                    if (d % 5 != 0) write_marks(s, text);
                }
                ui::resize(320, 560);
                hd::open_history(cfg);
                ui::resize(sz.w, sz.h);
                ui::mouse_move(1, sz.h - 1);
                hs().selected_year = 2026;
                hs().selected_month = 6;
                hs().selected_day = 15;
                hs().level = HISTORY_LEVEL_EDIT;
                ui::run_frames(2);
                ASSERT_EQ(sd::session().screen, SCREEN_HISTORY);
                ui::save_screenshot((base + "_editor").c_str());

                hs().view = HISTORY_VIEW_PROGRESS;
                ui::run_frames(2);
                ui::save_screenshot((base + "_progress").c_str());
            }
        }
    }
}

} // namespace
