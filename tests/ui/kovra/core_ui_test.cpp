// The toolkit core on the real offscreen renderer: the locale font built from
// the compiled-in atlas and glyph table, text drawn where it is measured and
// centred, the bevel frame's pixels, and the mouse seen through the camera.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kovra.h"
#include "ui/fixture/fixture.h"

namespace {

constexpr int W = 320, H = 560;

struct Pixels {
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
    const unsigned char *at(int x, int y) const { return &rgba[((size_t)y * w + x) * 4]; }
    bool dark(int x, int y) const { return at(x, y)[0] < 128; }
};

// Runs one frame on a white background, reading the picture back before it is shown.
template <typename Draw> Pixels frame(Draw draw) {
    Pixels p;
    plat::begin_drawing();
    plat::clear_background(WHITE);
    draw();
    p.w = W;
    p.h = H;
    EXPECT_TRUE(plat::read_pixels(0, 0, W, H, p.rgba));
    plat::end_drawing();
    return p;
}

// Bounding box of dark pixels, or w = 0 when there is none.
Rectangle ink_box(const Pixels &p) {
    int x0 = p.w, y0 = p.h, x1 = -1, y1 = -1;
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++)
            if (p.dark(x, y)) {
                if (x < x0) x0 = x;
                if (y < y0) y0 = y;
                if (x > x1) x1 = x;
                if (y > y1) y1 = y;
            }
    if (x1 < 0) return Rectangle{0, 0, 0, 0};
    return Rectangle{(float)x0, (float)y0, (float)(x1 - x0 + 1), (float)(y1 - y0 + 1)};
}

Font load_locale_font() {
    const AssetEntry *png = kovra_asset_find("assets/fonts/locales.png");
    const AssetEntry *dat = kovra_asset_find("assets/fonts/locales.dat");
    if (!png || !dat) return Font{};
    return kovra_load_chopped_font(png->data, (long long)png->size, dat->data, (long long)dat->size, 16);
}

class KovraCoreUi : public ::testing::Test {
  protected:
    Font font{};
    void SetUp() override {
        ui::open_window();
        kovra_set_screen(W, H, 1.0f);
        kovra_set_layout_size(W, H);
        font = load_locale_font();
        ASSERT_NE(font.texture.id, 0u) << "the compiled-in locale font did not load";
        kovra_set_font(font);
    }
    void TearDown() override {
        kovra_set_font(Font{});
        kovra_unload_font(&font);
    }
};

} // namespace

TEST_F(KovraCoreUi, LocaleFontLoadsFromTheCompiledInFiles) {
    EXPECT_EQ(font.baseSize, 16);
    EXPECT_GT(font.glyphCount, 95); // line feed and printable ASCII at least
    EXPECT_EQ(font.glyphPadding, 0);
    // The atlas is 512 wide; its height is padded to a power of two.
    EXPECT_EQ(font.texture.width, 512);
    EXPECT_EQ(font.texture.height & (font.texture.height - 1), 0) << font.texture.height;
    EXPECT_EQ(font.glyphs[0].value, 10);
    for (int i = 1; i < font.glyphCount; i++)
        ASSERT_LT(font.glyphs[i - 1].value, font.glyphs[i].value) << "glyphs out of order at " << i;
    int a = plat::get_glyph_index(font, 'A');
    EXPECT_EQ(font.glyphs[a].value, 'A');
    EXPECT_EQ(font.glyphs[a].advanceX, 8);
    // Glyph i sits a pixel in from the top-left of 18-pixel cell (i mod 28, i div 28).
    EXPECT_FLOAT_EQ(font.recs[a].x, (float)(a % 28 * 18 + 1));
    EXPECT_FLOAT_EQ(font.recs[a].y, (float)(a / 28 * 18 + 1));
}

TEST_F(KovraCoreUi, RealFontMeasures) {
    EXPECT_EQ(kovra_measure_text("A", 16), 8);
    EXPECT_EQ(kovra_measure_text("A", 32), 16);
    EXPECT_EQ(kovra_measure_text("AB", 16), 17);
    EXPECT_EQ(kovra_measure_text("AB", 32), 34);
}

TEST_F(KovraCoreUi, DrawnTextFillsItsMeasuredBox) {
    Pixels p = frame([] { kovra_draw_text("HELLO", 40, 100, 16, BLACK); });
    Rectangle ink = ink_box(p);
    ASSERT_GT(ink.width, 0) << "nothing drawn";
    EXPECT_GE(ink.x, 40);
    EXPECT_LE(ink.x + ink.width, 40 + kovra_measure_text("HELLO", 16));
    EXPECT_GE(ink.y, 100);
    EXPECT_LE(ink.y + ink.height, 116);
}

