// Pictures, icons and sounds of the compiled-in tables decoded for real: the
// power-of-two padding with the picture kept at the top-left, icon names with
// and without their extension, and cue sounds of the expected lengths.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "assets/asset_table.h"
#include "ui/fixture/fixture.h"

namespace {

// A 24-bit BMP: solid colour with a marker block in its bottom-right corner,
// so a flipped or shifted picture is caught.
std::vector<unsigned char> make_bmp(int w, int h, Color fill, Color marker, int marker_size) {
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in
    // 16, while 300 pixels take exactly 900.
    const int row = (w * 3 + 3) & ~3;
    const uint32_t data_size = uint32_t(row * h);
    // The 54 bytes are a 14-byte file header and a 40-byte info header. Zero filling also sets the
    // fields not written below, among them the compression field, where zero means plain pixels.
    std::vector<unsigned char> bmp(54 + data_size, 0);
    // BMP numbers are little-endian, so the lowest byte goes first whatever the machine's own
    // order.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; k++) bmp[at + size_t(k)] = (unsigned char)(v >> (8 * k));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, uint32_t(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    bmp[26] = 1;  // planes
    bmp[28] = 24; // bits per pixel
    put32(34, data_size);
    for (int y = 0; y < h; y++) {
        // A positive height in the header means the bottom row comes first: with 200 rows, y 0 is
        // written as file row 199.
        int file_row = h - 1 - y; // stored bottom-up
        for (int x = 0; x < w; x++) {
            bool in_marker = x >= w - marker_size && y >= h - marker_size;
            Color c = in_marker ? marker : fill;
            unsigned char *p = &bmp[54 + size_t(file_row) * size_t(row) + size_t(x) * 3];
            // BMP stores a pixel as blue, green, red.
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    }
    return bmp;
}

// One window is opened for the whole suite, before its first test, because textures need a
// graphics context.
class AssetTextures : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ui::open_window(); }
};

TEST_F(AssetTextures, PictureIsPaddedToPowersOfTwoAtTheTopLeft) {
    // Three clearly different colours, so each probe below can tell picture, marker and
    // see-through padding apart.
    const Color fill{200, 40, 60, 255}, marker{30, 220, 90, 255}, background{10, 20, 30, 255};
    // The marker covers x 280 to 299 and y 180 to 199, so the probe at (290, 190) falls in it and
    // the one at (270, 190) just left of it.
    std::vector<unsigned char> bmp = make_bmp(300, 200, fill, marker, 20);
    Texture2D tex = kovra_texture_from_picture(".bmp", bmp.data(), bmp.size());
    ASSERT_NE(tex.id, 0u);
    // Each side goes up to the next power of two by itself: 300 to 512 and 200 to 256.
    EXPECT_EQ(tex.width, 512);
    EXPECT_EQ(tex.height, 256);

    plat::begin_drawing();
    plat::clear_background(background);
    plat::draw_texture(tex, 0, 0, WHITE);
    plat::end_drawing();
    ui::Pixels px = ui::read_screen();
    // The texture is drawn at the origin at its own size, so screen and texture positions agree;
    // the screen must reach past the furthest probes, x 305 and y 230.
    ASSERT_GE(px.w, 320);
    ASSERT_GE(px.h, 260);
    EXPECT_TRUE(ui::same_color(px.at(5, 5), fill));
    EXPECT_TRUE(ui::same_color(px.at(150, 100), fill));
    EXPECT_TRUE(ui::same_color(px.at(290, 190), marker)) << "bottom-right corner of the picture";
    EXPECT_TRUE(ui::same_color(px.at(270, 190), fill));
    // Five pixels past the picture's right edge but well inside the 512-wide texture, so the
    // background seen here comes through the padding.
    EXPECT_TRUE(ui::same_color(px.at(305, 100), background)) << "padding right of the picture is clear";
    EXPECT_TRUE(ui::same_color(px.at(150, 230), background)) << "padding below the picture is clear";
    plat::unload_texture(tex);
}

