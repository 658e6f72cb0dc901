// The keyboard as a person uses it: a held key acts once however long the
// system repeats it, Escape means what it means on each screen (it ends the
// program only where there is nothing to go back from), and a whole practice
// runs from the home screen to a saved file without the mouse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kovra.h"

#include "settings/language_picker.h"
#include "ui/session/session_driver.h"

namespace {

using sd::session;

constexpr int HELD_FRAMES = 40;

AppState &st() { return *ui::app(); }

// ---- A held key is one action ----

TEST_F(AppTest, HeldKeyActsOncePerPress) {
    // Settings page open, Backspace held: the page closes, the screen stays.
    sd::start_with(sd::Config{});
    ui::click(260, 531); // the settings tab
    ASSERT_EQ(session().screen, SCREEN_SETTINGS);
    st().settings_category = 0;
    ui::key_hold(plat::KEY_BACKSPACE, HELD_FRAMES);
    EXPECT_EQ(session().screen, SCREEN_SETTINGS);
    EXPECT_EQ(st().settings_category, -1);

    // First-run tutorial, Right held: one page on, not finished.
    sd::Config first;
    first.tutorial_seen = 0;
    sd::start_with(first);
    ASSERT_EQ(session().screen, SCREEN_TUTORIAL);
    ui::key_hold(plat::KEY_RIGHT, HELD_FRAMES);
    EXPECT_EQ(session().screen, SCREEN_TUTORIAL);
    EXPECT_EQ(st().tutorial_page, 1);
    EXPECT_EQ(st().tutorial_seen, 0);

    // Session, Backspace held: the leave dialog opens and stays open.
    sd::start_with(sd::Config{});
    ui::click(sd::PLAY_X, sd::PLAY_Y);
    ASSERT_EQ(session().screen, SCREEN_SESSION);
    ui::key_hold(plat::KEY_BACKSPACE, HELD_FRAMES);
    EXPECT_EQ(session().screen, SCREEN_SESSION);
    EXPECT_EQ(st().dialog_open, 1);
    EXPECT_EQ(st().dialog_kind, DIALOG_LEAVE_SESSION);

    // Home, Enter held: one session started, not a second one over it.
    sd::start_with(sd::Config{});
    ui::key_hold(plat::KEY_ENTER, HELD_FRAMES);
    EXPECT_EQ(session().screen, SCREEN_SESSION);
    EXPECT_EQ(session().phase, PHASE_PAUSE);
    EXPECT_EQ(session().frame_count, HELD_FRAMES) << "the countdown ran on undisturbed";
}

// ---- Escape ----

struct EscapeCase {
    const char *where;
    void (*arrange)();
    int screen;      // afterwards
    int quits;       // the program asked to end
    int dialog;      // dialog_open afterwards
    void (*check)(); // anything else, may be null
};

void at_home() { sd::start_with(sd::Config{}); }
void at_language() {
    sd::Config c;
    c.language = "";
    c.tutorial_seen = 0;
    sd::start_with(c);
}
void at_tutorial() {
    sd::Config c;
    c.tutorial_seen = 0;
    sd::start_with(c);
}
void at_settings() {
    at_home();
    ui::click(260, 531);
}
void at_settings_dialog() {
    at_settings();
    st().dialog_open = 1;
    st().dialog_kind = DIALOG_DELETE_ALL;
    ui::run_frames(1);
}
void at_language_list_open() {
    at_language();
    kovra_dropdown_state(LANGUAGE_PICKER_LIST)->open = 1;
    ui::run_frames(1);
}
void in_session() {
    at_home();
    ui::click(sd::PLAY_X, sd::PLAY_Y);
    ui::run_frames(30);
}
void in_paused_session() {
    sd::Config c;
    c.advanced = 1;
    sd::start_with(c);
    ui::click(sd::PLAY_X, sd::PLAY_Y);
    ui::click(sd::PAUSE_X, sd::ADVANCED_Y);
}
void in_session_dialog() {
    in_session();
    ui::key_tap(plat::KEY_BACKSPACE);
}
void in_session_volume() {
    in_session();
    ui::click(sd::SPEAKER_X, sd::SPEAKER_Y);
}
void at_results() {
    at_home();
    std::memcpy(session().hold_times[0].c, "042", 4);
    session().max_rounds = 1;
    session().round = 0;
    session().screen = SCREEN_RESULTS;
    ui::run_frames(1);
}

void no_dropdown_open() { EXPECT_EQ(kovra_dropdown_state(LANGUAGE_PICKER_LIST)->open, 0); }
void volume_closed() { EXPECT_EQ(st().volume_panel_open, 0); }
void still_paused_and_running() {
    EXPECT_EQ(st().paused, 1);
    EXPECT_EQ(st().dialog_kind, DIALOG_LEAVE_SESSION) << "a paused session asks too";
}
void saved_one_file() { EXPECT_EQ(sd::session_files().size(), 1u); }

TEST_F(AppTest, EscapeOnEveryScreen) {
    const EscapeCase cases[] = {
        {"home", at_home, SCREEN_HOME, 1, 0, nullptr},
        {"language picker", at_language, SCREEN_LANGUAGE, 1, 0, nullptr},
        {"language picker with its list open", at_language_list_open, SCREEN_LANGUAGE, 0, 0, no_dropdown_open},
        {"tutorial", at_tutorial, SCREEN_HOME, 1, 0, nullptr}, // finished on the way out, as specified
        {"settings", at_settings, SCREEN_SETTINGS, 1, 0, nullptr},
        {"settings with a dialog open", at_settings_dialog, SCREEN_SETTINGS, 0, 0, nullptr},
        {"session", in_session, SCREEN_SESSION, 0, 1, nullptr},
        {"paused session", in_paused_session, SCREEN_SESSION, 0, 1, still_paused_and_running},
        {"session with the leave dialog", in_session_dialog, SCREEN_SESSION, 0, 0, nullptr},
        {"session with the volume panel", in_session_volume, SCREEN_SESSION, 0, 0, volume_closed},
        {"results", at_results, SCREEN_HOME, 0, 0, saved_one_file},
    };
    for (const EscapeCase &c : cases) {
        SCOPED_TRACE(c.where);
        ui::start_app();
        c.arrange();
        ASSERT_EQ(st().quit_requested, 0);
        ui::key_tap(plat::KEY_ESCAPE);
        EXPECT_EQ(session().screen, c.screen);
        EXPECT_EQ(st().quit_requested, c.quits);
        EXPECT_EQ(st().dialog_open, c.dialog);
        if (c.check) c.check();
    }
}

// ---- The language picker by keyboard ----

TEST_F(AppTest, LanguagePickerByKeyboard) {
    ASSERT_EQ(session().screen, SCREEN_LANGUAGE);
    ASSERT_EQ(st().language_index, 0);
    ui::key_tap(plat::KEY_UP);
    EXPECT_EQ(st().language_index, 0) << "no wrap above the first";
    ui::key_tap(plat::KEY_DOWN);
    ui::key_tap(plat::KEY_DOWN);
    int chosen = st().language_index;
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(st().language_chosen, 1) << "each step is applied and written";
    std::string file = sd::read_file(sd::settings_path());
    EXPECT_NE(file.find(std::string("language ") + st().language + "\n"), std::string::npos) << file;
    ui::key_tap(plat::KEY_UP);
    EXPECT_EQ(st().language_index, 1);
    // Enter on an open list closes it; the next Enter goes on.
    kovra_dropdown_state(LANGUAGE_PICKER_LIST)->open = 1;
    ui::key_tap(plat::KEY_ENTER);
    EXPECT_EQ(session().screen, SCREEN_LANGUAGE);
    EXPECT_EQ(kovra_dropdown_state(LANGUAGE_PICKER_LIST)->open, 0);
    ui::key_tap(plat::KEY_ENTER);
    EXPECT_EQ(session().screen, SCREEN_TUTORIAL);
}

// ---- A whole practice without the mouse ----

TEST_F(AppTest, PracticeFromHomeToASavedFileByKeyboard) {
    for (int start_key : {(int)plat::KEY_ENTER, (int)plat::KEY_SPACE}) {
        SCOPED_TRACE(start_key);
        ui::start_app();
        sd::Config c;
        c.rounds = 1;
        sd::start_with(c);
        ui::key_tap(start_key);
        ASSERT_EQ(session().screen, SCREEN_SESSION);
        ASSERT_TRUE(sd::run_until_phase(PHASE_EXHALE_HOLD));
        ui::run_frames(200);
        ui::key_tap(plat::KEY_SPACE);
        ASSERT_EQ(session().phase, PHASE_INHALE_HOLD);
        ASSERT_TRUE(sd::run_until_screen(SCREEN_RESULTS));
        ui::run_frames(1);
        EXPECT_TRUE(sd::session_files().empty());
        ui::key_tap(plat::KEY_ENTER);
        EXPECT_EQ(session().screen, SCREEN_HOME);
        std::vector<std::string> files = sd::session_files();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(sd::read_file(files[0]), "3\n");
    }
}

} // namespace
