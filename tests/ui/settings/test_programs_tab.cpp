// The Programs tab: saving the current settings under a typed name, the keys
// that belong to the name while it is typed, renaming, moving, hiding a
// built-in and showing it again, and the line that says whose values the
// Breathing and Session tabs edit. The gallery pictures home and the tab.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "settings/programs.h"
#include "ui/settings/gallery.h"

namespace {

// Rows of the list from the content's top at 320x560, and the first button
// row under them.
constexpr int ROW_H = 34 + 4;
inline int row_y(int i) { return st::CONTENT_Y + i * ROW_H + 17; }
inline int buttons_y(int rows) { return st::CONTENT_Y + rows * ROW_H + 12 + 18; }

std::string programs_file_path() { return ui::data_dir() + "/Velu/programs.ini"; }
std::string programs_file() { return st::read_file(programs_file_path()); }

std::string names() {
    std::string out;
    const ProgramList &l = st::app().programs;
    for (int i = 0; i < l.count; i++) {
        if (l.items[i].hidden) continue;
        if (!out.empty()) out += '|';
        out += program_display_name(&l.items[i]);
    }
    return out;
}

void show(int category, int tab, int frames = 3) {
    AppState *a = ui::app();
    a->session.screen = category < 0 ? SCREEN_HOME : SCREEN_SETTINGS;
    a->settings_category = category;
    a->settings_tab = tab;
    ui::run_frames(frames);
}

TEST_F(AppTest, ProgramsGallery) {
    if (!gallery::wanted()) GTEST_SKIP() << "VELUMO_TEST_OUT not set";
    int n = 0;
    const gallery::Variant *vs = gallery::variants(&n);
    for (int i = 0; i < n; i++) {
        const gallery::Variant &v = vs[i];
        SCOPED_TRACE(v.name());
        std::remove(programs_file_path().c_str());
        gallery::start(v);
        show(-1, 0);
        gallery::shot(v, "programs_home");
        show(0, 0);
        gallery::shot(v, "programs_breathing_note");
        show(0, 2);
        gallery::shot(v, "programs_tab");
        // Programs of the user's, one with a long name, marked; a built-in
        // hidden; more than the list shows at once.
        programs_add_current(ui::app(), "Abendprogramm mit einem sehr langen Namen");
        for (const char *name : {"Morning", "Evening", "朝", "Sunday"}) programs_add_current(ui::app(), name);
        programs_remove(ui::app(), 0);
        st::app().programs_page.cursor = 3;
        st::app().programs.chosen = 3;
        show(0, 2);
        gallery::shot(v, "programs_tab_marked");
        show(-1, 0);
        gallery::shot(v, "programs_home_long_name");
        st::app().programs_page.cursor = 1;
        st::app().programs_page.editing = 1;
        std::snprintf(st::app().programs_page.edit_text, sizeof st::app().programs_page.edit_text, "%s", "Classic 2");
        show(0, 2);
        gallery::shot(v, "programs_tab_renaming");
        st::app().programs_page.editing = 0;
        // None chosen: home says the settings are the user's own.
        st::app().programs.chosen = -1;
        show(-1, 0);
        gallery::shot(v, "programs_home_own");
    }
}

// Places on the tab at 320x560 (text 8 pixels a character): the button rows
// from the content's top, 44 apart, and the list's rows 38 apart under them.
constexpr int BUTTON_ROW_Y[4] = {142, 186, 230, 274};
constexpr int SAVE_X = 40, USE_X = 30, RENAME_X = 100, UP_X = 180, HIDE_X = 140;
inline int list_row_y(int toolbar_rows, int i) { return 124 + toolbar_rows * 44 - 8 + 14 + i * 38 + 17; }

TEST_F(AppTest, ProgramsTabSavesRenamesMovesAndHides) {
    st::start_with(st::Config{});
    ASSERT_EQ(st::app().programs.chosen, 1); // the defaults are the classic program
    st::open_tab(0, 2);
    EXPECT_EQ(st::app().programs_page.cursor, 1) << "the program in use is marked";
    EXPECT_EQ(names(), "Gentle start|Classic|Longer practice");

    // Save: a new row at the end, chosen, its placeholder name open for typing.
    ui::click(SAVE_X, BUTTON_ROW_Y[0]);
    ASSERT_EQ(st::app().programs.count, 4);
    EXPECT_EQ(st::app().programs.chosen, 3);
    ASSERT_TRUE(st::app().programs_page.editing);
    // Backspace belongs to the name while it is typed: the page stays.
    for (int i = 0; i < 12; i++) ui::key_tap(plat::KEY_BACKSPACE);
    ui::type_text("Morgen ");
    ui::run_frames(1);
    ui::type_text("früh");
    ui::run_frames(1);
    ui::key_tap(plat::KEY_ENTER);
    EXPECT_FALSE(st::app().programs_page.editing);
    EXPECT_EQ(st::app().session.screen, SCREEN_SETTINGS);
    EXPECT_EQ(st::app().settings_category, 0);
    EXPECT_EQ(names(), "Gentle start|Classic|Longer practice|Morgen früh");
    EXPECT_NE(programs_file().find("name Morgen früh\n"), std::string::npos) << programs_file();

    // Move up: the choice moves with its program.
    ui::click(UP_X, BUTTON_ROW_Y[1]);
    EXPECT_EQ(names(), "Gentle start|Classic|Morgen früh|Longer practice");
    EXPECT_EQ(st::app().programs.chosen, 2);
    EXPECT_EQ(st::app().programs_page.cursor, 2);

    // Hide a built-in marked by a click; the button to show it again comes.
    ui::click(160, list_row_y(3, 0));
    ASSERT_EQ(st::app().programs_page.cursor, 0);
    ui::click(HIDE_X, BUTTON_ROW_Y[2]);
    ui::run_frames(1);
    EXPECT_EQ(names(), "Classic|Morgen früh|Longer practice");
    EXPECT_EQ(st::app().programs_page.cursor, 2) << "back on the program in use";

    // Rename given up with Escape: the name stays and the program goes on.
    ui::click(RENAME_X, BUTTON_ROW_Y[2]);
    ASSERT_TRUE(st::app().programs_page.editing);
    ui::type_text("x");
    ui::run_frames(1);
    ui::key_tap(plat::KEY_ESCAPE);
    EXPECT_FALSE(st::app().programs_page.editing);
    EXPECT_FALSE(st::app().quit_requested);
    EXPECT_EQ(names(), "Classic|Morgen früh|Longer practice");

    // The values edited on the Session tab are the chosen program's.
    st::open_tab(0, 1);
    st::drag(st::slider_x(4, 1, 12), st::SESSION_Y1 + 32, st::slider_x(9, 1, 12));
    EXPECT_EQ(st::app().session.max_rounds, 9);
    EXPECT_EQ(st::app().programs.items[2].values.rounds, 9);
    EXPECT_NE(programs_file().find("name Morgen früh\nspeed 6\nrounds 9\n"), std::string::npos) << programs_file();

    // Shown again, in the place it had; all of it kept to the next start.
    st::open_tab(0, 2);
    ui::click(100, BUTTON_ROW_Y[1]);
    EXPECT_EQ(names(), "Gentle start|Classic|Morgen früh|Longer practice");
    kovra_widgets_reset();
    ui::restart_app();
    ui::run_frames(1);
    EXPECT_EQ(names(), "Gentle start|Classic|Morgen früh|Longer practice");
    EXPECT_EQ(st::app().programs.chosen, 2);
    EXPECT_EQ(st::app().session.max_rounds, 9);
}

} // namespace
