// Pictures of the tables' screens at the design size and a tall window, light
// and dark, in English, German and Japanese: the choice with a max test to
// base on and without one (the max test and its calm breathing), the safety
// note, a rest, a hold with its mark, the summary, the day with a session's
// program and the charts. Written to $VELUMO_TEST_OUT for a person to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "data/data.h"
#include "history/history.h"
#include "kovra.h"
#include "locale/locale.h"
#include "tables/table_plan.h"
#include "tables/tables_screen.h"
#include "ui/fixture/fixture.h"
#include "ui/fixture/prepared_settings.h"

namespace {

void shot(const char *what, int w, int h, const char *variant, const char *language) {
    char name[128];
    std::snprintf(name, sizeof name, "gallery_tables_%s_%dx%d_%s_%s", what, w, h, variant, language);
    ui::save_screenshot(name);
}

void run_until(int step, bool hold) {
    for (int i = 0; i < 20000; i++) {
        bool in_hold = false;
        const int now = tables_step_for_test(&in_hold);
        if (now < 0 || (now == step && in_hold == hold)) return;
        ui::run_frames(1);
    }
}

// Tabs to the screen's Start and presses it.
void press_start() {
    for (int i = 0; i < 12; i++) {
        ui::key_tap(plat::KEY_TAB);
        const KovraFocusInfo f = kovra_focus_info();
        if (f.label && std::string(f.label) == locale_get("table_start")) break;
    }
    ui::key_tap(plat::KEY_ENTER);
}

} // namespace

TEST_F(AppTest, TablesGallery) {
    struct Size {
        int w, h;
    } sizes[] = {{320, 560}, {1000, 1200}};
    struct Variant {
        const char *name;
        int theme, dark;
    } variants[] = {{"light", 0, 0}, {"dark", 3, 1}};
    for (const char *language : {"en", "de", "ja"}) {
        for (const Size &s : sizes) {
            for (const Variant &v : variants) {
                SCOPED_TRACE(std::string(language) + " " + v.name + " " + std::to_string(s.w));
                ui::start_app();
                ui::resize(s.w, s.h);
                ui::PreparedSettings c;
                c.theme = v.theme;
                c.dark = v.dark;
                c.language = language;
                ui::write_settings(c);
                ui::restart_app();
                ui::run_frames(2);
                shot("home", s.w, s.h, v.name, language);

                tables_open(ui::app());
                ui::run_frames(2);
                shot("choose_no_best", s.w, s.h, v.name, language);

                // The max test's calm breathing before its hold.
                ui::app()->tables_safety_seen = TABLE_SAFETY_VERSION;
                table_set_short_plan("1x30");
                press_start();
                ui::run_frames(70);
                shot("max_prepare", s.w, s.h, v.name, language);
                tables_back(ui::app());
                table_set_short_plan(nullptr);
                ui::key_tap(plat::KEY_ESCAPE);

                // A breathing session, with the program it ran beside it.
                const int best[] = {150};
                char session[512];
                ASSERT_EQ(data_save_session(best, 1, session, sizeof session), 1);
                SessionProgram program{};
                std::snprintf(program.name, sizeof program.name, "%s", "Classic");
                program.rounds = 4;
                program.breaths = 30;
                program.speed = 6;
                ASSERT_EQ(data_write_program(session, program), 1);
                const char *test = "kind max\nbest 95\nfinished 1\nstep 120 120 0 95 stopped -\n";
                ASSERT_EQ(data_save_table(test, std::strlen(test), nullptr, 0), 1);
                tables_open(ui::app());
                ui::run_frames(2);
                shot("choose_co2", s.w, s.h, v.name, language);

                ui::key_tap(plat::KEY_ESCAPE);
                tables_open(ui::app());
                ui::run_frames(1);
                // The O2 table: the kind row's second button.
                ui::app()->tables_safety_seen = 0;
                ui::key_tap(plat::KEY_TAB);
                ui::key_tap(plat::KEY_TAB);
                ui::key_tap(plat::KEY_RIGHT);
                ui::key_tap(plat::KEY_ENTER);
                ui::run_frames(2);
                shot("choose_o2", s.w, s.h, v.name, language);

                // Start: the safety note, then the table itself.
                press_start();
                ui::run_frames(2);
                shot("safety", s.w, s.h, v.name, language);
                ui::app()->tables_safety_seen = TABLE_SAFETY_VERSION;
                ui::key_tap(plat::KEY_ESCAPE);
                ui::run_frames(1);

                table_set_short_plan("4x3");
                tables_open(ui::app());
                ui::run_frames(1);
                press_start();
                ui::run_frames(50);
                shot("rest", s.w, s.h, v.name, language);
                run_until(0, true);
                ui::run_frames(70);
                ui::key_tap(plat::KEY_C);
                ui::run_frames(30);
                shot("hold", s.w, s.h, v.name, language);
                run_until(1, true);
                ui::key_tap(plat::KEY_SPACE);
                run_until(99, false);
                ui::run_frames(2);
                shot("done", s.w, s.h, v.name, language);
                table_set_short_plan(nullptr);

                // The history's day with the table beside the session, and
                // the chart of both.
                ui::key_tap(plat::KEY_ESCAPE);
                history_open(ui::app());
                ui::run_frames(2);
                ui::app()->history.level = HISTORY_LEVEL_DAY;
                ui::run_frames(2);
                shot("history_day", s.w, s.h, v.name, language);
                // The day editor: the session's program beside its time.
                ui::app()->history.level = HISTORY_LEVEL_EDIT;
                ui::run_frames(2);
                shot("history_edit", s.w, s.h, v.name, language);
                ui::app()->history.level = HISTORY_LEVEL_DAY;
                ui::app()->history.view = HISTORY_VIEW_PROGRESS;
                ui::app()->history.progress_source = PROGRESS_SOURCE_BOTH;
                ui::run_frames(2);
                shot("progress_both", s.w, s.h, v.name, language);
                ui::app()->history.progress_source = PROGRESS_SOURCE_TABLES;
                ui::run_frames(2);
                shot("progress_tables", s.w, s.h, v.name, language);
                ui::app()->history.view = HISTORY_VIEW_LIST;
                ui::app()->history.progress_source = PROGRESS_SOURCE_BREATHING;
            }
        }
    }
}