TEST_F(KovraCoreUi, CentredTextHasItsInkOnTheCentre) {
    struct Case {
        const char *text;
        int size;
    } cases[] = {{"A", 16}, {"A", 32}, {"HELLO", 16}, {"Ag", 32}};
    for (const Case &c : cases) {
        Pixels p = frame([&] { kovra_draw_text_centered(c.text, 160, 200, c.size, BLACK); });
        Rectangle ink = ink_box(p);
        ASSERT_GT(ink.width, 0) << c.text;
        float cx = ink.x + ink.width / 2, cy = ink.y + ink.height / 2;
        // The letter spacing after the last glyph and whole-pixel rounding allow
        // a couple of pixels horizontally; vertically the ink is centred exactly.
        EXPECT_NEAR(cx, 160, c.size / 8 + 2) << c.text << " " << c.size;
        EXPECT_NEAR(cy, 200, 1.0) << c.text << " " << c.size;
    }
}

TEST_F(KovraCoreUi, BevelFrameLandsOnItsEdges) {
    const Color red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    Pixels p = frame([&] { kovra_draw_bevel(5, 5, 10, 8, red, blue); });
    auto is = [&](int x, int y, Color c) {
        const unsigned char *px = p.at(x, y);
        return px[0] == c.r && px[1] == c.g && px[2] == c.b;
    };
    EXPECT_TRUE(is(5, 5, red));    // top-left corner
    EXPECT_TRUE(is(10, 5, red));   // top edge
    EXPECT_TRUE(is(5, 9, red));    // left edge
    EXPECT_TRUE(is(10, 12, blue)); // bottom edge, row y + h - 1
    EXPECT_TRUE(is(14, 9, blue));  // right edge, column x + w - 1
    EXPECT_TRUE(is(14, 5, blue));  // the right edge is drawn last
    EXPECT_TRUE(is(15, 9, WHITE)); // nothing outside the w by h box
    EXPECT_TRUE(is(10, 13, WHITE));
    EXPECT_TRUE(is(10, 8, WHITE)); // nor inside it
}

TEST_F(KovraCoreUi, MouseGoesThroughTheCamera) {
    plat::inject_mouse_move(300, 250);
    frame([] {});
    kovra_set_camera(Camera2D{{100, 50}, {0, 0}, 0.0f, 2.0f});
    Vector2 m = kovra_mouse_position();
    EXPECT_FLOAT_EQ(m.x, 100);
    EXPECT_FLOAT_EQ(m.y, 100);
    kovra_set_camera(Camera2D{{0, 0}, {0, 0}, 0.0f, 1.0f});
    m = kovra_mouse_position();
    EXPECT_FLOAT_EQ(m.x, 300);
    EXPECT_FLOAT_EQ(m.y, 250);
    // The camera before the first frame is all zero; the raw position stands in.
    kovra_set_camera(Camera2D{});
    m = kovra_mouse_position();
    EXPECT_FLOAT_EQ(m.x, 300);
    EXPECT_FLOAT_EQ(m.y, 250);
}

TEST(KovraFontUi, BrokenAtlasGivesAZeroFont) {
    ui::open_window();
    const AssetEntry *dat = kovra_asset_find("assets/fonts/locales.dat");
    ASSERT_NE(dat, nullptr);
    const unsigned char not_png[16] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
    Font f = kovra_load_chopped_font(not_png, sizeof not_png, dat->data, (long long)dat->size, 16);
    EXPECT_EQ(f.texture.id, 0u);
    EXPECT_EQ(f.glyphs, nullptr);
    EXPECT_EQ(f.recs, nullptr);
}

TEST(KovraFontUi, DefaultFontStandsInWithoutAnInstalledFont) {
    ui::open_window();
    kovra_set_font(Font{});
    Font d = kovra_font();
    EXPECT_NE(d.texture.id, 0u);
    EXPECT_GT(kovra_measure_text("A", 16), 0);
    Pixels p = frame([] { kovra_draw_text("A", 10, 10, 16, BLACK); });
    EXPECT_GT(ink_box(p).width, 0);
}

TEST(KovraFontUi, UnloadingTheInstalledFontUninstallsIt) {
    ui::open_window();
    Font f = load_locale_font();
    ASSERT_NE(f.texture.id, 0u);
    kovra_set_font(f);
    EXPECT_EQ(kovra_font().texture.id, f.texture.id);
    kovra_unload_font(&f);
    EXPECT_EQ(f.texture.id, 0u);
    EXPECT_EQ(f.glyphs, nullptr);
    // The toolkit no longer points at the released arrays.
    EXPECT_NE(kovra_font().glyphs, nullptr);
    EXPECT_GT(kovra_measure_text("A", 16), 0);
}

