// The history's Progress view on a small prepared store: the header switch
// opens it, the chart's points carry each day's best and average where the
// store says, a day without practice leaves a gap in the line, the pointer
// on a point shows its tooltip, and the figures follow an edit on the next
// frame. The gallery writes the view in every look for a person to check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "history/progress_view.h"
#include "kovra.h"
#include "ui/history/history_driver.h"

namespace {

using hd::hs;

class Progress : public AppTest {
  protected:
    void TearDown() override {
        history_set_clock_for_test(nullptr);
        history_invalidate();
        AppTest::TearDown();
    }
};

// The small store: today (15 June 2026) twice, a gap on the 14th, the 13th,
// the 9th and 10th side by side, and a May day still inside thirty days.
struct Store {
    std::string today_a, today_b, d13, d10, d09, may;
};

Store write_store() {
    Store s;
    s.today_a = hd::write_session(2026, 6, 15, 7, 0, 0, {60, 70, 80});
    s.today_b = hd::write_session(2026, 6, 15, 0, 20, 0, {40, 50}); // after midnight: still the 15th
    s.d13 = hd::write_session(2026, 6, 13, 8, 0, 0, {30});
    s.d10 = hd::write_session(2026, 6, 10, 8, 0, 0, {90, 45});
    s.d09 = hd::write_session(2026, 6, 9, 8, 0, 0, {50});
    s.may = hd::write_session(2026, 5, 20, 8, 0, 0, {45});
    return s;
}

// The switch in the header at 320x560 (the title gives way to it there).
constexpr int SWITCH_X = 100, SWITCH_Y = 30;

int distance(Color a, Color b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// How close the picture comes to a colour within two pixels of (x, y): lines
// are thin and their edges blended, so one exact pixel is too strict.
int nearest(const ui::Pixels &px, int x, int y, Color c) {
    int best = 1000;
    for (int dy = -2; dy <= 2; dy++)
        for (int dx = -2; dx <= 2; dx++) best = std::min(best, distance(px.at(x + dx, y + dy), c));
    return best;
}

TEST_F(Progress, SwitchOpensTheChartWhosePointsFollowTheStore) {
    Store s = write_store();
    hd::open_history();
    ASSERT_EQ(sd::session().screen, SCREEN_HISTORY);
    ASSERT_EQ(hs().view, HISTORY_VIEW_LIST);
    ui::click(SWITCH_X, SWITCH_Y);
    ui::mouse_move(1, 559);
    ui::run_frames(2);
    ASSERT_EQ(hs().view, HISTORY_VIEW_PROGRESS);
    EXPECT_EQ(hs().progress_span, PROGRESS_SPAN_30_DAYS);

    const ProgressStats &st = progress_view_stats();
    const std::vector<ProgressPoint> &pts = st.points[PROGRESS_SPAN_30_DAYS];
    ASSERT_EQ(pts.size(), 30u);
    struct Case {
        int index; // 29 is today
        int has_data, best, average;
    } cases[] = {
        {29, 1, 80, 60}, // both of today's sessions, the one after midnight too
        {28, 0, 0, 0},   // the 14th: no practice
        {27, 1, 30, 30}, {24, 1, 90, 68}, {23, 1, 50, 50}, {3, 1, 45, 45}, {0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(pts[(size_t)c.index].has_data, c.has_data);
        if (!c.has_data) continue;
        EXPECT_EQ(pts[(size_t)c.index].best, c.best);
        EXPECT_EQ(pts[(size_t)c.index].average, c.average);
    }
    EXPECT_EQ(st.figures.best, 90);
    EXPECT_EQ(st.figures.current_streak, 1);
    EXPECT_EQ(st.figures.total_sessions, 6);
    EXPECT_EQ(st.figures.total_days, 5);

    // The picture: the best line is drawn through joined days and the point of
    // today, and absent across the day without practice.
    const Color best = progress_series_color(true);
    ui::Pixels px = ui::read_screen();
    int x29, y29, x27, y27, x24, y24, x23, y23;
    ASSERT_TRUE(progress_view_point_at(29, &x29, &y29, nullptr));
    ASSERT_TRUE(progress_view_point_at(27, &x27, &y27, nullptr));
    ASSERT_TRUE(progress_view_point_at(24, &x24, &y24, nullptr));
    ASSERT_TRUE(progress_view_point_at(23, &x23, &y23, nullptr));
    EXPECT_FALSE(progress_view_point_at(28, nullptr, nullptr, nullptr));
    EXPECT_LT(nearest(px, x29, y29, best), 20) << "today's best";
    EXPECT_LT(nearest(px, (x23 + x24) / 2, (y23 + y24) / 2, best), 20) << "the line between the 9th and 10th";
    EXPECT_GT(nearest(px, (x27 + x29) / 2, (y27 + y29) / 2, best), 100) << "no line across the 14th";
    EXPECT_LT(y24, y29) << "90 s stands above 80 s";

    // The pointer on today's point shows its tooltip.
    ui::mouse_move(x29, y29);
    ui::run_frames(1);
    EXPECT_EQ(progress_view_hovered_point(), 29);
    ui::mouse_move(x27 + (x29 - x27) / 2, y29); // over the 14th: nothing to show
    ui::run_frames(1);
    EXPECT_EQ(progress_view_hovered_point(), -1);
    // Under or beside the plot (its date labels, its hold labels), the
    // pointer is not on the chart: no tooltip covers the labels it reads.
    int plot_x, plot_y, plot_w, plot_h;
    ASSERT_TRUE(progress_view_plot(&plot_x, &plot_y, &plot_w, &plot_h));
    const struct {
        int x, y, hovered;
    } pointer[] = {{x29, plot_y + plot_h, 29},     {x29, plot_y + plot_h + 4, -1}, {x29, plot_y - 4, -1},
                   {plot_x + plot_w + 4, y29, -1}, {x24, plot_y + plot_h / 2, 24}, {plot_x - 4, y24, -1}};
    for (const auto &pt : pointer) {
        ui::mouse_move(pt.x, pt.y);
        ui::run_frames(1);
        EXPECT_EQ(progress_view_hovered_point(), pt.hovered) << pt.x << "," << pt.y;
    }
}

// Both lines are at least two pixels thick at the design size and smooth:
// across a slanted stretch some pixels are blends between line and page.
TEST_F(Progress, LinesAreTwoPixelsAndSmooth) {
    write_store();
    hd::open_history();
    hs().view = HISTORY_VIEW_PROGRESS;
    ui::mouse_move(1, 559);
    ui::run_frames(2);
    int x23, b23, a23, x24, b24, a24;
    ASSERT_TRUE(progress_view_point_at(23, &x23, &b23, &a23));
    ASSERT_TRUE(progress_view_point_at(24, &x24, &b24, &a24));
    const Color page = kovra_colors().background, grid = kovra_darken(page, 18);
    ui::Pixels px = ui::read_screen();
    const int mid = (x23 + x24) / 2;
    for (bool best : {true, false}) {
        SCOPED_TRACE(best ? "best" : "average");
        const Color line = progress_series_color(best);
        const int y = best ? (b23 + b24) / 2 : (a23 + a24) / 2;
        // The line's full colour along a horizontal cut: how many rows it spans
        // where it crosses the column halfway between the days.
        int full = 0, blends = 0;
        for (int dy = -8; dy <= 8; dy++) {
            const Color c = px.at(mid, y + dy);
            if (distance(c, line) < 24) full++;
        }
        // Blends: neither page nor line, near the line, over the stretch.
        for (int x = x23 + 2; x < x24 - 2; x++)
            for (int dy = -10; dy <= 10; dy++) {
                const Color c = px.at(x, y + dy);
                if (distance(c, line) > 40 && distance(c, page) > 40 && distance(c, grid) > 40 &&
                    distance(c, progress_series_color(!best)) > 40)
                    blends++;
            }
        EXPECT_GE(full, 2);
        EXPECT_GT(blends, 0);
    }
}

TEST_F(Progress, SpanSwitchAndFiguresFollowAnEditOnTheNextFrame) {
    Store s = write_store();
    hd::open_history();
    hs().view = HISTORY_VIEW_PROGRESS;
    ui::run_frames(2);
    EXPECT_EQ(progress_view_stats().figures.best, 90);

    // The span buttons: a third of the column each, under the header.
    struct Span {
        int x, span;
        size_t points;
    } spans[] = {{260, PROGRESS_SPAN_ALL, 2}, {160, PROGRESS_SPAN_12_MONTHS, 52}, {60, PROGRESS_SPAN_30_DAYS, 30}};
    for (const Span &sp : spans) {
        ui::click(sp.x, 60 + 12 + 16);
        ui::run_frames(1);
        EXPECT_EQ(hs().progress_span, sp.span);
        int x = 0;
        const size_t last = progress_view_stats().points[sp.span].size() - 1;
        EXPECT_EQ(progress_view_stats().points[sp.span].size(), sp.points);
        EXPECT_TRUE(progress_view_point_at((int)last, &x, nullptr, nullptr)) << "drawn in the frame it was chosen";
    }

    // Lowering the 90 s hold through the editor lowers the personal best.
    AppState *app = ui::app();
    const HistoryEntry *e = history_find_entry(s.d10.c_str());
    ASSERT_NE(e, nullptr);
    history_open_round_edit(app, e, 0);
    std::snprintf(hs().edit_text, sizeof hs().edit_text, "%d", 20);
    ASSERT_TRUE(history_commit_edit(app, e));
    ui::run_frames(1);
    EXPECT_EQ(progress_view_stats().figures.best, 80);
    EXPECT_EQ(progress_view_stats().points[PROGRESS_SPAN_30_DAYS][24].best, 45);

    // A session saved by another program shows up too.
    hd::write_session(2026, 6, 14, 9, 0, 0, {100});
    for (int i = 0; i < 70 && progress_view_stats().figures.best != 100; i++) ui::run_frames(1);
    EXPECT_EQ(progress_view_stats().figures.best, 100);
    EXPECT_EQ(progress_view_stats().figures.current_streak, 3); // the 13th to today
}

TEST_F(Progress, EmptyStoreShowsOneSentence) {
    hd::open_history();
    hs().view = HISTORY_VIEW_PROGRESS;
    ui::run_frames(2);
    EXPECT_TRUE(progress_view_stats().days.empty());
    EXPECT_FALSE(progress_view_point_at(0, nullptr, nullptr, nullptr));
    ui::save_screenshot("progress_empty_en_light_320x560");
}

// A livelier store for the pictures: most days of the last three months with
// some gaps, a slow rise, and older months back to the year before.
void write_gallery_store() {
    for (int back = 0; back < 420; back++) {
        int date = progress_date_number(2026, 6, 15) - back;
        if (back > 95 && back % 9 != 0) continue;
        if (back % 7 == 3 || back % 11 == 5) continue;
        int y, m, d;
        progress_date_parts(date, &y, &m, &d);
        const int base = 150 - back / 4;
        hd::write_session(y, m, d, 7, 30, 0,
                          {base - 40 + (back * 13) % 25, base - 20 + (back * 7) % 30, base + (back * 5) % 40});
        if (back % 5 == 0) hd::write_session(y, m, d, 20, 0, 0, {base - 30, base - 10});
    }
}

std::vector<KovraProbeItem> g_texts;
void record_text(const KovraProbeItem &item, void *) {
    if (item.kind == KOVRA_PROBE_TEXT) g_texts.push_back(item);
}

// The date labels under the plot never run into each other, the newest one
// pushed in from the right edge included, in every span and at both sizes;
// where the span reaches into another year they carry it and are wider.
TEST_F(Progress, DateLabelsDoNotOverlap) {
    write_gallery_store();
    hd::open_history();
    hs().view = HISTORY_VIEW_PROGRESS;
    for (auto [w, h] : {std::pair{320, 560}, {1000, 1200}, {640, 1120}})
        for (int span = 0; span < PROGRESS_SPAN_COUNT; span++) {
            SCOPED_TRACE(w * 10 + span);
            ui::resize(w, h);
            ui::mouse_move(1, h - 1);
            hs().progress_span = span;
            ui::run_frames(1);
            g_texts.clear();
            kovra_set_probe(record_text, nullptr);
            ui::run_frames(1);
            kovra_set_probe(nullptr, nullptr);
            int px, py, pw, ph;
            ASSERT_TRUE(progress_view_plot(&px, &py, &pw, &ph));
            std::vector<KovraProbeItem> dates;
            for (const KovraProbeItem &t : g_texts)
                if (t.y > py + ph && t.y <= py + ph + 12 * h / 560) dates.push_back(t); // S(6) under the plot
            EXPECT_GE(dates.size(), 2u);
            for (size_t a = 0; a < dates.size(); a++)
                for (size_t b = a + 1; b < dates.size(); b++)
                    EXPECT_TRUE(dates[a].x + dates[a].w <= dates[b].x || dates[b].x + dates[b].w <= dates[a].x)
                        << dates[a].x << "+" << dates[a].w << " and " << dates[b].x << "+" << dates[b].w;
        }
    ui::resize(320, 560);
}

TEST_F(Progress, Gallery) {
    struct Size {
        int w, h;
    } sizes[] = {{320, 560}, {1000, 1200}};
    const char *languages[] = {"en", "de", "ja"};
    for (const char *lang : languages) {
        for (int dark = 0; dark <= 1; dark++) {
            for (const Size &sz : sizes) {
                char name[96];
                std::snprintf(name, sizeof name, "progress_%s_%s_%dx%d", lang, dark ? "dark" : "light", sz.w, sz.h);
                SCOPED_TRACE(name);
                ui::resize(320, 560);
                ui::start_app();
                write_gallery_store();
                sd::Config cfg;
                cfg.language = lang;
                cfg.dark = dark;
                hd::open_history(cfg);
                hs().view = HISTORY_VIEW_PROGRESS;
                ui::resize(sz.w, sz.h);
                ui::mouse_move(1, sz.h - 1);
                ui::run_frames(2);
                ASSERT_EQ(sd::session().screen, SCREEN_HISTORY);
                const std::string base = name;
                for (int span = 0; span < PROGRESS_SPAN_COUNT; span++) {
                    hs().progress_span = span;
                    ui::run_frames(1);
                    const int last = (int)progress_view_stats().points[span].size() - 1;
                    int x = 0, y = 0;
                    ASSERT_TRUE(progress_view_point_at(last, &x, &y, nullptr));
                    static const char *const names[] = {"_30d", "_12m", "_all"};
                    ui::save_screenshot((base + names[span]).c_str());
                    if (span == PROGRESS_SPAN_30_DAYS) {
                        ui::mouse_move(x, y);
                        ui::run_frames(1);
                        EXPECT_EQ(progress_view_hovered_point(), last);
                        ui::save_screenshot((base + "_tooltip").c_str());
                        ui::mouse_move(1, sz.h - 1);
                    }
                }
                hs().view = HISTORY_VIEW_LIST;
                ui::run_frames(2);
                ui::save_screenshot((base + "_list").c_str());
            }
        }
    }
}

} // namespace