TEST_F(AssetTextures, PowerOfTwoPictureIsNotPadded) {
    std::vector<unsigned char> bmp = make_bmp(64, 32, Color{1, 2, 3, 255}, Color{4, 5, 6, 255}, 4);
    Texture2D tex = kovra_texture_from_picture(".bmp", bmp.data(), bmp.size());
    ASSERT_NE(tex.id, 0u);
    EXPECT_EQ(tex.width, 64);
    EXPECT_EQ(tex.height, 32);
    plat::unload_texture(tex);

    // Undecodable bytes, a null pointer with a size, and a pointer with size zero must each give
    // the id 0 that callers test for.
    const unsigned char junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(kovra_texture_from_picture(".png", junk, sizeof junk).id, 0u);
    EXPECT_EQ(kovra_texture_from_picture(".png", nullptr, 10).id, 0u);
    EXPECT_EQ(kovra_texture_from_picture(".png", junk, 0).id, 0u);
}

TEST_F(AssetTextures, TutorialPicturesLoadByName) {
    for (const char *name : {"angel.jpg", "begin.jpg"}) {
        Texture2D tex = kovra_load_image(name);
        ASSERT_NE(tex.id, 0u) << name;
        EXPECT_EQ(tex.width, 512) << name;
        EXPECT_EQ(tex.height, 512) << name;
        plat::unload_texture(tex);
    }
    EXPECT_EQ(kovra_load_image("missing.jpg").id, 0u);
    // The name resolves to a real entry, so this covers the failure in decoding, unlike the
    // missing name above.
    EXPECT_EQ(kovra_load_image("sounds/bell.ogg").id, 0u) << "found, but no picture";
    EXPECT_EQ(kovra_load_image(nullptr).id, 0u);
}

TEST_F(AssetTextures, IconsLoadWithOrWithoutTheirExtension) {
    Texture2D plain = kovra_load_icon("x");
    Texture2D with_ext = kovra_load_icon("x.png");
    ASSERT_NE(plain.id, 0u);
    ASSERT_NE(with_ext.id, 0u);
    EXPECT_EQ(plain.width, 16);
    EXPECT_EQ(with_ext.width, 16);
    EXPECT_EQ(with_ext.height, 16);
    // The extension is matched by case, and only one is taken off: "x.png.png" would at best
    // become "x.png", which is no icon's name.
    EXPECT_EQ(kovra_load_icon("x.PNG").id, 0u);
    EXPECT_EQ(kovra_load_icon("x.png.png").id, 0u);
    EXPECT_EQ(kovra_load_icon(nullptr).id, 0u);
    plat::unload_texture(plain);
    plat::unload_texture(with_ext);

    // Every compiled-in icon decodes, square, at its table size.
    for (int i = 0; i < velumo_assets.icon_count; i++) {
        Texture2D tex = kovra_icon_texture(&velumo_assets.icons[i]);
        ASSERT_NE(tex.id, 0u) << velumo_assets.icons[i].name;
        EXPECT_EQ(tex.width, tex.height) << velumo_assets.icons[i].name;
        plat::unload_texture(tex);
    }
}

TEST_F(AssetTextures, CueSoundsDecodeToTheirLengths) {
    plat::init_audio_device();
    // Machines without sound hardware skip the test instead of failing it.
    if (!plat::is_audio_device_ready()) GTEST_SKIP() << "no audio device";
    struct Cue {
        const char *path;
        double min_seconds, max_seconds;
    };
    // Ranges rather than exact lengths, so a cue can be encoded again with a slightly different
    // length and still pass.
    const Cue cues[] = {
        {"assets/sounds/breath-in.ogg", 0.5, 0.8},
        {"assets/sounds/breath-out.ogg", 0.5, 0.8},
        {"assets/sounds/bell.ogg", 1.8, 2.6},
    };
    for (const Cue &cue : cues) {
        const AssetEntry *entry = kovra_asset_find(cue.path);
        ASSERT_NE(entry, nullptr) << cue.path;
        // The table holds the encoded file, and the extension tells the loader which decoder to
        // use.
        Wave wave = plat::load_wave_from_memory(kovra_asset_extension(cue.path), entry->data, int(entry->size));
        ASSERT_NE(wave.data, nullptr) << cue.path;
        // Checked before the division below.
        ASSERT_GT(wave.sampleRate, 0u);
        // Frames count one sample per channel together, so stereo does not double the length:
        // 31200 frames at 48000 Hz are 0.65 seconds.
        double seconds = double(wave.frameCount) / wave.sampleRate;
        EXPECT_GE(seconds, cue.min_seconds) << cue.path;
        EXPECT_LE(seconds, cue.max_seconds) << cue.path;
        plat::unload_wave(wave);
    }
}

} // namespace
