// The tutorial driven like a user at 320x560: paging by buttons and keys, the
// page label, leaving it (and when that writes the settings file), the
// settings tried on its pages, and scrolling that exists only where a page's
// content is taller than the view.
#include <gtest/gtest.h>

#include <string>

#include "tutorial/tutorial.h"
#include "ui/settings/settings_driver.h"

namespace {

using st::read_settings;

constexpr int BUTTON_Y = 560 - 38 + 17;
constexpr int LEFT_X = 12 + 71, RIGHT_X = 12 + 143 + 10 + 71;
constexpr int VIEW_TOP = 60, VIEW_H = 560 - 60 - 56 - 8; // 436

void start_tutorial(st::Config cfg = st::Config{}) {
    cfg.tutorial_seen = 0;
    st::start_with(cfg);
    ASSERT_EQ(st::app().session.screen, SCREEN_TUTORIAL);
}

// Width of the ink in a band, in the text colour.
int ink_width(int x0, int y0, int w, int h) {
    ui::Pixels px = ui::read_rect(x0, y0, w, h);
    int left = w, right = -1;
    for (int y = 0; y < px.h; y++)
        for (int x = 0; x < px.w; x++)
            if (ui::same_color(px.at(x, y), app_colors.text, 60)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < left ? 0 : right - left + 1;
}

// The thumb's middle column: S(4) right of the column, or against the right
// edge where the margin is narrower than the bar.
bool scroll_bar_drawn() {
    int m = std::max(std::min((int)((float)g_frame_w * 0.96f), kovra_scale(800)), kovra_scale(280));
    int cx = 0, cw = 0;
    kovra_content_column(m, kovra_side_margin(), &cx, &cw);
    const int col_right = cx + cw;
    const int bar_x = std::min(col_right + kovra_scale(4), g_frame_w - kovra_scale(8)) + kovra_scale(4);
    const int view_top = kovra_header_height();
    const int view_h = g_frame_h - view_top - kovra_scale(56) - kovra_text_size() / 2;
    ui::Pixels px = ui::read_rect(bar_x - 2, view_top, 5, view_h);
    for (int y = 0; y < px.h; y++)
        for (int x = 0; x < px.w; x++)
            if (!ui::same_color(px.at(x, y), app_colors.background, 4)) return true;
    return false;
}

// Lines of text-coloured ink inside a box: runs of inked rows, separated by
// at least two bare rows.
int ink_lines(int x0, int y0, int w, int h) {
    ui::Pixels px = ui::read_rect(x0, y0, w, h);
    int lines = 0, bare = 2;
    for (int y = 0; y < px.h; y++) {
        bool inked = false;
        for (int x = 0; x < px.w && !inked; x++) inked = ui::same_color(px.at(x, y), app_colors.text, 60);
        if (inked && bare >= 2) lines++;
        bare = inked ? 0 : bare + 1;
    }
    return lines;
}

// Without the library that decodes photographs, the picture's place says why
// and what to install (a sentence over several lines) rather than showing
// the picture's file name as if that were all there was to know.
TEST_F(AppTest, AMissingPictureLibraryIsExplainedInThePicturesPlace) {
    struct Case {
        const char *what;
        const char *library; // null: the usual one
        int min_lines, max_lines;
    } cases[] = {
        {"the picture could not be had, the library is there", nullptr, 1, 1},
        {"the library is missing", "libvelumo-no-such-image.so.0", 2, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        plat::set_library_file_for_test(plat::LIBRARY_IMAGE, c.library);
        ui::start_app();
        start_tutorial();
        ui::run_frames(3); // the pictures load on the third frame
        EXPECT_EQ(plat::is_library_missing(plat::LIBRARY_IMAGE), c.library != nullptr);
        if (!c.library) {
            ASSERT_NE(st::app().angel_texture.id, 0u);
            plat::unload_texture(st::app().angel_texture);
            st::app().angel_texture = Texture2D{};
        }
        EXPECT_EQ(st::app().angel_texture.id, 0u);
        ui::run_frames(1);
        // The panel: the column (12..308) from S(16) below the header, 170 high.
        const int lines = ink_lines(12 + 4, VIEW_TOP + 16 + 4, 296 - 8, 170 - 8);
        EXPECT_GE(lines, c.min_lines);
        EXPECT_LE(lines, c.max_lines);
    }
    plat::set_library_file_for_test(plat::LIBRARY_IMAGE, nullptr);
}

// On a large window the pictures' panels are as wide as the pictures: no
// empty bars of the panel's face beside them.
TEST_F(AppTest, PicturesAreNotLetterboxedOnLargeWindows) {
    ui::start_app();
    start_tutorial();
    ui::resize(1000, 1200);
    for (int page : {0, 3}) {
        SCOPED_TRACE(page);
        app()->tutorial_page = page;
        ui::run_frames(4); // the pictures load on the third frame
        ASSERT_NE(st::app().angel_texture.id, 0u);
        const Color face = kovra_darken(kovra_colors().background, 12);
        const ui::Pixels px = ui::read_screen();
        int bare = 0;
        for (int y = 0; y < px.h; y++)
            for (int x = 0; x < px.w; x++) {
                const Color c = px.at(x, y);
                bare += c.r == face.r && c.g == face.g && c.b == face.b;
            }
        EXPECT_LT(bare, 4000);
    }
    ui::resize(320, 560);
}

// The page texts were broken for 320 pixels; their lines join into
// paragraphs that wrap to any width, while blank lines and list items stay.
TEST(TutorialText, LinesJoinIntoParagraphs) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"This practice is based on a\nwell-known method.", "This practice is based on a well-known method."},
        {"One line\nand more.\n\nNext paragraph.", "One line and more.\n\nNext paragraph."},
        {"Follow 4 steps:\n\n1. Breathe.\n2. Exhale.", "Follow 4 steps:\n\n1. Breathe.\n2. Exhale."},
        {"- one\n- two", "- one\n- two"},
        {"この練習は\n呼吸法です。", "この練習は\n呼吸法です。"}, // no spaces to wrap at: kept
        {"Use the gear %i\nto adjust.", "Use the gear %i to adjust."},
        {"Übung für\nÄrzte", "Übung für Ärzte"},
        {"", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(tutorial_reflow(c.in), c.out) << c.in;
}

TEST_F(AppTest, PagesLabelsAndButtons) {
    start_tutorial();
    const int label_y = 560 - 38 - 16 - 6;
    for (int page = 0; page < 6; page++) {
        SCOPED_TRACE(page);
        ASSERT_EQ(app()->tutorial_page, page);
        ui::run_frames(1);
        char label[32];
        locale_format(label, sizeof label, "tutorial_page_label", page + 1, 6);
        EXPECT_EQ(std::string(label), std::to_string(page + 1) + "/6");
        EXPECT_NEAR(ink_width(100, label_y - 2, 120, 20), kovra_measure_text(label, 16), 3);
        // The right button's label: NEXT, and FINISH only on the last page.
        const char *right = locale_get(page == 5 ? "tutorial_finish_button" : "tutorial_next_button");
        EXPECT_NEAR(ink_width(12 + 153 + 2, 560 - 38 + 2, 139, 30), kovra_measure_text(right, 16), 3);
        const char *left = locale_get(page == 0 ? "tutorial_skip_button" : "tutorial_back_button");
        EXPECT_NEAR(ink_width(14, 560 - 38 + 2, 139, 30), kovra_measure_text(left, 16), 3);
        if (page < 5) ui::click(RIGHT_X, BUTTON_Y);
    }
    // Back goes one page back with the scroll at the top.
    app()->tutorial_scroll = 5;
    ui::click(LEFT_X, BUTTON_Y);
    EXPECT_EQ(app()->tutorial_page, 4);
    EXPECT_EQ(app()->tutorial_scroll, 0);
    ui::click(RIGHT_X, BUTTON_Y);
    ui::click(RIGHT_X, BUTTON_Y); // FINISH
    EXPECT_EQ(app()->session.screen, SCREEN_HOME);
    EXPECT_EQ(app()->tutorial_page, 0);
    EXPECT_EQ(read_settings()["tutorial_seen"], "1");
}

TEST_F(AppTest, KeysPageAndFinish) {
    start_tutorial();
    ui::key_tap(plat::KEY_LEFT);
    EXPECT_EQ(app()->tutorial_page, 0) << "Left on the first page does nothing";
    ui::key_tap(plat::KEY_RIGHT);
    ui::key_tap(plat::KEY_ENTER);
    EXPECT_EQ(app()->tutorial_page, 2);
    ui::key_tap(plat::KEY_LEFT);
    EXPECT_EQ(app()->tutorial_page, 1);
    for (int i = 0; i < 4; i++) ui::key_tap(plat::KEY_RIGHT);
    ASSERT_EQ(app()->tutorial_page, 5);
    EXPECT_EQ(read_settings()["tutorial_seen"], "0");
    ui::key_tap(plat::KEY_RIGHT);
    EXPECT_EQ(app()->session.screen, SCREEN_HOME);
    EXPECT_EQ(read_settings()["tutorial_seen"], "1");
}

TEST_F(AppTest, EveryWayOutMarksItSeen) {
    struct Case {
        const char *name;
        int page;
    } cases[] = {{"header close", 3}, {"back key", 2}, {"skip", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start_tutorial();
        app()->tutorial_page = c.page;
        ui::run_frames(1);
        if (std::string(c.name) == "header close")
            ui::click(289, 25);
        else if (std::string(c.name) == "back key")
            ui::key_tap(plat::KEY_BACKSPACE);
        else
            ui::click(LEFT_X, BUTTON_Y);
        EXPECT_EQ(app()->session.screen, SCREEN_HOME);
        EXPECT_EQ(app()->tutorial_seen, 1);
        EXPECT_EQ(read_settings()["tutorial_seen"], "1");
    }
}

TEST_F(AppTest, SeenTutorialFromHomeWritesNothingUnlessChanged) {
    st::start_with(st::Config{});
    ASSERT_EQ(app()->session.screen, SCREEN_HOME);
    st::forget_settings_file();
    ui::click(159, 531); // the tab bar's tutorial entry
    ASSERT_EQ(app()->session.screen, SCREEN_TUTORIAL);
    EXPECT_EQ(app()->tutorial_page, 0);
    for (int i = 0; i < 6; i++) ui::click(RIGHT_X, BUTTON_Y);
    EXPECT_EQ(app()->session.screen, SCREEN_HOME);
    EXPECT_FALSE(st::settings_file_exists());
}

TEST_F(AppTest, SettingsTriedOnThePages) {
    st::Config cfg;
    cfg.progressive = 0;
    cfg.speed = 8;
    cfg.start_speed = 6;
    start_tutorial(cfg);

    // Page 2: the progressive switch, written on release.
    app()->tutorial_page = 2;
    ui::run_frames(1);
    RichTextSpec spec{};
    spec.text = locale_get("tutorial_step_progressive_speed");
    spec.width = 296;
    spec.size = 16;
    spec.line_gap = 8;
    const int toggle_y = 76 + kovra_rich_text_height(spec) + 18 + 26 + 15;
    ASSERT_LT(toggle_y, VIEW_TOP + VIEW_H) << "switch visible without scrolling";
    ui::click(12 + 28, toggle_y);
    EXPECT_EQ(app()->session.progressive, 1);
    EXPECT_EQ(read_settings()["progressive_speed"], "1");

    // Page 3: the speed slider; lowering the speed pulls the start speed down.
    app()->tutorial_page = 3;
    ui::run_frames(2);
    spec.text = locale_get("tutorial_step_breathe");
    const int slider_y = 76 + kovra_rich_text_height(spec) + 20 + (int)(app()->speed_preview.max_radius * 0.72) + 54;
    const int track_y = slider_y + 28 + 4;
    if (track_y < VIEW_TOP + VIEW_H) {
        st::drag(st::slider_x(8, 1, 12), track_y, st::slider_x(4, 1, 12));
        EXPECT_EQ(app()->session.speed, 4);
        EXPECT_EQ(app()->session.start_speed, 4);
        EXPECT_EQ(app()->speed_preview.speed, 4) << "the circle's pace follows in the same frame";
        EXPECT_EQ(read_settings()["speed"], "4");
    } else {
        ADD_FAILURE() << "speed slider below the view at 320x560";
    }

    // Page 4: the hold display choice switches the demonstration at once.
    app()->tutorial_page = 4;
    ui::run_frames(1);
    const int choice_y = 76 + 26 + 18;
    ui::click(12 + 296 * 3 / 4, choice_y);
    EXPECT_EQ(app()->hold_display_mode, 1);
    EXPECT_EQ(read_settings()["hold_display_mode"], "1");
    ui::run_frames(1);
    ui::save_screenshot("tutorial_page4_stopwatch");
    // Stopwatch: a filled disc at the demonstration's centre.
    const int demo_y = 76 + 26 + 36 + 20 + 67;
    EXPECT_TRUE(ui::same_color(ui::read_screen().at(160 - 30, demo_y), app_colors.circle, 4));
    ui::click(12 + 296 / 4, choice_y);
    EXPECT_EQ(app()->hold_display_mode, 0);
    ui::run_frames(1);
    EXPECT_FALSE(ui::same_color(ui::read_screen().at(160 - 30, demo_y), app_colors.circle, 4))
        << "circle mode: only the sweeping ring";
}

// For every page and both window sizes: the wheel and a drag scroll exactly
// when the scroll bar is shown, and never past the end.
TEST_F(AppTest, ScrollsOnlyWhereContentOverflows) {
    int overflowing = 0, fitting = 0;
    for (int big = 0; big < 2; big++) {
        start_tutorial();
        if (big) ui::resize(1000, 1200);
        ui::run_frames(2);
        for (int page = 0; page < 6; page++) {
            SCOPED_TRACE(std::to_string(page) + (big ? " at 1000x1200" : " at 320x560"));
            app()->tutorial_page = page;
            app()->tutorial_scroll = 0;
            ui::mouse_move(g_frame_w / 2, g_frame_h / 3);
            ui::run_frames(1);
            ui::wheel(-40.0f);
            ui::run_frames(1);
            const int max = app()->tutorial_scroll;
            ui::run_frames(1);
            EXPECT_EQ(scroll_bar_drawn(), max > 0);
            ui::wheel(40.0f);
            ui::run_frames(1);
            EXPECT_EQ(app()->tutorial_scroll, 0);
            // Drag the content up by 60 pixels.
            ui::mouse_down();
            ui::run_frames(1);
            ui::mouse_move(g_frame_w / 2, g_frame_h / 3 - 60);
            ui::run_frames(1);
            EXPECT_EQ(app()->tutorial_scroll, std::min(60, max));
            ui::mouse_up();
            ui::run_frames(1);
            (max > 0 ? overflowing : fitting)++;
        }
        ui::resize(320, 560);
        ui::run_frames(1);
    }
    EXPECT_GT(overflowing, 0) << "some page scrolls at 320x560";
    EXPECT_GT(fitting, 0);
}

} // namespace
