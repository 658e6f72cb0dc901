// The keyboard focus on real frames: nothing shown until the first Tab, Tab
// and Shift+Tab in drawing order, arrows along a group and on a value,
// Enter or Space acting, Escape closing the innermost thing first, dialogs
// keeping Tab to themselves, and the screens' own keys giving way to a
// focused control. Read aloud: the phrases a Tab walk speaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kovra.h"
#include "speech/speech.h"
#include "ui/fixture/fixture.h"
#include "ui/settings/settings_driver.h"

namespace {

std::string focused() { return kovra_focus_info().label; }

void press(int key) { ui::key_tap(key); }

void shift_tab() {
    ui::key_down(plat::KEY_LEFT_SHIFT);
    ui::key_tap(plat::KEY_TAB);
    ui::key_up(plat::KEY_LEFT_SHIFT);
    ui::run_frames(1);
}

// Tabs on until the focused control is called `label`; false after a whole round without it.
bool tab_to(const std::string &label, int kind = KOVRA_KIND_NONE) {
    for (int i = 0; i < 40; i++) {
        press(plat::KEY_TAB);
        const KovraFocusInfo f = kovra_focus_info();
        if (label == f.label && (kind == KOVRA_KIND_NONE || kind == f.kind)) return true;
    }
    return false;
}

class Focus : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        st::start_with(st::Config{});
        ui::mouse_move(-50, -50);
        ui::run_frames(2);
        ASSERT_EQ(app()->session.screen, SCREEN_HOME);
    }
    void TearDown() override {
        speech_record_for_test(false);
        speech_clear_recorded();
        AppTest::TearDown();
    }
};

TEST_F(Focus, NothingShowsUntilTheFirstTabThenTabWalksTheDrawingOrder) {
    // A pointer user: hovering and clicking never show a ring.
    ui::mouse_move(160, 300);
    ui::run_frames(2);
    EXPECT_EQ(kovra_focus_ring_rect().width, 0.0f);
    EXPECT_FALSE(kovra_focus_shown());

    struct Step {
        int key; // 0: Shift+Tab
        const char *label;
    } steps[] = {
        {plat::KEY_TAB, "Previous program"},
        {plat::KEY_TAB, "Program: Classic"},
        {plat::KEY_TAB, "Next program"},
        {plat::KEY_TAB, "PLAY"},
        {plat::KEY_TAB, "Breath-hold tables"},
        {plat::KEY_TAB, "History"},
        {plat::KEY_TAB, "Tutorial"},
        {plat::KEY_TAB, "Settings"},
        {plat::KEY_TAB, "Previous program"},
        {0, "Settings"},
        {0, "Tutorial"},
    };
    for (const Step &s : steps) {
        if (s.key)
            press(s.key);
        else
            shift_tab();
        EXPECT_EQ(focused(), s.label);
        EXPECT_GT(kovra_focus_ring_rect().width, 0.0f) << s.label;
    }
}

// Keys as a tool or a fast hand sends them: all down and up within one frame.
void burst(const std::vector<int> &keys) {
    for (int k : keys) {
        plat::inject_key(k, true);
        plat::inject_key(k, false);
    }
    ui::run_frames(1);
}

TEST_F(Focus, EveryKeyOfABurstWithinOneFrameCountsInOrder) {
    // Eight Tabs reach Settings; the Return after them, in the same frame, opens it.
    std::vector<int> keys(8, plat::KEY_TAB);
    keys.push_back(plat::KEY_ENTER);
    burst(keys);
    ui::run_frames(3);
    EXPECT_EQ(app()->session.screen, SCREEN_SETTINGS);

    // A long burst: every Tab one move, round the home screen's eight controls.
    press(plat::KEY_BACKSPACE);
    ASSERT_EQ(app()->session.screen, SCREEN_HOME);
    ui::run_frames(2);
    burst(std::vector<int>(1500, plat::KEY_TAB)); // onto the first, then 1,499 = 187 rounds and 3 more
    ui::run_frames(2);
    EXPECT_EQ(focused(), "PLAY") << "1,500 Tabs, 1,500 moves";

    // A chord over before its frame (Shift up again) still moves back.
    plat::inject_key(plat::KEY_LEFT_SHIFT, true);
    plat::inject_key(plat::KEY_TAB, true);
    plat::inject_key(plat::KEY_TAB, false);
    plat::inject_key(plat::KEY_LEFT_SHIFT, false);
    ui::run_frames(2);
    EXPECT_EQ(focused(), "Next program");

    // Enter first, then the Tabs: the Tabs move through the screen it opened.
    burst({plat::KEY_TAB, plat::KEY_TAB, plat::KEY_TAB, plat::KEY_ENTER, plat::KEY_TAB}); // History
    ui::run_frames(4);
    ASSERT_EQ(app()->session.screen, SCREEN_HISTORY);
    EXPECT_NE(kovra_focus_info().kind, KOVRA_KIND_NONE) << "the Tab after Enter walks the history";
}

