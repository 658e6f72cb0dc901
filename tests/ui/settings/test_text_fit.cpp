// Every language's texts on the settings screen, the language picker and the
// tutorial fit the buttons, tabs and rows that hold them at 320x560, the
// narrowest layout (larger windows only widen the column). A failure names
// the language and the text that has to be shortened.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ui/settings/settings_driver.h"

namespace {

struct Fit {
    const char *key;
    int room;      // pixels available at scale 1
    int size = 16; // text size the text is drawn at (or shrinks to at most)
};

int width_of(const char *key, int size) { return kovra_measure_text(locale_get(key), size); }

TEST_F(AppTest, TextsFitTheirPlacesInEveryLanguage) {
    st::start_with(st::Config{});
    ui::run_frames(1);
    ASSERT_EQ(kovra_scale(100), 100);
    const int cw = st::COL_W; // settings and tutorial column
    const int tab2 = cw / 2, tab3 = cw / 3;
    const int header_room = 320 - 2 * (8 + 34 + 8); // between back and close
    const int tutorial_button = (cw - 10) / 2;
    const int editor_title = 296 - 2 * (22 + 16) - 24;
    const int kit_header = 320 - 40 - 8 - 16 - 12; // the toolkit header's title room
    const Fit fits[] = {
        // settings header and tabs
        {"settings_title", kit_header, 14},
        {"settings_tab_breathing", std::min(tab2 - 8, header_room)},
        {"settings_tab_session", std::min(tab2 - 8, header_room)},
        {"settings_tab_sound", std::min(tab3 - 6, header_room)},
        {"settings_tab_appearance", std::min(tab3 - 6, header_room)},
        {"settings_tab_language", std::min(tab3 - 6, header_room)},
        {"settings_tab_data", std::min(tab2 - 8, header_room)},
        {"settings_tab_about", std::min(tab2 - 8, header_room)},
        // category titles may shrink to 12
        {"settings_category_practice", cw - 32, 12},
        {"settings_category_app", cw - 32, 12},
        {"settings_category_about_data", cw - 32, 12},
        // labels on their own line
        {"progressive_speed_label", cw},
        {"hold_display_label", cw},
        {"advanced_session_controls_label", cw},
        {"on_screen_keyboard_label", cw},
        {"fullscreen_label", cw - 22 - 10},
        {"backups_toggle_label", cw - 22 - 10},
        {"language_label", cw},
        {"data_management_label", cw},
        {"delete_cancelled", cw},
        {"no_data_to_delete", cw},
        {"no_data_to_export", cw},
        {"import_failed", cw},
        {"export_failed", cw},
        // buttons as wide as their label + 24 within the column
        {"modify_start_speed_button", cw - 24},
        {"reset_to_defaults_label", cw - 24},
        {"import_data_button", cw - 24},
        {"export_data_button", cw - 24},
        {"delete_all_data_button", cw - 24},
        {"move_data_button", cw - 24},
        {"backup_folder_button", cw - 24},
        // the hold display's halves, shrinking to 11
        {"hold_display_circle", tab2 - 12, 11},
        {"hold_display_stopwatch", tab2 - 12, 11},
        // start-speed editor title, shrinking to 12
        {"progressive_start_speed_editor_title", editor_title, 12},
        // picker
        {"language_picker_title", 320 - 24, 24},
        {"next_button", 320 - 24 - 20, 20},
        // tutorial buttons (label inside a few pixels of padding)
        {"tutorial_skip_button", tutorial_button - 8},
        {"tutorial_back_button", tutorial_button - 8},
        {"tutorial_next_button", tutorial_button - 8},
        {"tutorial_finish_button", tutorial_button - 8},
        // tutorial titles in the toolkit's header, shrinking to 14
        {"tutorial_title", kit_header, 14},
        {"tutorial_method_title", kit_header, 14},
        {"tutorial_progressive_speed_title", kit_header, 14},
        {"tutorial_step1_title", kit_header, 14},
        {"tutorial_step2_title", kit_header, 14},
        {"tutorial_step3_title", kit_header, 14},
    };
    // Slider label and value on one line, with a gap between them.
    struct SliderFit {
        const char *key;
        const char *widest_value;
        int width;
    } sliders[] = {
        {"speed_label", "12", cw},       {"max_rounds_label", "12", cw},
        {"max_breaths_label", "80", cw}, {"pause_after_round_label", "30s", cw},
        {"volume_label", "100%", cw},    {"progressive_start_speed_label", "12", 296 - 48},
    };

    for (int li = 0; li < locale_language_count(); li++) {
        const char *code = locale_language_code(li);
        ASSERT_TRUE(locale_set_language(code)) << code;
        for (const Fit &f : fits)
            EXPECT_LE(width_of(f.key, f.size), f.room)
                << "[" << code << "] " << f.key << ": \"" << locale_get(f.key) << "\"";
        for (const SliderFit &s : sliders) {
            const int need = width_of(s.key, 16) + 12 + kovra_measure_text(s.widest_value, 16);
            EXPECT_LE(need, s.width) << "[" << code << "] " << s.key << ": \"" << locale_get(s.key) << "\"";
        }
        // Switch labels: the toolkit grows a switch to its labels, but a
        // switch wider than the column would leave it.
        const int switch_w = 2 * std::max(width_of("toggle_off", 16), width_of("toggle_on", 16)) + 24;
        EXPECT_LE(switch_w, cw) << "[" << code << "] toggle labels";
        // Theme: the title left of the light/dark switch.
        const int theme_switch =
            std::max(100, 32 + 2 * std::max(width_of("theme_light", 16), width_of("theme_dark", 16)));
        EXPECT_LE(width_of("theme_label", 16) + 8, cw - theme_switch - 8) << "[" << code << "] theme title and switch";
        // Data box lines with the widest figures.
        char line[128];
        locale_format(line, sizeof line, "total_sessions_label", 99999);
        EXPECT_LE(kovra_measure_text(line, 16), cw - 32) << "[" << code << "] " << line;
        locale_format(line, sizeof line, "data_size_label", "1024.0 KB");
        EXPECT_LE(kovra_measure_text(line, 16), cw - 32) << "[" << code << "] " << line;
        locale_format(line, sizeof line, "deleted_sessions", 9999LL);
        EXPECT_LE(kovra_measure_text(line, 16), cw) << "[" << code << "] " << line;
        // Category rows: title, then the description wrapped under it, inside 120.
        for (const char *key :
             {"settings_category_practice_desc", "settings_category_app_desc", "settings_category_about_data_desc"}) {
            RichTextSpec spec{};
            spec.text = locale_get(key);
            spec.width = cw - 32;
            spec.size = 16;
            spec.line_gap = 8;
            EXPECT_LE(10 + 16 + 8 + kovra_rich_text_height(spec) + 8, 120)
                << "[" << code << "] " << key << ": \"" << spec.text << "\"";
        }
    }
    locale_set_language("en");
}

} // namespace
