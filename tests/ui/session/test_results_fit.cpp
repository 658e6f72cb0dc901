// Results of ten to twelve rounds, read off the drawn pixels: every row is
// there with its text, in order, and none lies under Discard and Save, at the
// design size and a tall window, in English and German. The pictures are
// written for a person to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kovra.h"
#include "session/engine.h"
#include "session/results.h"
#include "ui/session/session_driver.h"

namespace {

using sd::session;

// Shows the results of `count` rounds with holds 61, 62, ... seconds.
void show_results(int count) {
    for (int i = 0; i < BREATH_MAX_ROUNDS; i++) counter3_format(&session().hold_times[i], i < count ? 61 + i : 0);
    session().max_rounds = count;
    session().round = count - 1;
    session().screen = SCREEN_RESULTS;
    ui::run_frames(2);
}

// The pixel rows of the row separators under x: each row ends with one.
std::vector<int> separator_lines(const ui::Pixels &px, int x, int from, Color rule) {
    std::vector<int> lines;
    for (int y = from; y < px.h; y++) {
        bool on = ui::same_color(px.at(x, y), rule);
        if (on && (lines.empty() || lines.back() != y - 1)) lines.push_back(y);
        if (on) lines.back() = y;
    }
    return lines;
}

int ink_in(const ui::Pixels &px, int x0, int x1, int y0, int y1, Color ink) {
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) n += ui::same_color(px.at(x, y), ink, 24);
    return n;
}

TEST_F(AppTest, TwelveRoundsFitAboveTheButtons) {
    struct Size {
        int w, h;
    } sizes[] = {{320, 560}, {1000, 1200}};
    for (const char *lang : {"en", "de"}) {
        for (const Size &s : sizes) {
            for (int count : {10, 12}) {
                SCOPED_TRACE(std::string(lang) + " " + std::to_string(s.w) + "x" + std::to_string(s.h) +
                             " n=" + std::to_string(count));
                ui::start_app();
                ui::resize(s.w, s.h);
                sd::Config c;
                c.language = lang;
                c.rounds = 12;
                sd::start_with(c);
                show_results(count);
                ASSERT_EQ(session().screen, SCREEN_RESULTS);
                if (count == 12) {
                    char name[64];
                    std::snprintf(name, sizeof name, "results_12_rounds_%dx%d_%s", s.w, s.h, lang);
                    ui::save_screenshot(name);
                }
                ui::Pixels px = ui::read_screen();
                ASSERT_EQ(px.h, s.h);
                int x = 0, w = 0;
                kovra_content_column(kovra_scale(320) - 2 * kovra_side_margin(), kovra_side_margin(), &x, &w);
                Color bg = app_colors.background;
                Color rule = kovra_darken(bg, 26), row = kovra_darken(bg, 4);
                const int buttons = results_buttons_top(s.h);
                // Probed at the column's right end, which no label reaches.
                const int probe = x + w - 3;
                std::vector<int> lines = separator_lines(px, probe, kovra_scale(215), rule);
                ASSERT_EQ((int)lines.size(), count) << "one separator under every row";
                EXPECT_LT(lines.back(), buttons) << "the last row ends above the buttons";
                for (int y = buttons; y < s.h; y++) {
                    Color at = px.at(probe, y);
                    ASSERT_FALSE(ui::same_color(at, row) || ui::same_color(at, rule))
                        << "a row under the buttons, y " << y;
                }
                // Each row carries its label's ink, within the row.
                int top = kovra_scale(215);
                for (int i = 0; i < count; i++) {
                    EXPECT_GT(ink_in(px, x, x + w / 2, top, lines[i], app_colors.text), 20) << "row " << i + 1;
                    top = lines[i] + 1;
                }
            }
        }
    }
    ui::resize(320, 560);
}

} // namespace
