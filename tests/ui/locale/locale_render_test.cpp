// Every language drawn with the real compiled-in font: the method page of the
// tutorial and the language picker's title, at the design size and at a large
// window. Each character must have a glyph of its own (no '?' stand-ins), the
// title must fit the window, and the pictures are kept for a look.
#include <gtest/gtest.h>

#include <string>

#include "kovra.h"
#include "locale/locale.h"
#include "settings/settings_file.h"
#include "ui/fixture/fixture.h"

namespace {

// True when every codepoint of text has its own glyph in the font.
bool all_glyphs_present(const char *text, std::string *missing) {
    Font f = kovra_font();
    for (const char *p = text; *p;) {
        int n = 0;
        int cp = plat::get_codepoint_next(p, &n);
        if (n <= 0) return false;
        p += n;
        if (cp == '\n') continue;
        int i = plat::get_glyph_index(f, cp);
        if (f.glyphs[i].value != cp) {
            *missing = std::to_string(cp);
            return false;
        }
    }
    return true;
}

} // namespace

using LocaleRender = AppTest;

TEST_F(LocaleRender, EveryLanguageDrawsItsTutorialMethodAndPickerTitle) {
    ui::run_frames(1);
    ASSERT_GT(kovra_font().glyphCount, 0) << "the compiled-in font did not load";
    const int sizes[2][2] = {{320, 560}, {1000, 1200}};
    for (int li = 0; li < locale_language_count(); li++) {
        const std::string code = locale_language_code(li);
        SCOPED_TRACE(code);
        language_apply_choice(app(), li, 0);
        ASSERT_STREQ(locale_current_code(), code.c_str());
        for (const char *key : {"tutorial_step_method", "language_picker_title", "tutorial_method_title"}) {
            std::string missing;
            EXPECT_TRUE(all_glyphs_present(locale_get(key), &missing)) << key << " lacks U+" << missing;
        }
        for (const auto &sz : sizes) {
            ui::resize(sz[0], sz[1]);
            app()->tutorial_seen = 1;
            app()->tutorial_page = 1;
            app()->tutorial_scroll = 0;
            app()->session.screen = SCREEN_TUTORIAL;
            ui::run_frames(2);
            std::string name = "locale_" + code + "_method_" + std::to_string(sz[0]);
            ui::save_screenshot(name.c_str());

            app()->session.screen = SCREEN_LANGUAGE;
            ui::run_frames(2);
            const char *title = locale_get("language_picker_title");
            EXPECT_LE(kovra_measure_text(title, kovra_scale(24)), sz[0] - 2 * kovra_side_margin()) << title;
            name = "locale_" + code + "_picker_" + std::to_string(sz[0]);
            ui::save_screenshot(name.c_str());
        }
    }
    ui::resize(320, 560);
    ui::run_frames(1);
}
