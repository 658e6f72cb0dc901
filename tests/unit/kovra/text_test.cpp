// Text layout with a small glyph table held in memory: vertical centring on the
// ink, measuring with size-proportional letter spacing, and the loader's
// refusal of damaged glyph tables. Nothing here needs a window: the font's
// texture id is only a marker that the font is usable.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kovra.h"

namespace {

// Base size 16; every glyph advances 8 like the Latin letters of the locale font.
struct TestFont {
    std::vector<GlyphInfo> glyphs;
    std::vector<Rectangle> recs;
    Font font{};

    void add(int cp, int offset_y, int height) {
        glyphs.push_back(GlyphInfo{cp, 0, offset_y, 8, Image{}});
        recs.push_back(Rectangle{0, 0, 6, (float)height});
    }
    Font make() {
        font.baseSize = 16;
        font.glyphCount = (int)glyphs.size();
        font.glyphPadding = 0;
        font.texture = Texture2D{1, 512, 512, 1, PIXELFORMAT_RGBA8};
        font.glyphs = glyphs.data();
        font.recs = recs.data();
        return font;
    }
};

class KovraText : public ::testing::Test {
  protected:
    TestFont tf;
    void SetUp() override {
        tf.add('?', 2, 12);
        tf.add('A', 4, 10);
        tf.add('B', 0, 16); // taller than A
        tf.add('g', 6, 10); // a descender
        kovra_set_font(tf.make());
    }
    void TearDown() override { kovra_set_font(Font{}); }
};

void put32(std::vector<unsigned char> &b, int v) {
    auto u = (std::uint32_t)v;
    for (int i = 0; i < 4; i++) b.push_back((unsigned char)(u >> (8 * i)));
}

} // namespace

TEST_F(KovraText, CentresOnTheInk) {
    struct Case {
        const char *text;
        int y, box, size, expect;
    } cases[] = {
        {"A", 0, 40, 16, 11},                                                    // ink 15..25
        {"A", 0, 40, 32, 2},      {"A", 100, 40, 16, 111},  {"", 0, 40, 16, 12}, // no ink: centre the line box
        {nullptr, 0, 40, 16, 12}, {"  \t ", 0, 40, 16, 12},                      // blanks have no ink
        {" A\t", 0, 40, 16, 11},  {"A\nB", 0, 40, 16, 11}, // what follows a line feed does not count
        {"\nB", 0, 40, 16, 12},   {"Ag", 0, 40, 16, 10},   // ink 4..16: trunc(14 - 4 + 0.5)
        {"AB", 0, 40, 16, 12},                             // ink 0..16
        {"A", 0, 10, 16, -3},                              // trunc(-3.5) rounds toward zero
    };
    for (const Case &c : cases)
        EXPECT_EQ(kovra_text_center_y(c.text, c.y, c.box, c.size), c.expect)
            << (c.text ? c.text : "(null)") << " size " << c.size << " box " << c.box;
}

TEST_F(KovraText, MissingGlyphsCentreAsTheirFallback) {
    // 'Z' is not in the table; the glyph lookup resolves it to '?' (offset 2, height 12).
    EXPECT_EQ(kovra_text_center_y("Z", 0, 40, 16), 12); // (40 - 12) / 2 - 2 + 0.5
}

TEST_F(KovraText, MeasuresWithSizeProportionalSpacing) {
    EXPECT_EQ(kovra_measure_text("A", 16), 8);
    EXPECT_EQ(kovra_measure_text("A", 32), 16); // one glyph adds no spacing
    EXPECT_EQ(kovra_measure_text("AA", 16), 17);
    EXPECT_EQ(kovra_measure_text("AA", 32), 34);
    EXPECT_EQ(kovra_measure_text("", 16), 0);
    EXPECT_EQ(kovra_measure_text(nullptr, 16), 0);
}

TEST_F(KovraText, DamagedGlyphTablesGiveAZeroFont) {
    const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> one; // one record claimed, none present
    put32(one, 1);
    std::vector<unsigned char> zero, negative, short_table;
    put32(zero, 0);
    for (int i = 0; i < 8; i++) put32(zero, 0);
    put32(negative, -1);
    for (int i = 0; i < 8; i++) put32(negative, 0);
    put32(short_table, 2);
    for (int i = 0; i < 15; i++) put32(short_table, 0); // 2 records need 16 ints

    struct Case {
        const char *what;
        const unsigned char *atlas;
        long long atlas_size;
        const unsigned char *table;
        long long table_size;
    } cases[] = {
        {"no atlas", nullptr, 8, zero.data(), (long long)zero.size()},
        {"empty atlas", png, 0, zero.data(), (long long)zero.size()},
        {"no table", png, 8, nullptr, 40},
        {"3-byte table", png, 8, one.data(), 3},
        {"count 0", png, 8, zero.data(), (long long)zero.size()},
        {"negative count", png, 8, negative.data(), (long long)negative.size()},
        {"records missing", png, 8, one.data(), (long long)one.size()},
        {"table too short", png, 8, short_table.data(), (long long)short_table.size()},
    };
    for (const Case &c : cases) {
        Font f = kovra_load_chopped_font(c.atlas, c.atlas_size, c.table, c.table_size, 16);
        EXPECT_EQ(f.texture.id, 0u) << c.what;
        EXPECT_EQ(f.glyphs, nullptr) << c.what;
        EXPECT_EQ(f.recs, nullptr) << c.what;
        EXPECT_EQ(f.glyphCount, 0) << c.what;
        EXPECT_EQ(f.baseSize, 0) << c.what;
    }
}

TEST_F(KovraText, UnloadingAFontWithoutTextureChangesNothing) {
    Font f = tf.make();
    f.texture.id = 0;
    Font before = f;
    kovra_unload_font(&f);
    EXPECT_EQ(f.glyphs, before.glyphs);
    EXPECT_EQ(f.recs, before.recs);
    EXPECT_EQ(f.glyphCount, before.glyphCount);
    kovra_unload_font(nullptr);
}
