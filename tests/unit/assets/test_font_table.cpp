// The generated locale font: exactly the characters the interface texts use,
// in codepoint order, each trimmed to its ink in its own atlas cell, with the
// advances the text layouts are measured with.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets.h"

namespace {

// The fields stand in the order of the eight numbers in a stored record. load_records fills them
// by position, so moving a field here would silently mix up the values.
struct GlyphRecord {
    int codepoint, x, y, width, height, offset_x, offset_y, advance;
};

// Puts the number together byte by byte, low byte first, so neither the machine's byte order nor
// the alignment of p matters. Bytes 32, 0, 0, 0 give 32.
int le32(const unsigned char *p) {
    return int(unsigned(p[0]) | (unsigned(p[1]) << 8) | (unsigned(p[2]) << 16) | (unsigned(p[3]) << 24));
}

// The data is a 4-byte count followed by records of 32 bytes. A missing, short or empty table
// gives an empty vector, which the tests check before they index it.
std::vector<GlyphRecord> load_records() {
    std::vector<GlyphRecord> out;
    const AssetEntry *dat = kovra_asset_find("assets/fonts/locales.dat");
    if (!dat || dat->size < 4) return out;
    int count = le32(dat->data);
    // The product is taken in 64 bits so that a huge count cannot wrap round and pass. 100 glyphs
    // need at least 3204 bytes; longer data is accepted here.
    if (count <= 0 || dat->size < 4 + 32 * std::uint64_t(count)) return out;
    for (int i = 0; i < count; i++) {
        const unsigned char *r = dat->data + 4 + 32 * i;
        out.push_back(
            {le32(r), le32(r + 4), le32(r + 8), le32(r + 12), le32(r + 16), le32(r + 20), le32(r + 24), le32(r + 28)});
    }
    return out;
}

// The codepoints the font must hold, read from the locale files themselves:
// line feed, printable ASCII, and every drawable character of the texts.
std::set<int> expected_codepoints() {
    // Line feed is put in by hand because the filter below drops everything under 0x20. The set
    // removes duplicates and iterates in ascending order, the order the glyph table is checked
    // against.
    std::set<int> cps{10};
    for (int c = 0x20; c <= 0x7E; c++) cps.insert(c);
    for (const auto &entry : std::filesystem::directory_iterator(std::string(VELUMO_SOURCE_DIR) + "/locales")) {
        if (entry.path().extension() != ".txt") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        for (size_t i = 0; i < text.size();) {
            int size = 0;
            int cp = plat::get_codepoint_next(text.c_str() + i, &size);
            // Moving on by at least one byte makes the loop end even if the decoder reports a size
            // of 0.
            i += size_t(size > 0 ? size : 1);
            // Drops control characters, 0x7F to 0x9F and the byte order mark, none of which gets a
            // glyph.
            if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0xFEFF) continue;
            cps.insert(cp);
        }
    }
    return cps;
}

TEST(LocaleFont, HoldsExactlyTheCharactersOfTheTextsInOrder) {
    std::vector<GlyphRecord> glyphs = load_records();
    ASSERT_FALSE(glyphs.empty()) << "glyph table missing or malformed";
    std::set<int> expected = expected_codepoints();
    // Must stop the test on a mismatch, as the loop below indexes glyphs by the position in the
    // expected set.
    ASSERT_EQ(glyphs.size(), expected.size());
    size_t i = 0;
    for (int cp : expected) {
        EXPECT_EQ(glyphs[i].codepoint, cp) << "glyph " << i;
        i++;
    }
    const AssetEntry *dat = kovra_asset_find("assets/fonts/locales.dat");
    // The loader tolerates bytes after the last record; this check does not.
    EXPECT_EQ(dat->size, 4 + 32 * glyphs.size());
}

