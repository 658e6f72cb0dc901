// A small harness for the control and widget tests: one offscreen window for
// the whole run with the real locale font and a built-in theme, frames run
// with mouse input injected before they begin, pixels read back before the
// frame is shown, and a plain PNG writer for the gallery pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kovra.h"

namespace wt {

struct Pixels {
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
    Color at(int x, int y) const {
        const unsigned char *p = &rgba[((size_t)y * w + x) * 4];
        return Color{p[0], p[1], p[2], p[3]};
    }
};

inline bool same(Color a, Color b, int tol = 2) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

inline std::string str(Color c) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "(%d,%d,%d,%d)", c.r, c.g, c.b, c.a);
    return buf;
}

#define EXPECT_COLOR(actual, expected)                                                                                 \
    EXPECT_TRUE(wt::same((actual), (expected))) << wt::str(actual) << " vs " << wt::str(expected)

// The window, font and colours every test draws with.
struct Screen {
    int w = 320, h = 560;
    float scale = 1.0f;
    Font font{};
    int hand = 0; // the shell's hand-cursor flag, cleared each frame
};
Screen &screen();

// Opens the window once (320 by 560), loads the font and registers the themes.
void open_window();
// Resizes the window and sets the toolkit's scale as the shell does (H / 560, at least 1).
void resize(int w, int h);
void set_theme(int theme, int dark);

// Input for the next frame.
void move(int x, int y);
void down();
void up();
void wheel(float dy);

// Runs one frame: background cleared, toolkit fed as the shell feeds it, then
// draw(). With capture, the frame's pixels are read back before it is shown.
template <typename Draw> Pixels frame(Draw draw, bool capture = false) {
    Screen &s = screen();
    Pixels p;
    plat::begin_drawing();
    plat::clear_background(kovra_colors().background);
    kovra_set_layout_size(s.w, s.h);
    kovra_set_screen(s.w, s.h, s.scale);
    kovra_set_camera(Camera2D{{0, 0}, {0, 0}, 0.0f, 1.0f});
    s.hand = 0;
    kovra_set_cursor_flag(&s.hand);
    draw();
    if (capture) {
        p.w = s.w;
        p.h = s.h;
        EXPECT_TRUE(plat::read_pixels(0, 0, s.w, s.h, p.rgba));
    }
    plat::end_drawing();
    return p;
}

// A full click at (x, y) on a control drawn by draw(): move, press, release.
// Returns the sum of draw's results over the three frames by way of the
// caller's own counters; this helper only sequences the frames.
template <typename Draw> void click(int x, int y, Draw draw) {
    move(x, y);
    frame(draw);
    down();
    frame(draw);
    up();
    frame(draw);
}

// Mouse up and away, toolkit state forgotten: a clean start for a test.
void settle();

// Writes RGBA pixels as an 8-bit RGBA PNG; false when the file cannot be written.
bool write_png(const std::string &path, const std::vector<unsigned char> &rgba, int w, int h);
// $VELUMO_TEST_OUT, or "" when unset (the directory is created on demand).
std::string out_dir();

} // namespace wt

// Base of every test here: the window at 320 by 560 in the Sky light theme, the
// mouse up and away, and no toolkit state left from the test before.
class WidgetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        wt::open_window();
        ASSERT_TRUE(plat::is_window_ready());
        wt::resize(320, 560);
        wt::set_theme(0, 0);
        wt::settle();
    }
    void TearDown() override { wt::settle(); }
    KovraColors colors() const { return kovra_colors(); }
};