TEST_F(Focus, ArrowsMoveAlongTheTabBarAndEnterOpensTheTabNotThePractice) {
    ASSERT_TRUE(tab_to("History"));
    struct Step {
        int key;
        const char *label;
    } steps[] = {
        {plat::KEY_RIGHT, "Tutorial"}, {plat::KEY_RIGHT, "Settings"}, {plat::KEY_RIGHT, "History"}, // round the group
        {plat::KEY_LEFT, "Settings"},  {plat::KEY_UP, "Tutorial"},
    };
    for (const Step &s : steps) {
        press(s.key);
        EXPECT_EQ(focused(), s.label);
    }
    // Space and Enter are the focused tab's, so no practice starts.
    press(plat::KEY_LEFT);
    press(plat::KEY_ENTER);
    EXPECT_EQ(app()->session.screen, SCREEN_HISTORY);
}

TEST_F(Focus, SpaceOnPlayStartsThePracticeAndItsButtonsTakeTheKeys) {
    st::Config c;
    c.advanced = 1; // the pause button
    st::start_with(c);
    ASSERT_TRUE(tab_to("PLAY"));
    press(plat::KEY_SPACE);
    ASSERT_EQ(app()->session.screen, SCREEN_SESSION);
    // A new screen: nothing focused until the next Tab.
    EXPECT_EQ(kovra_focus_info().kind, KOVRA_KIND_NONE);
    ASSERT_TRUE(tab_to("Pause"));
    press(plat::KEY_SPACE);
    EXPECT_EQ(app()->paused, 1);
    // The same button, renamed with its new meaning, keeps the focus.
    ui::run_frames(1);
    EXPECT_EQ(focused(), "Continue");
    press(plat::KEY_ENTER);
    EXPECT_EQ(app()->paused, 0);
}

TEST_F(Focus, SliderSwitchAndSwatchesByKeysAreSaved) {
    ASSERT_TRUE(tab_to("Settings"));
    press(plat::KEY_ENTER);
    ASSERT_EQ(app()->session.screen, SCREEN_SETTINGS);
    ASSERT_TRUE(tab_to(locale_get("settings_category_app")));
    press(plat::KEY_SPACE);
    ASSERT_EQ(app()->settings_category, 1);

    ASSERT_TRUE(tab_to("Volume", KOVRA_KIND_SLIDER));
    struct Step {
        int key;
        int volume;
    } steps[] = {{plat::KEY_LEFT, 95}, {plat::KEY_DOWN, 90}, {plat::KEY_RIGHT, 95},
                 {plat::KEY_HOME, 0},  {plat::KEY_END, 100}, {plat::KEY_LEFT, 95}};
    for (const Step &s : steps) {
        press(s.key);
        EXPECT_EQ(app()->sound_volume, s.volume);
    }
    EXPECT_EQ(st::read_settings()["sound_volume"], "95");

    // The Appearance tab: walked to along the tab row.
    ASSERT_TRUE(tab_to("Sound", KOVRA_KIND_TAB));
    press(plat::KEY_RIGHT);
    press(plat::KEY_ENTER);
    ASSERT_EQ(app()->settings_tab, 1);
    ASSERT_TRUE(tab_to("Theme", KOVRA_KIND_SWITCH));
    press(plat::KEY_RIGHT);
    EXPECT_EQ(app()->dark_mode, 1);
    press(plat::KEY_RIGHT); // already on the right
    EXPECT_EQ(app()->dark_mode, 1);
    press(plat::KEY_TAB); // the first swatch
    EXPECT_EQ(kovra_focus_info().kind, KOVRA_KIND_CHOICE);
    press(plat::KEY_RIGHT);
    press(plat::KEY_RIGHT);
    press(plat::KEY_SPACE);
    EXPECT_EQ(app()->theme, 2);
    press(plat::KEY_BACKSPACE); // back to the list, saving
    const auto saved = st::read_settings();
    EXPECT_EQ(saved.at("theme"), "2");
    EXPECT_EQ(saved.at("appearance"), "dark");
}

TEST_F(Focus, EscapeClosesTheOpenListBeforeTheScreenAndEnterTakesTheRowWalkedTo) {
    st::open_tab(1, 2); // Language
    ASSERT_TRUE(tab_to(locale_get("read_aloud_label"), KOVRA_KIND_CHECKBOX));
    shift_tab(); // the language field comes before it
    ASSERT_EQ(kovra_focus_info().kind, KOVRA_KIND_DROPDOWN);
    const int before = app()->language_index;
    DropdownState *list = kovra_dropdown_state(101);
    press(plat::KEY_ENTER);
    ASSERT_EQ(list->open, 1);
    press(plat::KEY_ESCAPE);
    EXPECT_EQ(list->open, 0);
    EXPECT_EQ(app()->session.screen, SCREEN_SETTINGS);
    EXPECT_EQ(app()->quit_requested, 0);

    press(plat::KEY_SPACE);
    ASSERT_EQ(list->open, 1);
    press(plat::KEY_DOWN);
    press(plat::KEY_ENTER);
    EXPECT_EQ(list->open, 0);
    EXPECT_EQ(app()->language_index, before + 1);
}

