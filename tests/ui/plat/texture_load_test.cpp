// A picture decoded straight into a texture, band by band, must look exactly
// like the same picture decoded into an image, its canvas grown to powers of
// two and uploaded whole: every pixel of the picture, the transparent padding
// around it, and the seams between bands.
#include <gtest/gtest.h>

#include <cstring>

#include "assets.h"
#include "ui/fixture/fixture.h"

namespace {

constexpr int W = 320, H = 560;

int next_pow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// The texture the longer way: image, canvas, upload.
Texture2D via_image(const char *type, const AssetEntry *e, bool pad) {
    Image img = plat::load_image_from_memory(type, e->data, (int)e->size);
    if (!img.data) return Texture2D{};
    if (pad) plat::image_resize_canvas(&img, next_pow2(img.width), next_pow2(img.height), 0, 0, BLANK);
    Texture2D t = plat::load_texture_from_image(img);
    plat::unload_image(img);
    return t;
}

// A W x H window onto the texture at (sx, sy), drawn 1:1 over magenta so
// transparent pixels show as magenta and any colour difference shows.
ui::Pixels window_onto(Texture2D t, int sx, int sy) {
    plat::begin_drawing();
    plat::clear_background(Color{255, 0, 255, 255});
    plat::draw_texture_pro(t, Rectangle{(float)sx, (float)sy, (float)W, (float)H}, Rectangle{0, 0, (float)W, (float)H},
                           Vector2{0, 0}, 0.0f, WHITE);
    ui::Pixels p = ui::read_rect(0, 0, W, H);
    plat::end_drawing();
    return p;
}

class TextureLoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ui::open_window();
        ASSERT_TRUE(plat::is_window_ready());
        ui::resize(W, H);
    }
};

TEST_F(TextureLoadTest, StraightIntoTheTextureLooksLikeTheImagePath) {
    struct Case {
        const char *asset;
        bool pad;
    };
    // The font atlas is a one-bit palette picture taller than a band; the
    // tutorial picture is a JPEG converted by SDL; both with and without
    // padding.
    const Case cases[] = {
        {"assets/fonts/locales.png", true},
        {"assets/fonts/locales.png", false},
        {"assets/angel.jpg", true},
        {"assets/begin.jpg", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.asset) + (c.pad ? " padded" : " unpadded"));
        const AssetEntry *e = kovra_asset_find(c.asset);
        ASSERT_NE(e, nullptr);
        const char *type = std::strrchr(c.asset, '.');
        Texture2D a = via_image(type, e, c.pad);
        Texture2D b = plat::load_texture_from_memory(type, e->data, (int)e->size, c.pad);
        ASSERT_NE(a.id, 0u);
        ASSERT_NE(b.id, 0u);
        EXPECT_EQ(b.width, a.width);
        EXPECT_EQ(b.height, a.height);
        if (c.pad) {
            EXPECT_EQ(b.width & (b.width - 1), 0);
            EXPECT_EQ(b.height & (b.height - 1), 0);
        }
        // Windows at the top-left, across the middle and at the bottom-right
        // corner (the padding, and the picture's last rows and columns).
        const int xs[] = {0, std::max(0, a.width / 2 - W / 2), std::max(0, a.width - W)};
        const int ys[] = {0, std::max(0, a.height / 2 - H / 2), std::max(0, a.height - H)};
        for (int sy : ys)
            for (int sx : xs) {
                ui::Pixels pa = window_onto(a, sx, sy);
                ui::Pixels pb = window_onto(b, sx, sy);
                int differ = 0;
                for (size_t i = 0; i < pa.rgba.size(); i++) differ += pa.rgba[i] != pb.rgba[i];
                EXPECT_EQ(differ, 0) << "at " << sx << "," << sy;
            }
        plat::unload_texture(a);
        plat::unload_texture(b);
    }
}

TEST_F(TextureLoadTest, UndecodableBytesGiveNoTexture) {
    const unsigned char not_png[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3, 4, 5, 6, 7};
    const AssetEntry *png = kovra_asset_find("assets/fonts/locales.png");
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(plat::load_texture_from_memory(".png", not_png, sizeof not_png, true).id, 0u);
    EXPECT_EQ(plat::load_texture_from_memory(".png", nullptr, 10, true).id, 0u);
    EXPECT_EQ(plat::load_texture_from_memory(".png", png->data, 0, true).id, 0u);
    // Cut short: the header is there, the pixels are not.
    EXPECT_EQ(plat::load_texture_from_memory(".png", png->data, 200, true).id, 0u);
}

} // namespace
