// The first start from an empty data directory: the language picker, a choice
// that redraws the screen at once and is written, the tutorial, and home. Also
// the picker's wheel and the list covering the Next button.
#include <gtest/gtest.h>

#include <cstring>

#include "ui/settings/settings_driver.h"

namespace {

constexpr int FIELD_Y = 280; // field 262..298
constexpr int NEXT_Y = 262 + 64 + 15;

int list_row_y(int i) { return 306 + 36 * i + 18; }

// The leftmost and rightmost columns in rows y0..y1 that differ from the background.
void ink_extent(int y0, int y1, int *left, int *right) {
    ui::Pixels px = ui::read_screen();
    *left = px.w;
    *right = -1;
    for (int y = y0; y < y1; y++)
        for (int x = 0; x < px.w; x++)
            if (!ui::same_color(px.at(x, y), app_colors.background, 6)) {
                if (x < *left) *left = x;
                if (x > *right) *right = x;
            }
}

TEST_F(AppTest, FirstRunPickerTutorialHome) {
    // Empty data directory: defaults written, no language on record.
    ASSERT_EQ(app()->session.screen, SCREEN_LANGUAGE);
    EXPECT_STREQ(locale_current_code(), "en");
    EXPECT_EQ(app()->language_index, 0);
    auto file = st::read_settings();
    EXPECT_EQ(file["language"], "");
    EXPECT_EQ(file["tutorial_seen"], "0");
    ui::run_frames(1);
    int left = 0, right = 0;
    const int title_band0 = kovra_scale(28), title_band1 = kovra_scale(28) + kovra_scale(24) + 4;
    ink_extent(title_band0, title_band1, &left, &right);
    const int en_w = kovra_measure_text(locale_get("language_picker_title"), kovra_scale(24));
    EXPECT_NEAR(right - left + 1, en_w, 4) << "English title drawn";

    // Open the list and pick Deutsch (the fourth language).
    ui::click(160, FIELD_Y);
    ASSERT_TRUE(kovra_dropdown_state(200)->open);
    ui::click(160, list_row_y(3));
    EXPECT_FALSE(kovra_dropdown_state(200)->open);
    EXPECT_STREQ(locale_current_code(), "de");
    EXPECT_EQ(app()->language_index, 3);
    EXPECT_EQ(app()->language_chosen, 1);
    EXPECT_EQ(st::read_settings()["language"], "de");
    EXPECT_EQ(app()->session.screen, SCREEN_LANGUAGE) << "picking does not leave the screen";

    // The frame after the choice already shows the German title.
    ui::run_frames(1);
    ink_extent(title_band0, title_band1, &left, &right);
    const int de_w = kovra_measure_text("Sprache wählen", kovra_scale(24));
    ASSERT_NE(de_w, en_w);
    EXPECT_NEAR(right - left + 1, de_w, 4) << "German title drawn";
    EXPECT_NEAR(left, 160 - de_w / 2, 2);

    // Next: the tutorial's first page, in German.
    ui::click(160, NEXT_Y);
    ASSERT_EQ(app()->session.screen, SCREEN_TUTORIAL);
    EXPECT_EQ(app()->tutorial_page, 0);
    EXPECT_STREQ(locale_get("tutorial_skip_button"), "ÜBERSPRINGEN");
    ui::run_frames(1);
    ui::save_screenshot("first_run_tutorial_de");
    // The left button (Skip) carries ink: its label is drawn.
    ink_extent(560 - 38 + 6, 560 - 6, &left, &right);
    EXPECT_LT(left, 40);

    // Skip: seen, written, home.
    ui::click(83, 560 - 38 + 17);
    EXPECT_EQ(app()->session.screen, SCREEN_HOME);
    EXPECT_EQ(app()->tutorial_seen, 1);
    file = st::read_settings();
    EXPECT_EQ(file["tutorial_seen"], "1");
    EXPECT_EQ(file["language"], "de");

    // The next start goes straight home, in German.
    ui::restart_app();
    EXPECT_EQ(app()->session.screen, SCREEN_HOME);
    EXPECT_STREQ(locale_current_code(), "de");
}

TEST_F(AppTest, NextWithoutChoosingRecordsNothing) {
    ui::run_frames(1);
    const std::string before = st::read_file(st::settings_path());
    ui::click(160, NEXT_Y);
    EXPECT_EQ(app()->session.screen, SCREEN_TUTORIAL);
    EXPECT_EQ(app()->language_chosen, 0);
    EXPECT_EQ(st::read_file(st::settings_path()), before);
}

TEST_F(AppTest, PickerWheelStepsWritesAndWraps) {
    ui::run_frames(1);
    const int n = locale_language_count();
    ASSERT_GE(n, 10);
    ui::mouse_move(160, FIELD_Y);
    // Down the list one language per notch; from the last (中文) it wraps to English.
    for (int step = 1; step <= n; step++) {
        ui::wheel(1.0f);
        ui::run_frames(1);
        SCOPED_TRACE(step);
        EXPECT_EQ(app()->language_index, step % n);
        EXPECT_EQ(st::read_settings()["language"], locale_language_code(step % n));
    }
    EXPECT_STREQ(locale_current_code(), "en");
}

TEST_F(AppTest, NextUnderTheOpenListDoesNotLeave) {
    ui::run_frames(1);
    ui::click(160, FIELD_Y);
    ASSERT_TRUE(kovra_dropdown_state(200)->open);
    ui::save_screenshot("picker_list_open_en");
    // Next lies under the second row of the open list.
    ASSERT_LT(list_row_y(0) - 18, NEXT_Y);
    ui::mouse_move(160, NEXT_Y);
    ui::mouse_down();
    ui::run_frames(1);
    EXPECT_EQ(app()->session.screen, SCREEN_LANGUAGE);
    ui::mouse_up();
    ui::run_frames(1);
    EXPECT_EQ(app()->session.screen, SCREEN_LANGUAGE);
}

TEST_F(AppTest, StoredIndexOutOfRangeIsReset) {
    ui::run_frames(1);
    app()->language_index = 99;
    ui::run_frames(1);
    EXPECT_EQ(app()->language_index, 0);
    app()->language_index = -4;
    ui::run_frames(1);
    EXPECT_EQ(app()->language_index, 0);
}

} // namespace
