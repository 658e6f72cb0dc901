// Programs on home: the chosen program's name under the circle, switched by
// the Left and Right keys and by clicks, each choice carried into the
// settings and the programs file and into the next practice.
#include <gtest/gtest.h>

#include <string>

#include "kovra.h"
#include "settings/programs.h"
#include "ui/session/session_driver.h"

namespace {

using sd::session;

// The switcher's row at 320x560: the name in the middle, a step each side.
constexpr int ROW_Y = 403, NAME_X = 160, PREV_X = 42, NEXT_X = 278;

std::string programs_file() { return sd::read_file(ui::data_dir() + "/Velu/programs.ini"); }

int chosen() { return ui::app()->programs.chosen; }

TEST_F(AppTest, HomeSwitchesProgramsByKeysAndClicks) {
    // The short test session matches no program: the user's own settings.
    sd::start_with(sd::Config{});
    ASSERT_EQ(session().screen, SCREEN_HOME);
    EXPECT_EQ(chosen(), -1);
    ui::run_frames(1);
    const ui::Pixels own = ui::read_rect(40, ROW_Y - 15, 240, 30);

    struct Step {
        const char *what;
        int key; // or a click at x when 0
        int x;
        int chosen;
    } steps[] = {
        {"Right: the first program", plat::KEY_RIGHT, 0, 0},
        {"Right: the next", plat::KEY_RIGHT, 0, 1},
        {"Left: back", plat::KEY_LEFT, 0, 0},
        {"Left from the first wraps to the last", plat::KEY_LEFT, 0, 2},
        {"a click on the name steps on, wrapping", 0, NAME_X, 0},
        {"the step on", 0, NEXT_X, 1},
        {"the step back", 0, PREV_X, 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        if (s.key)
            ui::key_tap(s.key);
        else
            ui::click(s.x, ROW_Y);
        ASSERT_EQ(session().screen, SCREEN_HOME);
        ASSERT_EQ(chosen(), s.chosen);
        const ProgramValues v = ui::app()->programs.items[s.chosen].values;
        EXPECT_TRUE(program_values_equal(programs_current_values(ui::app()), v));
        EXPECT_NE(programs_file().find("chosen " + std::to_string(s.chosen) + "\n"), std::string::npos);
        EXPECT_NE(sd::read_file(sd::settings_path()).find("max_rounds " + std::to_string(v.rounds) + "\n"),
                  std::string::npos);
    }
    // The row shows the program's name now, not the words for the own settings.
    ui::run_frames(1);
    const ui::Pixels gentle = ui::read_rect(40, ROW_Y - 15, 240, 30);
    EXPECT_NE(own.rgba, gentle.rgba);

    // A hidden program is passed over, and the choice lasts to the next start.
    programs_remove(ui::app(), 1);
    ui::key_tap(plat::KEY_RIGHT);
    EXPECT_EQ(chosen(), 2);
    ui::restart_app();
    ui::run_frames(1);
    EXPECT_EQ(chosen(), 2);

    // The practice runs with the chosen program's rounds.
    ui::key_tap(plat::KEY_LEFT);
    ASSERT_EQ(chosen(), 0);
    ui::click(sd::PLAY_X, sd::PLAY_Y);
    ASSERT_EQ(session().screen, SCREEN_SESSION);
    EXPECT_EQ(session().max_rounds, program_builtin_values(PROGRAM_GENTLE).rounds);
    EXPECT_EQ(counter3_parse(&session().max_breaths), program_builtin_values(PROGRAM_GENTLE).breaths);
}

TEST_F(AppTest, HomeWithEveryProgramHiddenHasNoSwitcher) {
    sd::start_with(sd::Config{});
    for (int i = 0; i < 3; i++) programs_remove(ui::app(), i);
    ui::run_frames(1);
    const KovraColors &c = app_colors;
    // The row is plain background, and the keys change nothing.
    const ui::Pixels row = ui::read_rect(30, ROW_Y - 15, 260, 30);
    for (int y = 0; y < row.h; y += 3)
        for (int x = 0; x < row.w; x += 3) ASSERT_TRUE(ui::same_color(row.at(x, y), c.background, 8)) << x << "," << y;
    ui::key_tap(plat::KEY_RIGHT);
    EXPECT_EQ(chosen(), -1);
    EXPECT_EQ(session().speed, 12);
}

} // namespace
