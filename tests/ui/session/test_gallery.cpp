// Pictures of the main path at the design size and a tall window, in a light
// and a dark theme: home, breathing, the hold rings after 2 min 30 s, the
// recovery, both leave dialogs and the results. Written to $VELUMO_TEST_OUT
// for a person to look at; the checks only make sure each state was reached.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "kovra.h"
#include "session/engine.h"
#include "ui/session/session_driver.h"

namespace {

using sd::session;

void shot(const char *what, int w, int h, const char *variant) {
    char name[96];
    std::snprintf(name, sizeof name, "gallery_%s_%dx%d_%s", what, w, h, variant);
    ui::save_screenshot(name);
}

TEST_F(AppTest, Gallery) {
    struct Size {
        int w, h;
    } sizes[] = {{320, 560}, {1000, 1200}};
    struct Variant {
        const char *name;
        int theme, dark;
    } variants[] = {{"light", 0, 0}, {"dark", 3, 1}};
    for (const Size &s : sizes) {
        for (const Variant &v : variants) {
            SCOPED_TRACE(std::string(v.name) + " " + std::to_string(s.w));
            ui::start_app();
            ui::resize(s.w, s.h);
            sd::Config c;
            c.theme = v.theme;
            c.dark = v.dark;
            c.advanced = 1;
            sd::start_with(c);
            ui::run_frames(2);
            ASSERT_EQ(session().screen, SCREEN_HOME);
            shot("home", s.w, s.h, v.name);

            session_start(ui::app());
            ui::run_frames(60);
            shot("countdown", s.w, s.h, v.name);
            session_skip(ui::app());
            ui::run_frames(40);
            ASSERT_EQ(session().phase, PHASE_BREATHE);
            shot("breathing", s.w, s.h, v.name);

            ui::app()->dialog_open = 1;
            ui::app()->dialog_kind = DIALOG_LEAVE_SESSION;
            ui::run_frames(1);
            shot("leave_dialog2", s.w, s.h, v.name);
            ui::app()->dialog_open = 0;
            ui::app()->dialog_kind = 0;

            session_skip(ui::app());
            ASSERT_EQ(session().phase, PHASE_EXHALE_HOLD);
            ui::app()->paused = 1;
            counter3_format(&session().counter, 150);
            session().frame_count = 0;
            ui::run_frames(1);
            shot("hold_2m30s", s.w, s.h, v.name);
            ui::app()->paused = 0;

            breath_end_hold(ui::app());
            ui::run_frames(session().pace + 1);     // the inhale is done
            counter3_format(&session().counter, 4); // four seconds into the hold
            ui::run_frames(1);
            ASSERT_EQ(session().phase, PHASE_INHALE_HOLD);
            shot("recovery", s.w, s.h, v.name);

            ui::app()->dialog_open = 1;
            ui::app()->dialog_kind = DIALOG_LEAVE_SESSION;
            ui::run_frames(1);
            shot("leave_dialog3", s.w, s.h, v.name);
            ui::app()->dialog_open = 0;
            ui::app()->dialog_kind = 0;

            const char *holds[] = {"045", "000", "062", "058"};
            for (int i = 0; i < 4; i++) std::memcpy(session().hold_times[i].c, holds[i], 4);
            session().max_rounds = 4;
            session().round = 3;
            session().screen = SCREEN_RESULTS;
            ui::run_frames(2);
            ASSERT_EQ(session().screen, SCREEN_RESULTS);
            shot("results", s.w, s.h, v.name);
        }
    }
    ui::resize(320, 560);
}

} // namespace