// Not a check of numbers: a picture of the font at two sizes to look at.
TEST_F(KovraCoreUi, TextSampleScreenshot) {
    kovra_theme_register_builtin("lib/kovra/themes");
    theme_apply(0, 0);
    plat::begin_drawing();
    plat::clear_background(app_colors.background);
    int y = 12;
    const char *lines[] = {"Velumo 0123456789", "Příliš žluťoučký kůň", "Atemübung: ñ ç é ã",
                           "呼吸 こんにちは 안녕하세요"};
    for (const char *line : lines) {
        kovra_draw_text(line, 12, y, 16, app_colors.text);
        y += 24;
    }
    for (const char *line : lines) {
        kovra_draw_text(line, 12, y, 32, app_colors.text);
        y += 40;
    }
    Color face = app_colors.button;
    plat::draw_rectangle(12, y, 140, 40, face);
    kovra_draw_bevel(12, y, 140, 40, kovra_lighten(face, 40), kovra_darken(face, 40));
    kovra_draw_text_centered("Centred Ag", 12 + 70, y + 20, 16, app_colors.text);
    plat::end_drawing();
    ui::save_screenshot("kovra_text_sample");
}

TEST_F(KovraCoreUi, TextSizesSnapToWholeGlyphSteps) {
    // Requested size -> the size text is drawn and measured at.
    const int cases[][2] = {{1, 16},  {12, 16}, {14, 16}, {16, 16}, {20, 16}, {27, 16},
                            {28, 32}, {30, 32}, {34, 32}, {43, 32}, {44, 48}, {64, 64}};
    for (const auto &c : cases) {
        EXPECT_EQ(kovra_whole_text_size(c[0]), c[1]) << c[0];
        EXPECT_EQ(kovra_measure_text("AB", c[0]), kovra_measure_text("AB", c[1])) << c[0];
    }
    const long long before = plat::get_fractional_text_count();
    frame([] {
        for (int size : {11, 14, 20, 22, 30, 43}) kovra_draw_text("Hm1", 10, size * 4, size, BLACK);
    });
    EXPECT_EQ(plat::get_fractional_text_count(), before);
}

TEST_F(KovraCoreUi, LabelsShrinkByWholeStepsThenGetCut) {
    char buf[64];
    // Fits at 32: kept there.
    EXPECT_EQ(kovra_fit_text_size("Save", 32, kovra_measure_text("Save", 32)), 32);
    // Too wide at 32 but not at 16: one whole step down.
    EXPECT_EQ(kovra_fit_text_size("Save", 32, kovra_measure_text("Save", 32) - 1), 16);
    // Too wide even at 16: stays at 16 and is cut with dots that fit.
    const char *long_label = "Appearance";
    const int room = kovra_measure_text("Appearanc", 16);
    EXPECT_EQ(kovra_fit_text_size(long_label, 16, room), 16);
    std::string shown = kovra_fit_text(long_label, 16, room, buf, (int)sizeof buf);
    EXPECT_LE(kovra_measure_text(shown.c_str(), 16), room);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_EQ(shown.compare(0, shown.size() - 3, long_label, shown.size() - 3), 0);
    // A fitting text is returned as it is; a multi-byte character is never split.
    EXPECT_STREQ(kovra_fit_text("Save", 16, 200, buf, (int)sizeof buf), "Save");
    shown = kovra_fit_text("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 16, kovra_measure_text("xxxxx", 16), buf,
                           (int)sizeof buf);
    EXPECT_EQ(shown.size() % 2, 1u) << shown; // whole two-byte letters and three dots
}

namespace {
std::vector<KovraProbeItem> g_probed;
void keep(const KovraProbeItem &item, void *) { g_probed.push_back(item); }
} // namespace

// A control given less room than its label needs keeps to that room, and the
// label stays inside the box it was fitted into.
TEST_F(KovraCoreUi, ControlsKeepTheirLabelsInside) {
    const char *label = "Enregistrer les resultats";
    struct Case {
        const char *name;
        int left, right; // where the control must stay
        void (*draw)(const char *);
    } cases[] = {
        {"pill", 100, 180, [](const char *l) { kovra_pill_button(140, 40, l, nullptr, 80); }},
        {"button", 20, 100, [](const char *l) { kovra_button(20, 40, 80, 36, l, KOVRA_BUTTON_NORMAL); }},
        {"toggle", 20, 140,
         [](const char *l) {
             int v = 0;
             kovra_toggle(20, 40, 60, 34, &v, l, l, 120);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_probed.clear();
        kovra_set_probe(keep, nullptr);
        frame([&] { c.draw(label); });
        kovra_set_probe(nullptr, nullptr);
        int texts = 0;
        for (size_t i = 0; i < g_probed.size(); i++) {
            const KovraProbeItem &t = g_probed[i];
            if (t.kind != KOVRA_PROBE_TEXT) continue;
            texts++;
            ASSERT_GT(i, 0u);
            const KovraProbeItem &box = g_probed[i - 1];
            ASSERT_EQ(box.kind, KOVRA_PROBE_LABEL_BOX);
            EXPECT_GE(t.x, box.x);
            EXPECT_LE(t.x + t.w, box.x + box.w);
            EXPECT_GE(box.x, c.left);
            EXPECT_LE(box.x + box.w, c.right);
        }
        EXPECT_GT(texts, 0);
    }
}
