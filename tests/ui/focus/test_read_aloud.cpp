// Reading aloud, as a logging speech server would hear it: a dialog's text
// and then the button it focuses (queued, not cut off), the interface's
// phrases between the guidance's rather than dropped, the interface's
// language told, and the texts that appear or change (tutorial pages with
// their safety advice, notices, settings pages, figures, a program changed
// by a key) read as they do.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kovra.h"
#include "speech/speech.h"
#include "ui/fixture/fixture.h"
#include "ui/settings/settings_driver.h"

namespace {

std::string focused() { return kovra_focus_info().label ? kovra_focus_info().label : ""; }

void press(int key) { ui::key_tap(key); }

bool tab_to(const std::string &label) {
    for (int i = 0; i < 40; i++) {
        press(plat::KEY_TAB);
        if (focused() == label) return true;
    }
    return false;
}

// The index of the first phrase said that holds `part`, -1 when none.
int heard_at(const std::string &part) {
    const std::vector<std::string> &r = speech_recorded();
    for (size_t i = 0; i < r.size(); i++)
        if (r[i].find(part) != std::string::npos) return (int)i;
    return -1;
}

// Frames until a phrase holding `part` is said: while the guidance speaks
// (its clip plays in real time) the interface waits, so the bound is wall
// time, generous.
bool heard_within(const std::string &part, int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (heard_at(part) < 0 && std::chrono::steady_clock::now() < deadline) {
        ui::run_frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return heard_at(part) >= 0;
}

std::string all_heard() {
    std::string out;
    for (const std::string &s : speech_recorded()) out += "[" + s + "] ";
    return out;
}

class ReadAloud : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        start(st::Config{});
    }
    void start(const st::Config &c) {
        st::start_with(c);
        ui::mouse_move(-50, -50);
        ui::run_frames(2);
        app()->read_aloud = READ_ALOUD_ON;
        speech_record_for_test(true);
        speech_clear_recorded();
    }
    void TearDown() override {
        speech_set_guidance_active(false);
        speech_record_for_test(false);
        speech_clear_recorded();
        AppTest::TearDown();
    }
};

TEST_F(ReadAloud, ADialogsTextIsHeardThenTheButtonItFocuses) {
    st::save_sessions(2);
    st::open_tab(2, 0); // Data
    ASSERT_TRUE(tab_to(locale_get("delete_all_data_button")));
    speech_clear_recorded();
    press(plat::KEY_ENTER);
    ui::run_frames(4);
    const std::vector<std::string> &log = speech_log();
    auto said = [&](const std::string &start) {
        return std::find_if(log.begin(), log.end(),
                            [&](const std::string &l) { return l.rfind("SAY " + start, 0) == 0; });
    };
    const auto text = said(locale_get("delete_all_data_title"));
    ASSERT_NE(text, log.end()) << all_heard();
    const auto button = said(locale_get("cancel_button"));
    ASSERT_NE(button, log.end()) << all_heard();
    EXPECT_LT(text, button);
    EXPECT_EQ(std::find(text, button, "CANCEL"), button) << "the button's name queues after the text";
}

TEST_F(ReadAloud, DuringGuidanceThePhrasesWaitForItsPauseAndAreNotDropped) {
    speech_set_guidance_active(true);
    speech_set_guidance_speaking(true);
    EXPECT_TRUE(speech_say("Back, button", SPEECH_INTERFACE));
    EXPECT_TRUE(speech_say("Volume, button", SPEECH_INTERFACE));
    EXPECT_TRUE(speech_recorded().empty()) << "not over the guidance";
    speech_set_guidance_speaking(false);
    EXPECT_EQ(speech_recorded(), (std::vector<std::string>{"Back, button", "Volume, button"}));
    EXPECT_EQ(std::count(speech_log().begin(), speech_log().end(), "CANCEL"), 0) << "the guidance is never cut";
    speech_set_guidance_active(false);

    // A real practice with the voice: Tab is read (between phrases), and so
    // is the leave dialog.
    st::Config c;
    c.rounds = 1;
    start(c);
    app()->guidance = GUIDANCE_VOICE;
    ASSERT_TRUE(tab_to("PLAY"));
    press(plat::KEY_ENTER);
    ASSERT_EQ(app()->session.screen, SCREEN_SESSION);
    speech_clear_recorded();
    press(plat::KEY_TAB);
    EXPECT_TRUE(heard_within("Back")) << all_heard();
    press(plat::KEY_ESCAPE);
    EXPECT_TRUE(heard_within(locale_get("exit_session_title"))) << all_heard();
}

TEST_F(ReadAloud, TheInterfacesLanguageIsTold) {
    st::Config c;
    c.language = "de";
    start(c);
    press(plat::KEY_TAB);
    const std::vector<std::string> &log = speech_log();
    ASSERT_FALSE(log.empty());
    const auto lang = std::find(log.begin(), log.end(), "LANGUAGE de");
    ASSERT_NE(lang, log.end()) << all_heard();
    const auto say = std::find_if(log.begin(), log.end(), [](const std::string &l) { return l.rfind("SAY ", 0) == 0; });
    EXPECT_LT(lang, say) << "told before the first phrase";
}

TEST_F(ReadAloud, TutorialPagesWithTheirSafetyTextAndPageTurns) {
    ASSERT_TRUE(tab_to(locale_get("tab_manual")));
    press(plat::KEY_ENTER);
    ui::run_frames(2);
    ASSERT_EQ(app()->session.screen, SCREEN_TUTORIAL);
    EXPECT_GE(heard_at(locale_get("tutorial_title")), 0) << all_heard();
    EXPECT_GE(heard_at("Never practice while driving"), 0) << all_heard();
    speech_clear_recorded();
    press(plat::KEY_RIGHT);
    EXPECT_GE(heard_at(locale_get("tutorial_method_title")), 0) << all_heard();
    EXPECT_GE(heard_at("4 steps"), 0) << all_heard();
}

TEST_F(ReadAloud, NoticesSettingsPagesAndFigures) {
    // A settings page says its name as it opens.
    st::open_tab(0, 1);
    EXPECT_GE(heard_at(locale_get("settings_tab_session")), 0) << all_heard();
    // A notice: nothing to export.
    st::open_tab(2, 0);
    ASSERT_TRUE(tab_to(locale_get("export_data_button")));
    speech_clear_recorded();
    press(plat::KEY_ENTER);
    ui::run_frames(3);
    EXPECT_GE(heard_at(locale_get("no_data_to_export")), 0) << all_heard();

    // The Progress figures as they are shown.
    st::save_sessions(3);
    press(plat::KEY_BACKSPACE); // the page, then the settings
    press(plat::KEY_BACKSPACE);
    ui::run_frames(2);
    ASSERT_EQ(app()->session.screen, SCREEN_HOME);
    ASSERT_TRUE(tab_to("History"));
    press(plat::KEY_ENTER);
    ui::run_frames(2);
    app()->history.view = HISTORY_VIEW_PROGRESS;
    speech_clear_recorded();
    ui::run_frames(3);
    EXPECT_GE(heard_at(locale_get("progress_personal_best")), 0) << all_heard();
}

} // namespace
