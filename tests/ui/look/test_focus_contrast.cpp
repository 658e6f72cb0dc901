// The focus ring on every screen in every theme, measured on the drawn
// pixels: at each stop of the look walk the first controls are tabbed to in
// turn, and the ring has to stand out at least 3 : 1 from what lies beside it
// (the page outside it or the gap between it and its control) along at
// least four fifths of its length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/look/look_walk.h"

namespace {

constexpr int CONTROLS_PER_STOP = 4;

// The ring's ratio against its surroundings, the fifth-worst along its
// length; 0 when no ring was drawn.
double ring_contrast(const ui::Pixels &p, Rectangle r) {
    if (r.width <= 0) return 0;
    const int gap = kovra_scale(2) + 1, t = std::max(2, kovra_scale(2));
    const int x0 = (int)r.x - gap - t, y0 = (int)r.y - gap - t;
    const int x1 = (int)r.x + (int)r.width + gap + t - 1, y1 = (int)r.y + (int)r.height + gap + t - 1;
    std::vector<double> ratios;
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < p.w && y < p.h; };
    // A ring pixel against its neighbour out (dx, dy) and against the one in
    // from the ring's other edge: the better of the two is what shows it.
    auto pair = [&](int x, int y, int dx, int dy) {
        const int ix = x - dx * (t - 1), iy = y - dy * (t - 1);
        if (!inside(x, y) || !inside(ix, iy)) return;
        double best = 0;
        if (inside(x + dx, y + dy)) best = kovra_contrast(p.at(x, y), p.at(x + dx, y + dy));
        if (inside(ix - dx, iy - dy)) best = std::max(best, kovra_contrast(p.at(ix, iy), p.at(ix - dx, iy - dy)));
        ratios.push_back(best);
    };
    for (int x = x0 + t; x <= x1 - t; x++) {
        pair(x, y0, 0, -1);
        pair(x, y1, 0, 1);
    }
    for (int y = y0 + t; y <= y1 - t; y++) {
        pair(x0, y, -1, 0);
        pair(x1, y, 1, 0);
    }
    if (ratios.empty()) return 0;
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 5];
}

class FocusContrast : public AppTest {
  protected:
    void TearDown() override {
        history_set_clock_for_test(nullptr);
        history_invalidate();
        AppTest::TearDown();
    }

    void check(const look::Look &l) {
        SCOPED_TRACE(l.name());
        std::vector<std::string> faults;
        double worst = 21;
        int rings = 0;
        look::walk(l, [&](const char *stop) {
            kovra_focus_show_for_test();
            for (int i = 0; i < CONTROLS_PER_STOP; i++) {
                ui::key_down(plat::KEY_TAB);
                ui::run_frames(1);
                ui::key_up(plat::KEY_TAB);
                ui::run_frames(1);
                const Rectangle r = kovra_focus_ring_rect();
                if (r.width <= 0) continue;
                rings++;
                const double c = ring_contrast(ui::read_screen(), r);
                worst = std::min(worst, c);
                if (c < KOVRA_GRAPHIC_CONTRAST) {
                    char line[200];
                    std::snprintf(line, sizeof line, "%s %s: ring around \"%s\" at %d,%d %dx%d: %.2f", l.name().c_str(),
                                  stop, kovra_focus_info().label, (int)r.x, (int)r.y, (int)r.width, (int)r.height, c);
                    faults.push_back(line);
                }
            }
        });
        EXPECT_GE(rings, 80); // the walk really met controls
        std::printf("%-28s worst ring %.2f over %d rings\n", l.name().c_str(), worst, rings);
        for (size_t i = 0; i < faults.size() && i < 30; i++) ADD_FAILURE() << faults[i];
    }
};

TEST_F(FocusContrast, TheRingStandsOutInEveryTheme) {
    for (const look::Look &l : look::every_theme()) check(l);
}

TEST_F(FocusContrast, TheRingStandsOutInLargeWindows) {
    const look::Look looks[] = {{"sky_dark", 0, 1, "ja", 1000, 1200}, {"forest_light", 2, 0, "de", 1000, 1200}};
    for (const look::Look &l : looks) check(l);
}

} // namespace
