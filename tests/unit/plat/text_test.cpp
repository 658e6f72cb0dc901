// UTF-8 walking, glyph lookup with the '?' fallback, measuring with size and
// spacing on a synthetic font, and the trace log's level filter and callback.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "plat.h"

namespace {

// Tables of literal inputs go through the decoding, measuring and logging functions, and each row
// carries the result it must give. A malformed sequence yields '?' (0x3F) and a size of one byte,
// so a caller that advances by the reported size can resume at the next byte. The measuring tests
// draw their fonts from SyntheticFont or from the built-in default. The log test collects its
// output in g_lines through capture, and puts the callback and level back before it compares.
TEST(Utf8, CodepointsAndTheirSizes) {
    struct Case {
        const char *text;
        int codepoint, size;
    } cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\x80", 0x3F, 1},     // lone continuation byte
        {"\xE2\x82", 0x3F, 1}, // cut short by the end of the text
        {"\xE2"
         "A",
         0x3F, 1},                     // cut short by an ASCII byte
        {"\xC0\xAF", 0x3F, 1},         // overlong '/'
        {"\xED\xA0\x80", 0x3F, 1},     // surrogate
        {"\xF4\x90\x80\x80", 0x3F, 1}, // beyond U+10FFFF
        {"\xFF", 0x3F, 1},
    };
    for (const Case &c : cases) {
        int size = -1;
        EXPECT_EQ(plat::get_codepoint_next(c.text, &size), c.codepoint) << c.text;
        EXPECT_EQ(size, c.size) << c.text;
    }
}

TEST(Utf8, WalkingAMixedStringVisitsEveryCodepointOnce) {
    const char *text = "a\xC3\xA9\x80z";
    std::vector<int> seen;
    // The step is the size the decoder reports, so a size of 0 would loop forever. Here the sizes
    // are 1, 2, 1 and 1, which cover the five bytes.
    for (const char *p = text; *p;) {
        int size = 0;
        seen.push_back(plat::get_codepoint_next(p, &size));
        p += size;
    }
    EXPECT_EQ(seen, (std::vector<int>{'a', 0xE9, 0x3F, 'z'}));
}

// A font of base size 16 whose glyphs advance 8 ('?' advances 10 so its use
// as the fallback shows in the width). Measuring needs no texture.
struct SyntheticFont {
    Rectangle recs[3] = {{0, 0, 8, 16}, {8, 0, 8, 16}, {16, 0, 10, 16}};
    GlyphInfo glyphs[3] = {{'A', 0, 0, 8, {}}, {'B', 0, 0, 8, {}}, {'?', 0, 0, 10, {}}};
    // The Font only borrows recs and glyphs, so the SyntheticFont must outlive every Font made
    // from it.
    Font font() { return Font{16, 3, 0, Texture2D{}, recs, glyphs}; }
};

// Advances scale by size / baseSize, while spacing is added unscaled between glyphs: "AB" at 32
// with spacing 2 is 8*2 + 2 + 8*2 = 34. The widest line sets the width.
TEST(Measure, SizeAndSpacingFollowTheBaseSize) {
    SyntheticFont sf;
    Font f = sf.font();
    struct Case {
        const char *text;
        float size, spacing, width, height;
    } cases[] = {
        {"A", 16, 1, 8, 16},      {"A", 32, 1, 16, 32},     {"AB", 16, 1, 17, 16},
        {"AB", 32, 2, 34, 32},    {"", 16, 1, 0, 0},        {"Z", 16, 1, 10, 16}, // missing: '?'
        {"AB\nA", 16, 1, 17, 32}, {"A\nAB", 16, 0, 16, 32},
    };
    for (const Case &c : cases) {
        Vector2 m = plat::measure_text_ex(f, c.text, c.size, c.spacing);
        EXPECT_FLOAT_EQ(m.x, c.width) << '"' << c.text << "\" at " << c.size;
        EXPECT_FLOAT_EQ(m.y, c.height) << '"' << c.text << "\" at " << c.size;
    }
}

TEST(Measure, GlyphIndexFallsBackToQuestionMarkThenZero) {
    SyntheticFont sf;
    Font f = sf.font();
    EXPECT_EQ(plat::get_glyph_index(f, 'B'), 1);
    EXPECT_EQ(plat::get_glyph_index(f, 0x4E2D), 2);
    // Only this copy's count shrinks; the '?' entry stays in the array but is out of reach, so the
    // lookup ends at index 0.
    f.glyphCount = 2; // no '?' left
    EXPECT_EQ(plat::get_glyph_index(f, 0x4E2D), 0);
}

TEST(Measure, DefaultFontIsUsableWithoutAWindow) {
    Font f = plat::get_font_default();
    ASSERT_NE(f.glyphs, nullptr);
    EXPECT_GT(f.baseSize, 0);
    // Comparing the stored value catches a silent fallback, since a missing character would return
    // the glyph of '?' instead.
    for (int c = 32; c < 127; c++) EXPECT_EQ(f.glyphs[plat::get_glyph_index(f, c)].value, c) << c;
    Vector2 one = plat::measure_text_ex(f, "W", (float)f.baseSize, 0);
    // Two letters at twice the size with no spacing make four times the width.
    Vector2 two = plat::measure_text_ex(f, "WW", (float)f.baseSize * 2, 0);
    EXPECT_GT(one.x, 0.0f);
    EXPECT_FLOAT_EQ(two.x, one.x * 4);
}

std::vector<std::string> g_lines;
void capture(int level, const char *format, va_list args) {
    char buf[256];
    std::vsnprintf(buf, sizeof buf, format, args);
    g_lines.push_back(std::to_string(level) + " " + buf);
}

TEST(TraceLog, LevelFiltersAndCallbackReceivesFormattedMessages) {
    plat::set_trace_log_callback(capture);
    plat::set_trace_log_level(plat::LOG_WARNING);
    plat::trace_log(plat::LOG_INFO, "dropped %d", 1);
    plat::trace_log(plat::LOG_WARNING, "kept %d", 2);
    plat::trace_log(plat::LOG_ERROR, "kept %s", "three");
    plat::set_trace_log_callback(nullptr);
    plat::set_trace_log_level(plat::LOG_INFO);
    // The leading number is the level passed to the callback: 4 for the warning, 5 for the error.
    EXPECT_EQ(g_lines, (std::vector<std::string>{"4 kept 2", "5 kept three"}));
}

} // namespace
