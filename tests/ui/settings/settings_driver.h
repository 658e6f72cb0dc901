// Helpers shared by the settings and tutorial UI tests: a prepared settings
// file written before a (re)start, the file read back as key/value pairs, the
// positions of the controls at 320x560, and opening a settings tab.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "data/data.h"
#include "kovra.h"
#include "locale/locale.h"
#include "session/engine.h"
#include "ui/fixture/fixture.h"
#include "ui/fixture/prepared_settings.h"

namespace st {

using Config = ui::PreparedSettings;

// Saves n sessions of two rounds through the store, an hour apart on a clock
// of the tests' own (so no two share a second), first holds 40..89 in turn.
inline time_t g_save_clock = 1700000000;
inline time_t save_clock() { return g_save_clock; }
inline void save_sessions(int n) {
    data_set_clock_for_test(save_clock);
    for (int i = 0; i < n; i++) {
        g_save_clock += 3600;
        const int holds[2] = {40 + i % 50, 50};
        ASSERT_EQ(data_save_session(holds, 2, nullptr, 0), 1);
    }
    data_set_clock_for_test(nullptr);
}

using ui::read_file;
using ui::settings_path;

// A settings file as key -> value ("" for a key with an empty value): the
// shared settings.ini, or this computer's own file (full screen, reminder,
// backups).
inline std::map<std::string, std::string> read_settings(bool computer = false) {
    std::map<std::string, std::string> out;
    const std::string path = computer ? ui::data_dir() + "/Velu/" + DATA_COMPUTER_FILE : settings_path();
    std::istringstream in(read_file(path));
    std::string line;
    while (std::getline(in, line)) {
        size_t sp = line.find(' ');
        if (sp == std::string::npos) continue;
        out[line.substr(0, sp)] = line.substr(sp + 1);
    }
    return out;
}

// Removes the settings file so a later write can be noticed.
inline void forget_settings_file() { std::remove(settings_path().c_str()); }
inline bool settings_file_exists() {
    struct stat sb;
    return ::stat(settings_path().c_str(), &sb) == 0;
}

// Writes the settings file and starts again, as the next program start would.
inline void start_with(const Config &c) {
    ui::write_settings(c);
    kovra_widgets_reset();
    ui::restart_app();
    ui::run_frames(1);
}

inline AppState &app() { return *ui::app(); }

// ---- Positions at 320x560 (scale 1: header 60, column x 12..308) ----
constexpr int COL_X = 12, COL_W = 296;
constexpr int ROW_Y[3] = {128, 260, 392}; // category row centres
constexpr int TAB_Y = 88;                 // tab row centre
inline int tab_x(int i, int count) { return COL_X + i * (COL_W / count) + COL_W / count / 2; }
constexpr int BACK_X = 25, BACK_Y = 25, CLOSE_X = 289;
constexpr int CONTENT_Y = 124; // first row of a tab's content
// Breathing tab
constexpr int SPEED_TRACK_Y = CONTENT_Y + 200 + 28 + 4;
constexpr int PROGRESSIVE_Y = CONTENT_Y + 275 + 26 + 15;
constexpr int START_BUTTON_Y = CONTENT_Y + 275 + 26 + 30 + 20 + 18;
// Session tab
constexpr int SESSION_Y1 = CONTENT_Y + 20;
constexpr int HOLD_CHOICE_Y = SESSION_Y1 + 198 + 26 + 18;
constexpr int RESET_Y = SESSION_Y1 + 198 + 26 + 52 + 26 + 30 + 20 + 18;
// x of value v on a slider of the column from lo to hi
inline int slider_x(int v, int lo, int hi, int x = COL_X, int w = COL_W) {
    return x + (int)((float)(v - lo) / (float)(hi - lo) * (float)w + 0.5f);
}

// The settings screen on a page and tab, from the home screen, by clicks.
inline void open_settings() {
    app().session.screen = SCREEN_HOME;
    ui::click(258, 531);
    ASSERT_EQ(app().session.screen, SCREEN_SETTINGS);
    ASSERT_EQ(app().settings_category, -1);
}
inline void open_tab(int category, int tab) {
    open_settings();
    ui::click(160, ROW_Y[category]);
    ASSERT_EQ(app().settings_category, category);
    const int count = category == 2 ? 2 : 3;
    if (tab > 0) ui::click(tab_x(tab, count), TAB_Y);
    ASSERT_EQ(app().settings_tab, tab);
}

// Press at (x, y), drag to x2 over a few frames, release.
inline void drag(int x, int y, int x2) {
    ui::mouse_move(x, y);
    ui::mouse_down();
    ui::run_frames(1);
    ui::mouse_move((x + x2) / 2, y);
    ui::run_frames(1);
    ui::mouse_move(x2, y);
    ui::run_frames(1);
    ui::mouse_up();
    ui::run_frames(1);
}

} // namespace st
