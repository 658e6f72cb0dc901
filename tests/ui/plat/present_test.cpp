// A frame whose drawing matches the picture on screen is not drawn and
// presented again; any difference in what is drawn, or a disturbed window,
// draws it. Whatever was left out, reading the picture back gives the frame
// the program last drew.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/fixture/fixture.h"

namespace {

constexpr int W = 320, H = 560;
constexpr Color RED{255, 0, 0, 255};
constexpr Color BLUE{0, 0, 255, 255};

// Each test gets a window of W x H and its own white 4 x 4 texture, freed again in TearDown, so a
// filter set on it in one test does not reach the next. Tests draw through frame(), which tells a
// presented frame from a left-out one by comparing the platform's counters.
class PresentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ui::open_window();
        ASSERT_TRUE(plat::is_window_ready());
        ui::resize(W, H);
        Image img = plat::gen_image_color(4, 4, WHITE);
        tex_ = plat::load_texture_from_image(img);
        plat::unload_image(img);
        ASSERT_NE(tex_.id, 0u);
    }
    void TearDown() override { plat::unload_texture(tex_); }

    // One frame with draw() in it; true when it was presented.
    bool frame(const std::function<void()> &draw) {
        // Both counters are read before begin_drawing, so a present anywhere between here and
        // end_drawing counts towards this frame.
        long long before = plat::get_presented_frame_count();
        long long frames = plat::get_frame_count();
        plat::begin_drawing();
        draw();
        plat::end_drawing();
        EXPECT_EQ(plat::get_frame_count(), frames + 1) << "every frame counts, drawn or not";
        return plat::get_presented_frame_count() > before;
    }

    Texture2D tex_{};
};

// The scene the cases vary: a clear, a clipped rectangle, a circle and a
// textured quad.
struct Scene {
    Color clear = BLACK;
    Color fill = RED;
    float x = 20.0f;
    // Narrowing this to W - 1 alters no pixel: the clear runs before the clip, and the shapes end
    // at x = 80, 190 and 204. That case therefore shows that the drawing commands are compared,
    // not just the resulting picture.
    int clip_w = W;
    bool textured = true;
};

void draw_scene(const Scene &s, Texture2D tex) {
    plat::clear_background(s.clear);
    plat::begin_scissor_mode(0, 0, s.clip_w, H);
    plat::draw_rectangle_rec(Rectangle{s.x, 30.0f, 60.0f, 40.0f}, s.fill);
    plat::draw_circle(160, 200, 30.0f, BLUE);
    if (s.textured) plat::draw_texture(tex, 200, 300, WHITE);
    plat::end_scissor_mode();
}

