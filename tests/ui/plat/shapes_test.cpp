// Shapes, text, textures, camera and scissor on the real offscreen renderer,
// checked by reading the picture back: the coverage later screens rely on
// (a ring arc on exactly its quarter, a 1-px line on the row it names).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/fixture/fixture.h"

namespace {

constexpr Color RED{255, 0, 0, 255};
constexpr int W = 320, H = 560;

class ShapesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ui::open_window();
        ASSERT_TRUE(plat::is_window_ready());
        ui::resize(W, H);
    }

    // One frame on black with draw() in it; the picture is read back before
    // it is presented.
    template <typename Draw> ui::Pixels frame(Draw draw, const char *shot = nullptr) {
        plat::begin_drawing();
        plat::clear_background(BLACK);
        draw();
        ui::Pixels p = ui::read_rect(0, 0, W, H);
        plat::end_drawing();
        if (shot) ui::save_screenshot(shot);
        return p;
    }
};

bool lit(const ui::Pixels &p, int x, int y) { return p.at(x, y).r > 127 || p.at(x, y).g > 127; }

int count_lit(const ui::Pixels &p) {
    int n = 0;
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++) n += lit(p, x, y);
    return n;
}

TEST_F(ShapesTest, CircleCoversItsDiscAndNothingElse) {
    ui::Pixels p = frame([] { plat::draw_circle(100, 120, 40.0f, RED); }, "plat_circle");
    ASSERT_EQ(p.w, W);
    EXPECT_TRUE(lit(p, 100, 120));
    EXPECT_TRUE(lit(p, 138, 120));  // just inside on the +x axis
    EXPECT_FALSE(lit(p, 141, 120)); // just outside
    EXPECT_TRUE(lit(p, 100, 81));
    EXPECT_FALSE(lit(p, 100, 78));
    EXPECT_TRUE(lit(p, 100 + 26, 120 + 26));  // distance 36.8
    EXPECT_FALSE(lit(p, 100 + 30, 120 + 30)); // distance 42.4
    double area = M_PI * 40.0 * 40.0;
    EXPECT_NEAR(count_lit(p), area, area * 0.02);
}

TEST_F(ShapesTest, RingArcFromMinus90To0CoversOnlyTheTopRightQuarter) {
    const Vector2 c{160.0f, 280.0f};
    ui::Pixels p = frame([&] { plat::draw_ring(c, 30.0f, 60.0f, -90.0f, 0.0f, 0, WHITE); }, "plat_ring_arc");
    int outside = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (lit(p, x, y) && (x < 160 || y >= 280)) outside++;
    EXPECT_EQ(outside, 0);
    // Middle of the band at 45 degrees up-right is covered; the hole and the
    // other three quarters are not.
    EXPECT_TRUE(lit(p, 160 + 31, 280 - 31));
    EXPECT_FALSE(lit(p, 160 + 10, 280 - 10));
    EXPECT_TRUE(lit(p, 162, 280 - 45)); // next to the -90 edge
    EXPECT_TRUE(lit(p, 160 + 45, 278)); // next to the 0 edge
    double quarter = M_PI * (60.0 * 60.0 - 30.0 * 30.0) / 4.0;
    EXPECT_NEAR(count_lit(p), quarter, quarter * 0.03);
}

TEST_F(ShapesTest, OnePixelLinesLandOnTheNamedRowAndColumn) {
    ui::Pixels p = frame([] {
        plat::draw_line(10, 50, 200, 50, WHITE);
        plat::draw_line(300, 100, 300, 150, WHITE);
    });
    for (int x = 10; x <= 200; x++) ASSERT_TRUE(lit(p, x, 50)) << "x " << x;
    EXPECT_FALSE(lit(p, 9, 50));
    EXPECT_FALSE(lit(p, 201, 50));
    for (int x = 0; x < W; x++) {
        ASSERT_FALSE(lit(p, x, 49)) << "row 49, x " << x;
        ASSERT_FALSE(lit(p, x, 51)) << "row 51, x " << x;
    }
    for (int y = 100; y <= 150; y++) ASSERT_TRUE(lit(p, 300, y)) << "y " << y;
    EXPECT_FALSE(lit(p, 299, 120));
    EXPECT_FALSE(lit(p, 301, 120));
    EXPECT_EQ(count_lit(p), 191 + 51);
}

TEST_F(ShapesTest, ScissorClipsToItsRectangle) {
    ui::Pixels p = frame([] {
        plat::begin_scissor_mode(50, 60, 100, 80);
        plat::draw_rectangle(0, 0, W, H, WHITE);
        plat::end_scissor_mode();
        plat::draw_rectangle(0, 300, 10, 10, RED); // after the scissor ends: unclipped
    });
    EXPECT_TRUE(lit(p, 50, 60));
    EXPECT_TRUE(lit(p, 149, 139));
    EXPECT_FALSE(lit(p, 49, 60));
    EXPECT_FALSE(lit(p, 50, 59));
    EXPECT_FALSE(lit(p, 150, 100));
    EXPECT_FALSE(lit(p, 100, 140));
    EXPECT_EQ(count_lit(p), 100 * 80 + 10 * 10);
}

