// Scale and layout arithmetic of the toolkit: the numbers every screen's layout
// is built from, checked against the window sizes the program meets.
#include <gtest/gtest.h>

#include <cmath>

#include "kovra.h"

namespace {

// What the shell feeds the toolkit for a window of w by h.
void feed_window(int w, int h) {
    float ui_scale = std::fmax(1.0f, std::fmin((float)w / 320.0f, (float)h / 560.0f));
    kovra_set_layout_size(w, h);
    kovra_set_screen(w, h, ui_scale);
}

class KovraScale : public ::testing::Test {
  protected:
    void TearDown() override { feed_window(320, 560); }
};

bool same(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

} // namespace

TEST_F(KovraScale, WindowSizesGiveTheDesignedSizes) {
    struct Case {
        int w, h;
        float scale;
        int text, header;
    } cases[] = {
        {320, 560, 1.0f, 16, 60},
        {640, 1120, 2.0f, 32, 120},          // header clamps to S(60)
        {1000, 300, 1.0f, 16, 60},           // a low window never shrinks the design
        {400, 700, 1.25f, 16, 75},           // text only in whole glyph steps
        {333, 777, 333.0f / 320.0f, 16, 62}, // a narrow window lays out by its width
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        feed_window(c.w, c.h);
        EXPECT_FLOAT_EQ(kovra_get_scale(), c.scale);
        EXPECT_EQ(kovra_text_size(), c.text);
        EXPECT_EQ(kovra_header_height(), c.header);
        EXPECT_EQ(kovra_screen_width(), c.w);
        EXPECT_EQ(kovra_screen_height(), c.h);
    }
}

TEST_F(KovraScale, RoundsHalfAwayFromZeroForPositiveAndTowardZeroForNegative) {
    feed_window(400, 700);
    EXPECT_EQ(kovra_scale(6), 8);
    EXPECT_EQ(kovra_scale(2), 3);
    EXPECT_EQ(kovra_scale(16), 20);
    EXPECT_EQ(kovra_scale(0), 0);
    feed_window(320, 560);
    EXPECT_EQ(kovra_scale(-1), 0);
    EXPECT_EQ(kovra_scale(-2), -1);
}

TEST_F(KovraScale, BadScalesAreIgnored) {
    feed_window(400, 700);
    for (float bad : {0.0f, -1.0f, NAN, INFINITY}) {
        kovra_set_scale(bad);
        EXPECT_FLOAT_EQ(kovra_get_scale(), 1.25f) << bad;
    }
    kovra_set_screen(500, 600, 0.0f);
    EXPECT_EQ(kovra_screen_width(), 500); // the size is stored even when the scale is not
    EXPECT_FLOAT_EQ(kovra_get_scale(), 1.25f);
}

TEST_F(KovraScale, IconClassesAndClampedSizes) {
    feed_window(320, 560);
    // button edge = icon + 2 * inset; any unknown class behaves as class 1
    struct Case {
        int cls, edge;
    } cases[] = {{0, 34}, {1, 42}, {2, 50}, {3, 58}, {7, 42}, {-1, 42}};
    for (const Case &c : cases) EXPECT_EQ(kovra_icon_size(c.cls) + 2 * kovra_icon_inset(c.cls), c.edge) << c.cls;

    // Sizes inside their bounds scale plainly; the bounds only catch values outside.
    feed_window(1280, 2240); // scale 4
    EXPECT_EQ(kovra_icon_size(1), 88);
    EXPECT_EQ(kovra_icon_inset(1), 40);
    EXPECT_EQ(kovra_scale_clamped(58, 54, 66), 4 * 58);
    EXPECT_EQ(kovra_scale_clamped(70, 54, 66), 4 * 66);
    EXPECT_EQ(kovra_scale_clamped(10, 20, 30), 4 * 20);
}

TEST_F(KovraScale, SideMarginFollowsLayoutWidth) {
    struct Case {
        int width, margin;
    } cases[] = {{320, 12}, {599, 12}, {600, 12}, {649, 12}, {650, 13}, {1249, 24}, {1250, 24}, {3000, 24}};
    for (const Case &c : cases) {
        kovra_set_layout_size(c.width, 560);
        EXPECT_EQ(kovra_side_margin(), c.margin) << c.width;
    }
}

TEST_F(KovraScale, ContentColumn) {
    struct Case {
        int layout_w, max_w, margin, x, width;
    } cases[] = {
        {320, 440, 12, 12, 296},
        {20, 440, 12, 10, 0},     // margins wider than the window
        {320, -5, 12, 160, 0},    // negative maximum
        {1000, 943, 20, 28, 943}, // the column limit wins on a wide window
    };
    for (const Case &c : cases) {
        kovra_set_layout_size(c.layout_w, 560);
        int x = -1, w = -1;
        kovra_content_column(c.max_w, c.margin, &x, &w);
        EXPECT_EQ(x, c.x) << c.layout_w;
        EXPECT_EQ(w, c.width) << c.layout_w;
    }
    // Either output may be absent.
    kovra_set_layout_size(320, 560);
    int w = -1, x = -1;
    kovra_content_column(440, 12, nullptr, &w);
    kovra_content_column(440, 12, &x, nullptr);
    EXPECT_EQ(w, 296);
    EXPECT_EQ(x, 12);
    kovra_content_column(440, 12, nullptr, nullptr);
}

TEST_F(KovraScale, ShadingSaturatesAndKeepsAlpha) {
    EXPECT_TRUE(same(kovra_darken(Color{16, 16, 16, 255}, 20), Color{0, 0, 0, 255}));
    EXPECT_TRUE(same(kovra_lighten(Color{240, 240, 240, 128}, 20), Color{255, 255, 255, 128}));
    EXPECT_TRUE(same(kovra_darken(Color{100, 40, 20, 7}, 40), Color{60, 0, 0, 7}));
    EXPECT_TRUE(same(kovra_lighten(Color{100, 215, 216, 7}, 40), Color{140, 255, 255, 7}));
}

TEST_F(KovraScale, HitRectCentresAMinimumTarget) {
    Rectangle r = kovra_hit_rect(10, 10, 8, 100, 36, 36);
    EXPECT_FLOAT_EQ(r.x, -4);
    EXPECT_FLOAT_EQ(r.y, 10);
    EXPECT_FLOAT_EQ(r.width, 36);
    EXPECT_FLOAT_EQ(r.height, 100);
    // A shape already large enough is its own target.
    r = kovra_hit_rect(5, 6, 50, 40, 36, 36);
    EXPECT_FLOAT_EQ(r.x, 5);
    EXPECT_FLOAT_EQ(r.y, 6);
    EXPECT_FLOAT_EQ(r.width, 50);
    EXPECT_FLOAT_EQ(r.height, 40);
}

TEST_F(KovraScale, HandCursorRequestWritesThroughTheStoredFlag) {
    kovra_set_cursor_flag(nullptr);
    kovra_request_hand_cursor(); // nothing stored: must not crash
    int flag = 0;
    kovra_set_cursor_flag(&flag);
    kovra_request_hand_cursor();
    EXPECT_EQ(flag, 1);
    kovra_set_cursor_flag(nullptr);
}
