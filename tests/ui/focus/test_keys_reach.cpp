// Everything by keys alone: the program rows of the Programs tab reached and
// marked, every focused control scrolled into view, the Progress span
// changed only with the ring on it (or no ring at all), a switch's arrows
// kept for the switch on a tutorial page, and Tab walking the Data tab's
// buttons and the history header in the order they are drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kovra.h"
#include "settings/programs.h"
#include "ui/fixture/fixture.h"
#include "ui/settings/settings_driver.h"

namespace {

std::string focused() { return kovra_focus_info().label ? kovra_focus_info().label : ""; }

void press(int key) { ui::key_tap(key); }

bool tab_to(const std::string &label, int limit = 60) {
    for (int i = 0; i < limit; i++) {
        press(plat::KEY_TAB);
        if (focused() == label) return true;
    }
    return false;
}

// The labels of one Tab round from the current place.
std::vector<std::string> tab_round(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; i++) {
        press(plat::KEY_TAB);
        out.push_back(focused());
    }
    return out;
}

int index_of(const std::vector<std::string> &v, const std::string &s) {
    for (size_t i = 0; i < v.size(); i++)
        if (v[i] == s) return (int)i;
    return -1;
}

class Keys : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        st::start_with(st::Config{});
        ui::mouse_move(-50, -50);
        ui::run_frames(2);
    }
};

TEST_F(Keys, ProgramRowsAreReachedWalkedAndMarked) {
    st::open_tab(0, 2); // Practice, Programs
    const ProgramList &list = app()->programs;
    ASSERT_GE(list.count, 2);
    const std::string first = program_display_name(&list.items[0]);
    const std::string second = program_display_name(&list.items[1]);
    ASSERT_TRUE(tab_to(first)) << "a row takes the focus";
    EXPECT_EQ(kovra_focus_info().kind, KOVRA_KIND_CHOICE);
    press(plat::KEY_DOWN);
    EXPECT_EQ(focused(), second) << "Down walks to the next row";
    press(plat::KEY_ENTER);
    ui::run_frames(1);
    EXPECT_EQ(app()->programs_page.cursor, 1) << "Enter marks the row";
}

TEST_F(Keys, TheFocusedControlIsScrolledIntoView) {
    st::open_tab(2, 0); // Data: taller than the window
    ASSERT_TRUE(tab_to(locale_get("backup_folder_button")));
    ui::run_frames(2);
    const Rectangle r = kovra_focus_ring_rect();
    EXPECT_GT(r.height, 0.0f);
    EXPECT_LE(r.y + r.height, 560.0f) << "below the window's edge";
    EXPECT_GT(app()->settings_scroll, 0);
    // And back up: the first of the page's own buttons comes into view again.
    ASSERT_TRUE(tab_to(locale_get("import_data_button")));
    ui::run_frames(2);
    EXPECT_GE(kovra_focus_ring_rect().y, 0.0f);
}

TEST_F(Keys, DataTabRowsAndHistoryHeaderFollowTheEye) {
    st::open_tab(2, 0);
    const std::vector<std::string> walk = tab_round(14);
    const int import = index_of(walk, locale_get("import_data_button"));
    const int restore = index_of(walk, locale_get("restore_backup_button"));
    ASSERT_GE(import, 0);
    ASSERT_GE(restore, 0);
    EXPECT_LT(import, restore) << "Import, left, before Restore, right";

    press(plat::KEY_BACKSPACE); // the page, then the settings
    press(plat::KEY_BACKSPACE);
    ui::run_frames(2);
    ASSERT_EQ(app()->session.screen, SCREEN_HOME);
    ASSERT_TRUE(tab_to("History"));
    press(plat::KEY_ENTER);
    ui::run_frames(2);
    const std::vector<std::string> header = tab_round(3);
    const int view = index_of(header, locale_get("history_title"));
    const int close = index_of(header, "Close");
    ASSERT_GE(view, 0);
    ASSERT_GE(close, 0);
    EXPECT_LT(view, close) << "the List/Progress switch, left, before Close, right";
}

TEST_F(Keys, TheSpanChangesOnlyWithTheRingOnItOrNoRingAtAll) {
    st::save_sessions(3);
    ui::click(62, 531); // History, by pointer: no ring
    ASSERT_EQ(app()->session.screen, SCREEN_HISTORY);
    app()->history.view = HISTORY_VIEW_PROGRESS;
    ui::run_frames(2);
    int &span = app()->history.progress_span;
    span = 0;
    press(plat::KEY_RIGHT);
    EXPECT_EQ(span, 1) << "no ring: Right steps the span";
    press(plat::KEY_ONE);
    EXPECT_EQ(span, 0);

    // The ring elsewhere: the span stays.
    kovra_focus_show_for_test(); // as after a Tab elsewhere (here Tab would turn the view)
    ASSERT_TRUE(tab_to("Close"));
    press(plat::KEY_RIGHT);
    press(plat::KEY_THREE);
    EXPECT_EQ(span, 0) << "the keys were the focused control's";
    // On the span buttons the arrows walk and pick together.
    ASSERT_TRUE(tab_to(locale_get("progress_span_days")));
    press(plat::KEY_RIGHT);
    EXPECT_EQ(focused(), locale_get("progress_span_months"));
    EXPECT_EQ(span, 1) << "the span follows the ring";
    press(plat::KEY_RIGHT);
    EXPECT_EQ(focused(), locale_get("progress_span_all"));
    EXPECT_EQ(span, 2);
}

TEST_F(Keys, LeftOnATutorialSwitchChangesTheSwitchNotThePage) {
    ASSERT_TRUE(tab_to(locale_get("tab_manual")));
    press(plat::KEY_ENTER);
    ASSERT_EQ(app()->session.screen, SCREEN_TUTORIAL);
    press(plat::KEY_RIGHT);
    press(plat::KEY_RIGHT);
    ASSERT_EQ(app()->tutorial_page, 2);
    ASSERT_TRUE(tab_to(locale_get("progressive_speed_label")));
    const int before = app()->session.progressive;
    press(before ? plat::KEY_LEFT : plat::KEY_RIGHT);
    EXPECT_EQ(app()->tutorial_page, 2) << "the page stays";
    EXPECT_NE(app()->session.progressive, before) << "the switch changed";
    // With the ring on a button, the arrows turn pages again.
    ASSERT_TRUE(tab_to(locale_get("tutorial_next_button")));
    press(plat::KEY_LEFT);
    EXPECT_EQ(app()->tutorial_page, 1);
}

} // namespace