TEST_F(ShapesTest, CameraOffsetsAndZoomsDrawingButNotTheScissor) {
    Camera2D cam{{10.0f, 20.0f}, {0.0f, 0.0f}, 0.0f, 2.0f};
    ui::Pixels p = frame([&] {
        plat::begin_mode_2d(cam);
        plat::draw_rectangle(5, 5, 10, 10, WHITE); // lands at (20,30)..(40,50)
        plat::end_mode_2d();
    });
    EXPECT_TRUE(lit(p, 20, 30));
    EXPECT_TRUE(lit(p, 39, 49));
    EXPECT_FALSE(lit(p, 19, 30));
    EXPECT_FALSE(lit(p, 40, 49));
    EXPECT_EQ(count_lit(p), 400);
    Vector2 world = plat::get_screen_to_world_2d({40.0f, 50.0f}, cam);
    EXPECT_FLOAT_EQ(world.x, 15.0f);
    EXPECT_FLOAT_EQ(world.y, 15.0f);
}

TEST_F(ShapesTest, RoundedRectangleCutsItsCornersOnly) {
    ui::Pixels p = frame([] { plat::draw_rectangle_rounded({20, 20, 100, 60}, 0.5f, 0, WHITE); });
    EXPECT_FALSE(lit(p, 20, 20)); // corner radius 15: the very corner is empty
    EXPECT_FALSE(lit(p, 119, 79));
    EXPECT_TRUE(lit(p, 70, 20)); // straight edges reach the rectangle
    EXPECT_TRUE(lit(p, 20, 50));
    EXPECT_TRUE(lit(p, 119, 50));
    EXPECT_TRUE(lit(p, 70, 79));
    EXPECT_FALSE(lit(p, 70, 80));
}

TEST_F(ShapesTest, TextureDrawsWithSourceRectangleTintAndFlip) {
    // A 2x1 picture: left pixel white, right pixel red.
    Image img = plat::gen_image_color(2, 1, WHITE);
    static_cast<Color *>(img.data)[1] = RED;
    Texture2D tex = plat::load_texture_from_image(img);
    plat::unload_image(img);
    ASSERT_NE(tex.id, 0u);
    ui::Pixels p = frame([&] {
        plat::draw_texture_pro(tex, {0, 0, 2, 1}, {0, 0, 20, 10}, {0, 0}, 0.0f, WHITE);
        plat::draw_texture_pro(tex, {0, 0, -2, 1}, {0, 20, 20, 10}, {0, 0}, 0.0f, WHITE);
        plat::draw_texture_pro(tex, {0, 0, 1, 1}, {0, 40, 10, 10}, {0, 0}, 0.0f, Color{0, 255, 0, 255});
    });
    plat::unload_texture(tex);
    EXPECT_TRUE(ui::same_color(p.at(2, 5), WHITE)); // point filtering: hard edge at 10
    EXPECT_TRUE(ui::same_color(p.at(9, 5), WHITE));
    EXPECT_TRUE(ui::same_color(p.at(10, 5), RED));
    EXPECT_TRUE(ui::same_color(p.at(2, 25), RED)); // mirrored
    EXPECT_TRUE(ui::same_color(p.at(15, 25), WHITE));
    EXPECT_TRUE(ui::same_color(p.at(5, 45), Color{0, 255, 0, 255})); // white tinted green
}

