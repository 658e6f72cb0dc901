// Helpers shared by the session and shell UI tests: a prepared settings file
// (so a test starts on the home screen with a short session configured), the
// positions of the controls at 320x560, and walking the frames to a phase.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/data.h"
#include "session/engine.h"
#include "ui/fixture/fixture.h"
#include "ui/fixture/prepared_settings.h"

namespace sd {

// A short session at the fastest pace, progressive start off.
struct Config : ui::PreparedSettings {
    Config() {
        speed = 12;
        rounds = 2;
        breaths = 15;
        progressive = 0;
    }
};

using ui::read_file;
using ui::settings_path;

// Writes the settings file and returns to the start, as a second program start would.
inline void start_with(const Config &c) {
    ui::write_settings(c);
    ui::restart_app();
    ui::run_frames(1);
}

// Control centres at 320x560.
constexpr int PLAY_X = 160, PLAY_Y = 443;
constexpr int BACK_X = 34, BACK_Y = 34;
constexpr int SPEAKER_X = 286, SPEAKER_Y = 34;
constexpr int RESTART_X = 105, PAUSE_X = 160, SKIP_X = 215, ADVANCED_Y = 532;
constexpr int BREATH_X = 160, BREATH_Y = 447;
constexpr int DIALOG_Y = 326;
constexpr int DIALOG2_LEFT_X = 104, DIALOG2_RIGHT_X = 216;
constexpr int DIALOG3_X[3] = {62, 160, 258};
constexpr int RESULTS_DISCARD_X = 86, RESULTS_SAVE_X = 234, RESULTS_BUTTON_Y = 535;

inline BreathState &session() { return ui::app()->session; }

// Runs frames until the session reaches the phase (or leaves the screen);
// false when it did not within the limit.
inline bool run_until_phase(int phase, int limit = 20000) {
    for (int i = 0; i < limit; i++) {
        if (session().phase == phase || session().screen != SCREEN_SESSION) break;
        ui::run_frames(1);
    }
    return session().phase == phase;
}

inline bool run_until_screen(int screen, int limit = 20000) {
    for (int i = 0; i < limit && session().screen != screen; i++) ui::run_frames(1);
    return session().screen == screen;
}

inline std::vector<std::string> session_files() {
    std::vector<std::string> out;
    data_walk_sessions(
        [](const char *path, void *user) {
            static_cast<std::vector<std::string> *>(user)->push_back(path);
            return 1;
        },
        &out);
    return out;
}

} // namespace sd
