// Pictures: PNG decoded by libpng row by row must give the very pixels
// SDL_image gives, for every kind of PNG; and a picture decoded straight into
// a texture, band by band, must look exactly like the same picture decoded
// into an image, its canvas grown to powers of two and uploaded whole: every
// pixel of the picture, the transparent padding around it, and the seams
// between bands.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/asset_table.h"
#include "ui/fixture/fixture.h"

namespace {

constexpr int W = 320, H = 560;

int next_pow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// The picture at the top-left of a larger transparent canvas.
void pad_canvas(Image *image, int width, int height) {
    Image grown = plat::gen_image_color(width, height, BLANK);
    ASSERT_NE(grown.data, nullptr);
    for (int y = 0; y < image->height; y++)
        std::memcpy(static_cast<Color *>(grown.data) + static_cast<size_t>(y) * width,
                    static_cast<const Color *>(image->data) + static_cast<size_t>(y) * image->width,
                    sizeof(Color) * image->width);
    plat::unload_image(*image);
    *image = grown;
}

// The texture the longer way: image, canvas, upload.
Texture2D via_image(const char *type, const AssetEntry *e, bool pad) {
    Image img = plat::load_image_from_memory(type, e->data, (int)e->size);
    if (!img.data) return Texture2D{};
    if (pad) pad_canvas(&img, next_pow2(img.width), next_pow2(img.height));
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

// What SDL_image makes of the bytes, as RGBA rows.
std::vector<unsigned char> sdl_image_rgba(const void *bytes, size_t size, int *w, int *h) {
    std::vector<unsigned char> out;
    SDL_Surface *s = IMG_Load_RW(SDL_RWFromConstMem(bytes, (int)size), 1);
    if (!s) return out;
    SDL_Surface *rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!rgba) return out;
    *w = rgba->w;
    *h = rgba->h;
    out.resize((size_t)rgba->w * rgba->h * 4);
    for (int y = 0; y < rgba->h; y++)
        std::memcpy(out.data() + (size_t)y * rgba->w * 4, (unsigned char *)rgba->pixels + (size_t)y * rgba->pitch,
                    (size_t)rgba->w * 4);
    SDL_FreeSurface(rgba);
    return out;
}

// A 37 x 23 test card as a PNG of the given colour type, bit depth and
// interlacing: every sample a different ramp, so a channel read from the
// wrong place shows. Palette cards have a transparency entry per colour.
std::vector<unsigned char> test_card_png(int color_type, int depth, bool interlaced) {
    const int w = 37, h = 23;
    const int channels = color_type == PNG_COLOR_TYPE_GRAY         ? 1
                         : color_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                         : color_type == PNG_COLOR_TYPE_RGB        ? 3
                         : color_type == PNG_COLOR_TYPE_RGBA       ? 4
                                                                   : 1;
    const int max = (1 << depth) - 1;
    std::vector<std::vector<unsigned char>> rows(h, std::vector<unsigned char>((size_t)w * channels * 2 + 1));
    for (int y = 0; y < h; y++) {
        std::vector<unsigned char> &row = rows[y];
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < w; x++)
            for (int c = 0; c < channels; c++) {
                const int v = (x * 7 + y * 11 + c * 53) % (max + 1);
                const int i = x * channels + c;
                if (depth == 16) {
                    row[i * 2] = (unsigned char)(v >> 8);
                    row[i * 2 + 1] = (unsigned char)v;
                } else if (depth == 8) {
                    row[i] = (unsigned char)v;
                } else { // packed, most significant bits first
                    const int bit = i * depth;
                    row[bit / 8] |= (unsigned char)(v << (8 - depth - bit % 8));
                }
            }
    }
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto *o = static_cast<std::vector<unsigned char> *>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, w, h, depth, color_type, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    png_byte alpha[256];
    if (color_type == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i <= max; i++) {
            palette[i] = png_color{(png_byte)(i * 37), (png_byte)(255 - i * 19), (png_byte)(i * 91)};
            alpha[i] = (png_byte)(i * 255 / max);
        }
        png_set_PLTE(png, info, palette, max + 1);
        png_set_tRNS(png, info, alpha, max + 1, nullptr);
    }
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (auto &r : rows) pointers.push_back(r.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST_F(TextureLoadTest, PngDecodesAsSdlImageDecodes) {
    struct Case {
        const char *name;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    for (const char *a : {"assets/fonts/locales.png"}) {
        const AssetEntry *e = kovra_asset_find(a);
        ASSERT_NE(e, nullptr);
        cases.push_back({a, std::vector<unsigned char>(e->data, e->data + e->size)});
    }
    const IconPicture &icon = velumo_assets.pictures[0];
    cases.push_back({"an icon picture", std::vector<unsigned char>(icon.data, icon.data + icon.size)});
    const struct {
        const char *name;
        int color_type, depth;
        bool interlaced;
    } kinds[] = {
        {"1-bit grey", PNG_COLOR_TYPE_GRAY, 1, false},
        {"8-bit grey", PNG_COLOR_TYPE_GRAY, 8, false},
        {"16-bit grey", PNG_COLOR_TYPE_GRAY, 16, false},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
        {"RGB", PNG_COLOR_TYPE_RGB, 8, false},
        {"16-bit RGB", PNG_COLOR_TYPE_RGB, 16, false},
        {"RGBA", PNG_COLOR_TYPE_RGBA, 8, false},
        {"16-bit RGBA", PNG_COLOR_TYPE_RGBA, 16, false},
        {"4-bit palette with transparency", PNG_COLOR_TYPE_PALETTE, 4, false},
        {"8-bit palette with transparency", PNG_COLOR_TYPE_PALETTE, 8, false},
        {"interlaced RGBA", PNG_COLOR_TYPE_RGBA, 8, true},
        {"interlaced 2-bit palette", PNG_COLOR_TYPE_PALETTE, 2, true},
    };
    for (const auto &k : kinds) {
        cases.push_back({k.name, test_card_png(k.color_type, k.depth, k.interlaced)});
        ASSERT_FALSE(cases.back().bytes.empty()) << k.name;
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int w = 0, h = 0;
        std::vector<unsigned char> want = sdl_image_rgba(c.bytes.data(), c.bytes.size(), &w, &h);
        ASSERT_FALSE(want.empty());
        Image got = plat::load_image_from_memory(".png", c.bytes.data(), (int)c.bytes.size());
        ASSERT_NE(got.data, nullptr);
        EXPECT_EQ(got.width, w);
        EXPECT_EQ(got.height, h);
        if (got.width == w && got.height == h) {
            EXPECT_EQ(std::memcmp(got.data, want.data(), want.size()), 0);
        }
        plat::unload_image(got);
    }
}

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