TEST_F(Focus, ADialogKeepsTabAndGivesTheFocusBackWhenItCloses) {
    st::save_sessions(2); // something to delete
    st::open_tab(2, 0);   // Data
    ASSERT_TRUE(tab_to(locale_get("delete_all_data_button")));
    press(plat::KEY_ENTER);
    ASSERT_EQ(app()->dialog_open, 1);
    ui::run_frames(2);
    // Only the dialog's buttons, round and round.
    std::vector<std::string> seen;
    for (int i = 0; i < 4; i++) {
        press(plat::KEY_TAB);
        seen.push_back(focused());
    }
    EXPECT_EQ(seen[0], seen[2]);
    EXPECT_EQ(seen[1], seen[3]);
    EXPECT_NE(seen[0], seen[1]);
    press(plat::KEY_ESCAPE);
    ASSERT_EQ(app()->dialog_open, 0);
    ui::run_frames(2);
    EXPECT_EQ(focused(), locale_get("delete_all_data_button"));
    EXPECT_EQ(app()->session.screen, SCREEN_SETTINGS);
}

TEST_F(Focus, HistoryTabTurnsTheViewUntilTheRingIsShownThenWalksItsControls) {
    ui::click(62, 531); // the History tab, by pointer
    ASSERT_EQ(app()->session.screen, SCREEN_HISTORY);
    press(plat::KEY_TAB);
    EXPECT_EQ(app()->history.view, HISTORY_VIEW_PROGRESS) << "Tab keeps turning the view for pointer users";
    EXPECT_FALSE(kovra_focus_shown());
    press(plat::KEY_ESCAPE);
    ASSERT_TRUE(tab_to("History")); // the ring shown on the home screen
    press(plat::KEY_ENTER);
    ASSERT_EQ(app()->session.screen, SCREEN_HISTORY);
    const int view = app()->history.view;
    press(plat::KEY_TAB);
    EXPECT_EQ(app()->history.view, view);
    EXPECT_NE(kovra_focus_info().kind, KOVRA_KIND_NONE);
}

TEST_F(Focus, IconButtonsAreNamedAndTheNameShowsAfterAHover) {
    ui::click(258, 531); // Settings
    ASSERT_EQ(app()->session.screen, SCREEN_SETTINGS);
    ASSERT_TRUE(tab_to("Close"));
    // The header's close button: its name shows after a short rest of the pointer.
    const Rectangle r = kovra_focus_ring_rect();
    ui::mouse_move((int)(r.x + r.width / 2), (int)(r.y + r.height / 2));
    ui::run_frames(2);
    const ui::Pixels early = ui::read_rect(0, (int)(r.y + r.height), 320, 40);
    ui::run_frames(60);
    const ui::Pixels later = ui::read_rect(0, (int)(r.y + r.height), 320, 40);
    EXPECT_NE(early.rgba, later.rgba) << "a tooltip below the button";
}

TEST_F(Focus, ATabWalkThroughTheSoundTabIsReadAloud) {
    app()->read_aloud = READ_ALOUD_ON;
    speech_record_for_test(true);
    ASSERT_TRUE(tab_to("Settings"));
    press(plat::KEY_ENTER);
    ASSERT_TRUE(tab_to(locale_get("settings_category_app")));
    speech_clear_recorded();
    // A new page: Tab starts again from its first control.
    press(plat::KEY_ENTER);
    for (int i = 0; i < 6; i++) press(plat::KEY_TAB);
    press(plat::KEY_LEFT);
    const std::vector<std::string> expected = {
        "App Preferences, Sound", // the page's name as it opens
        "Back, button",
        "Close, button",
        "Sound, tab, selected",
        "Appearance, tab",
        "Language, tab",
        "Volume, slider, 100 percent",
        "Volume, slider, 95 percent",
    };
    EXPECT_EQ(speech_recorded(), expected);

    // Without the setting nothing is said.
    app()->read_aloud = READ_ALOUD_OFF;
    speech_clear_recorded();
    press(plat::KEY_RIGHT);
    EXPECT_TRUE(speech_recorded().empty());
    // The desktop's screen reader turns it on while the user has not chosen.
    app()->read_aloud = READ_ALOUD_FOLLOW;
    app()->desktop_screen_reader = 1;
    press(plat::KEY_LEFT);
    EXPECT_EQ(speech_recorded(), std::vector<std::string>{"Volume, slider, 95 percent"});
}

TEST_F(Focus, ScreenTitlesAndDialogTextsAreReadAsTheyOpen) {
    st::save_sessions(1);
    app()->read_aloud = READ_ALOUD_ON;
    speech_record_for_test(true);
    speech_clear_recorded();
    ui::click(258, 531); // Settings
    ASSERT_FALSE(speech_recorded().empty());
    EXPECT_EQ(speech_recorded().front(), locale_get("settings_title"));
    st::open_tab(2, 0);
    ASSERT_TRUE(tab_to(locale_get("delete_all_data_button")));
    speech_clear_recorded();
    press(plat::KEY_ENTER);
    ui::run_frames(3);
    ASSERT_FALSE(speech_recorded().empty());
    EXPECT_EQ(speech_recorded().front().rfind(locale_get("delete_all_data_title"), 0), 0u) << speech_recorded().front();
}

} // namespace