TEST(LocaleFont, GlyphsSitTrimmedInTheirCellsWithTheirAdvances) {
    std::vector<GlyphRecord> glyphs = load_records();
    ASSERT_FALSE(glyphs.empty());
    for (size_t i = 0; i < glyphs.size(); i++) {
        const GlyphRecord &g = glyphs[i];
        SCOPED_TRACE("U+" + std::to_string(g.codepoint));
        // Cells of 18 pixels, 28 to a row, each glyph a pixel in from its cell's corner.
        EXPECT_EQ(g.x, int(i % 28) * 18 + 1);
        // Glyph 30 is in column 2 of row 1, so its box starts at x = 2 * 18 + 1 = 37 and y = 18 +
        // 1 = 19.
        EXPECT_EQ(g.y, int(i / 28) * 18 + 1);
        EXPECT_GE(g.width, 1);
        EXPECT_LE(g.width, 16);
        EXPECT_GE(g.height, 1);
        EXPECT_LE(g.height, 16);
        EXPECT_GE(g.offset_x, 0);
        EXPECT_GE(g.offset_y, 0);
        EXPECT_LE(g.offset_y + g.height, 16);
        if (g.codepoint == 10) {
            EXPECT_EQ(g.advance, 16);
            // Line feed draws nothing and has the smallest box, 1 by 1, but still carries an
            // advance of 16.
            EXPECT_EQ(g.width, 1);
            EXPECT_EQ(g.height, 1);
        } else if (g.codepoint <= 0x17E) {
            EXPECT_EQ(g.advance, 8);
        } else if (g.codepoint >= 0x3001) {
            EXPECT_EQ(g.advance, 16);
        } else {
            EXPECT_TRUE(g.advance == 8 || g.advance == 16);
        }
        if (g.codepoint != 10) {
            // Ink may not reach past the advance, or it would run into the space of the next
            // character.
            EXPECT_LE(g.offset_x + g.width, g.advance);
        }
    }
}

TEST(LocaleFont, AtlasHasInkExactlyInsideTheBoxes) {
    std::vector<GlyphRecord> glyphs = load_records();
    ASSERT_FALSE(glyphs.empty());
    const AssetEntry *png = kovra_asset_find("assets/fonts/locales.png");
    ASSERT_NE(png, nullptr);
    Image atlas = plat::load_image_from_memory(".png", png->data, int(png->size));
    ASSERT_NE(atlas.data, nullptr);
    // Rounds up to whole rows: 100 glyphs give 127 / 28 = 4 rows and a height of 72. The 28 cells
    // of a row take 504 of the 512 pixels in width.
    int rows = int((glyphs.size() + 27) / 28);
    EXPECT_EQ(atlas.width, 512);
    EXPECT_EQ(atlas.height, 18 * rows);

    const unsigned char *px = static_cast<const unsigned char *>(atlas.data);
    // Reads the fourth byte of a pixel, which relies on the image being loaded with four bytes per
    // pixel.
    auto alpha = [&](int x, int y) { return px[(size_t(y) * size_t(atlas.width) + size_t(x)) * 4 + 3]; };
    for (size_t i = 0; i < glyphs.size(); i++) {
        const GlyphRecord &g = glyphs[i];
        SCOPED_TRACE("U+" + std::to_string(g.codepoint));
        bool top = false, bottom = false, left = false, right = false, stray = false, any = false;
        // Since the box starts one pixel inside its cell, -1 to 16 in both directions covers the
        // whole 18-pixel cell, margin included.
        for (int y = -1; y < 17; y++) {
            for (int x = -1; x < 17; x++) {
                unsigned char a = alpha(g.x + x, g.y + y);
                if (a == 0) continue;
                const unsigned char *p = px + (size_t(g.y + y) * size_t(atlas.width) + size_t(g.x + x)) * 4;
                EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255 && a == 255) << "ink is opaque white";
                // Ink in the margin or beyond the box could show up at the edge of a neighbouring
                // glyph when the atlas is sampled.
                if (x < 0 || y < 0 || x >= g.width || y >= g.height) stray = true;
                any = true;
                top |= y == 0;
                bottom |= y == g.height - 1;
                left |= x == 0;
                right |= x == g.width - 1;
            }
        }
        EXPECT_FALSE(stray) << "ink outside the box";
        if (any) {
            // A box is tight only if ink touches all four of its sides; one empty row or column at
            // an edge leaves its flag false.
            EXPECT_TRUE(top && bottom && left && right) << "box not trimmed to the ink";
        } else {
            // A cell without ink has no edges to touch, so its box must be the 1 by 1 placeholder.
            EXPECT_EQ(g.width, 1);
            EXPECT_EQ(g.height, 1);
        }
    }
    // Characters with visible shapes have ink; space and line feed have none.
    for (const GlyphRecord &g : glyphs) {
        // An area above 1 shows that these two got a real shape and not the blank placeholder,
        // which the loop above would accept.
        if (g.codepoint == 'A' || g.codepoint == '?') {
            EXPECT_GT(g.width * g.height, 1);
        }
    }
    plat::unload_image(atlas);
}

} // namespace