TEST_F(PresentTest, UnchangedFramesAreLeftOutAndAnyChangeDrawsAgain) {
    struct Case {
        const char *name;
        std::function<void(Scene &)> change;
    };
    const std::vector<Case> cases = {
        {"fill colour",
         [](Scene &s) {
             // One step in one channel, 255 to 254, so a comparison with any tolerance would miss
             // it.
             s.fill = Color{254, 0, 0, 255};
         }},
        {"position by a fraction of a pixel", [](Scene &s) { s.x += 0.25f; }},
        {"clear colour",
         [](Scene &s) {
             s.clear = Color{0, 0, 1, 255};
         }},
        {"scissor rectangle", [](Scene &s) { s.clip_w = W - 1; }},
        {"one draw left out", [](Scene &s) { s.textured = false; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene base;
        // The result is ignored because the screen may still hold another picture; this frame only
        // puts the base scene there.
        frame([&] { draw_scene(base, tex_); });
        EXPECT_FALSE(frame([&] { draw_scene(base, tex_); })) << "same drawing as on screen";
        EXPECT_FALSE(frame([&] { draw_scene(base, tex_); }));
        Scene changed = base;
        c.change(changed);
        EXPECT_TRUE(frame([&] { draw_scene(changed, tex_); }));
        EXPECT_FALSE(frame([&] { draw_scene(changed, tex_); }));
        // The base scene was presented earlier in this case, but the changed one has replaced it,
        // so only the picture now on screen may count as a match.
        EXPECT_TRUE(frame([&] { draw_scene(base, tex_); })) << "and back";
    }
}

TEST_F(PresentTest, TextureFilterChangeAndWindowResizeDrawAgain) {
    Scene s;
    frame([&] { draw_scene(s, tex_); });
    ASSERT_FALSE(frame([&] { draw_scene(s, tex_); }));
    // The draw calls stay identical here; only the texture's state differs.
    plat::set_texture_filter(tex_, plat::TEXTURE_FILTER_BILINEAR);
    EXPECT_TRUE(frame([&] { draw_scene(s, tex_); })) << "same commands, texture drawn differently";
    ASSERT_FALSE(frame([&] { draw_scene(s, tex_); }));
    ui::resize(W + 40, H);
    EXPECT_TRUE(frame([&] { draw_scene(s, tex_); })) << "resized window";
    ui::resize(W, H);
    // Going back to the first size is a resize too, even though this scene was shown at that size
    // before.
    EXPECT_TRUE(frame([&] { draw_scene(s, tex_); }));
}

TEST_F(PresentTest, ReadingBackAfterLeftOutFramesGivesTheLastPicture) {
    Scene s;
    frame([&] { draw_scene(s, tex_); });
    ASSERT_FALSE(frame([&] { draw_scene(s, tex_); }));
    ASSERT_FALSE(frame([&] { draw_scene(s, tex_); }));
    ui::Pixels p = ui::read_screen();
    ASSERT_EQ(p.w, W);
    // The rectangle covers x 20 to 80 and y 30 to 70, so 40,50 lies well inside it.
    EXPECT_EQ(p.at(40, 50).r, 255) << "the rectangle";
    EXPECT_EQ(p.at(40, 50).b, 0);
    EXPECT_EQ(p.at(160, 200).b, 255) << "the circle";
    EXPECT_EQ(p.at(201, 301).g, 255) << "the texture";
    EXPECT_EQ(p.at(300, 500).r, 0) << "the clear";
    ui::save_screenshot("plat_present_after_skipped_frames");
}

TEST_F(PresentTest, ReadingBackPartWayThroughAFrameSeesWhatWasDrawnSoFar) {
    Scene s;
    frame([&] { draw_scene(s, tex_); });
    ui::Pixels mid;
    bool presented = frame([&] {
        plat::clear_background(BLACK);
        plat::draw_rectangle(0, 0, 10, 10, RED);
        // The area takes in both squares, red at 0 to 9 and blue at 10 to 19, though blue is drawn
        // only after this read.
        mid = ui::read_rect(0, 0, 20, 20);
        plat::draw_rectangle(10, 10, 10, 10, BLUE);
    });
    EXPECT_TRUE(presented);
    ASSERT_EQ(mid.w, 20);
    EXPECT_EQ(mid.at(5, 5).r, 255);
    EXPECT_EQ(mid.at(15, 15).b, 0) << "not drawn yet when read";
    ui::Pixels after = ui::read_rect(0, 0, 20, 20);
    EXPECT_EQ(after.at(15, 15).b, 255);
}

TEST_F(PresentTest, TextureFreedPartWayThroughAFrameStillShowsWhereItWasDrawn) {
    Image img = plat::gen_image_color(8, 8, Color{0, 255, 0, 255});
    Texture2D green = plat::load_texture_from_image(img);
    plat::unload_image(img);
    ASSERT_NE(green.id, 0u);
    ui::Pixels p;
    frame([&] {
        plat::clear_background(BLACK);
        plat::draw_texture(green, 50, 50, WHITE);
        // Unloaded after its draw call but before the frame ends; the green square must still
        // appear, and so must the rectangle drawn afterwards.
        plat::unload_texture(green);
        plat::draw_rectangle(100, 100, 8, 8, RED);
    });
    p = ui::read_rect(0, 0, 120, 120);
    ASSERT_EQ(p.w, 120);
    EXPECT_EQ(p.at(53, 53).g, 255);
    EXPECT_EQ(p.at(103, 103).r, 255);
}

} // namespace