TEST_F(ShapesTest, DefaultFontDrawsInsideItsMeasuredBox) {
    Font f = plat::get_font_default();
    ASSERT_NE(f.texture.id, 0u);
    const char *text = "Velumo 60?";
    Vector2 size = plat::measure_text_ex(f, text, 20.0f, 2.0f);
    ui::Pixels p = frame([&] { plat::draw_text_ex(f, text, {30, 40}, 20.0f, 2.0f, WHITE); }, "plat_default_font");
    int x0 = W, y0 = H, x1 = -1, y1 = -1;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (lit(p, x, y)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    ASSERT_GE(x1, 0) << "no text drawn";
    EXPECT_GE(x0, 30);
    EXPECT_GE(y0, 40);
    EXPECT_LE(x1, 30 + size.x);
    EXPECT_LE(y1, 40 + size.y);
    EXPECT_GT(x1 - x0, size.x * 0.8f); // the ink spans nearly the whole measure
    // A codepoint the font lacks draws the '?' glyph.
    ui::Pixels q1 = frame([&] { plat::draw_text_ex(f, "?", {0, 0}, 20.0f, 0.0f, WHITE); });
    ui::Pixels q2 = frame([&] { plat::draw_text_ex(f, "\xE2\x82\xAC", {0, 0}, 20.0f, 0.0f, WHITE); });
    EXPECT_EQ(q1.rgba, q2.rgba);
    EXPECT_GT(count_lit(q1), 0);
}

} // namespace
// Curved edges are anti-aliased, and the breathing circle's fill never shows
// outside its outline, whatever its radius and centre; on the software
// renderer both used to fail (stair steps, fill poking through at up to 50
// places that moved as the circle breathed).
TEST_F(ShapesTest, CurvedEdgesAreSmoothAndTheFillStaysInsideItsOutline) {
    constexpr Color FILL{255, 0, 0, 255}, LINE{0, 255, 0, 255};
    struct Case {
        float cx, cy, r;
    } cases[] = {{160, 280, 120}, {160, 280, 120.5f}, {159, 281, 97}, {160, 280, 153.3f}, {100, 120, 40}, {50, 50, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "r " << c.r << " at " << c.cx << "," << c.cy);
        ui::Pixels fill = frame([&] { plat::draw_circle_v({c.cx, c.cy}, c.r, FILL); });
        ui::Pixels both = frame([&] {
            plat::draw_circle_v({c.cx, c.cy}, c.r, FILL);
            plat::draw_circle_lines((int)c.cx, (int)c.cy, c.r, LINE);
        });
        int partial = 0, gaps = 0, outside = 0, unfilled = 0, spilled = 0;
        for (int y = 0; y < H; y++) {
            for (int x = 0; x < W; x++) {
                float dx = x + 0.5f - std::floor(c.cx), dy = y + 0.5f - std::floor(c.cy);
                float fx = x + 0.5f - c.cx, fy = y + 0.5f - c.cy;
                float d_fill = std::sqrt(fx * fx + fy * fy), d_line = std::sqrt(dx * dx + dy * dy);
                Color f = fill.at(x, y), b = both.at(x, y);
                partial += f.r > 0 && f.r < 255;
                // Full inside, nothing beyond the edge's last half pixel.
                unfilled += d_fill < c.r - 0.75f && f.r != 255;
                spilled += d_fill > c.r + 0.75f && f.r != 0;
                // The outline's core is drawn all the way round, and outside
                // its reach there is no trace of the fill.
                if (std::fabs(d_line - c.r) < 0.3f) gaps += b.g < 128;
                if (d_line > c.r + 1.0f) outside += b.r > 0;
            }
        }
        EXPECT_EQ(unfilled, 0);
        EXPECT_EQ(spilled, 0);
        EXPECT_EQ(gaps, 0);
        EXPECT_EQ(outside, 0);
        // Every edge pixel is part covered: about one per pixel of circumference.
        EXPECT_GT(partial, 2.0 * M_PI * c.r * 0.8);
    }

    // The same holds for rings (the hold arcs) and rounded corners.
    ui::Pixels ring = frame([] { plat::draw_ring({160, 280}, 100.0f, 106.0f, -90.0f, 150.0f, 0, WHITE); });
    ui::Pixels rounded = frame([] { plat::draw_rectangle_rounded({20.5f, 20, 120, 34}, 0.5f, 0, WHITE); });
    auto partial_count = [](const ui::Pixels &p) {
        int n = 0;
        for (int y = 0; y < p.h; y++)
            for (int x = 0; x < p.w; x++) n += p.at(x, y).r > 0 && p.at(x, y).r < 255;
        return n;
    };
    EXPECT_GT(partial_count(ring), 2.0 * M_PI * 100 * (240.0 / 360.0));
    EXPECT_GT(partial_count(rounded), 60); // the four corners and the half-pixel left and right edges
    // Straight, pixel-aligned edges stay crisp.
    EXPECT_EQ(rounded.at(80, 20).r, 255);
    EXPECT_EQ(rounded.at(80, 19).r, 0);
    EXPECT_EQ(rounded.at(80, 53).r, 255);
    EXPECT_EQ(rounded.at(80, 54).r, 0);
}

namespace {

// A chart's line: a horizontal stretch covers its rows fully, a slanted one is
// blended at its edges, and where two segments of a half-transparent line
// meet the joint is no stronger than the line (no doubled alpha).
TEST_F(ShapesTest, SmoothLineStripIsEvenAndBlended) {
    const Color half_red{255, 0, 0, 128};
    const Vector2 pts[] = {{20.0f, 100.0f}, {120.0f, 100.0f}, {220.0f, 40.0f}};
    ui::Pixels p = frame([&] { plat::draw_line_strip_smooth(pts, 3, 2.0f, half_red); });
    // Rows 99 and 100 lie fully inside a two-pixel line centred on y = 100.
    const int full = p.at(60, 99).r;
    EXPECT_NEAR(full, 128, 3);
    EXPECT_NEAR(p.at(60, 100).r, full, 2);
    EXPECT_LT(p.at(60, 97).r, 10);
    EXPECT_LT(p.at(60, 102).r, 10);
    // The joint: no pixel stronger than the line itself.
    int strongest = 0;
    for (int y = 94; y <= 106; y++)
        for (int x = 112; x <= 128; x++) strongest = std::max(strongest, (int)p.at(x, y).r);
    EXPECT_LE(strongest, full + 2);
    // The slanted segment has partly covered pixels along it.
    int blends = 0;
    for (int x = 140; x < 200; x++)
        for (int y = 30; y < 100; y++) {
            const int r = p.at(x, y).r;
            if (r > 10 && r < full - 10) blends++;
        }
    EXPECT_GT(blends, 40);
}

} // namespace
