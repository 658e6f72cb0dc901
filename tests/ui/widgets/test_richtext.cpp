// Rich text blocks with the real locale font (8 pixels per Latin letter plus
// one of spacing at size 16): parsing, wrapping, heights and where the words
// and icons land when drawn.
#include "harness.h"

namespace {

class RichText : public WidgetTest {
  protected:
    RichTextSpec spec(const char *text, int width) {
        RichTextSpec s{};
        s.text = text;
        s.width = width;
        s.size = 16;
        s.line_gap = 4;
        s.color = colors().text;
        return s;
    }
};

std::vector<int> kinds(const RichLayout &l) {
    std::vector<int> k;
    for (int i = 0; i < l.count; i++) k.push_back(l.tokens[i].kind);
    return k;
}

std::vector<int> starts(const RichLayout &l) {
    return std::vector<int>(l.line_starts, l.line_starts + (l.lines > 0 ? l.lines - 1 : 0));
}

// Columns [x0, x1) of row band [y0, y1) holding text ink.
std::vector<int> ink_columns(const wt::Pixels &p, int x0, int x1, int y0, int y1, Color c) {
    std::vector<int> cols;
    for (int x = x0; x < x1; x++)
        for (int y = y0; y < y1; y++)
            if (wt::same(p.at(x, y), c, 40)) {
                cols.push_back(x);
                break;
            }
    return cols;
}

} // namespace

TEST_F(RichText, ParsesWordsIconsAndBreaks) {
    const int W = RICH_TOKEN_WORD, I = RICH_TOKEN_ICON, B = RICH_TOKEN_BREAK;
    struct Case {
        const char *text;
        std::vector<int> kinds;
        std::vector<const char *> words;
    };
    const Case cases[] = {
        {"abc%idef", {W, I, W}, {"abc", "def"}},
        {"  one   two ", {W, W}, {"one", "two"}},
        {"a\n\nb", {W, B, B, W}, {"a", "b"}},
        {"%i%i", {I, I}, {}},
        {"50% off", {W, W}, {"50%", "off"}},
        {"", {}, {}},
        {"   ", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        RichLayout l = kovra_rich_text_layout(spec(c.text, 300));
        EXPECT_EQ(kinds(l), c.kinds);
        std::vector<std::string> words, expected(c.words.begin(), c.words.end());
        for (int i = 0; i < l.count; i++)
            if (l.tokens[i].kind == W) words.push_back(l.tokens[i].text ? l.tokens[i].text : "(null)");
        EXPECT_EQ(words, expected);
        kovra_rich_text_free(&l);
        EXPECT_EQ(l.tokens, nullptr);
    }
}

TEST_F(RichText, WrapsAtTheWidth) {
    struct Case {
        const char *text;
        int width;
        std::vector<int> starts;
        int height;
    };
    const Case cases[] = {
        // 35 + 8 + 35 = 78 fits in 100; + 8 + 35 = 121 does not.
        {"abcd efgh ijkl", 100, {2}, 36},
        {"abcd efgh ijkl", 121, {}, 16},
        {"abcd efgh ijkl", 120, {2}, 36},
        // A line feed at the end adds a line.
        {"abcd\n", 100, {1}, 36},
        // A word wider than the width is broken at the edge, as text written
        // without spaces (Japanese) must be: five glyphs of 8.75 a line.
        {"abcdefghijklmnop", 50, {1, 2, 3}, 76},
        // The same after a line feed.
        {"ab\nabcdefghijklmnop", 50, {1, 3, 4, 5}, 96},
        // An icon's separator is S(4), not a space: 35 + 4 + 16 = 55.
        {"abcd%i", 55, {}, 16},
        {"abcd%i", 54, {1}, 36},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.width));
        RichTextSpec s = spec(c.text, c.width);
        RichLayout l = kovra_rich_text_layout(s);
        EXPECT_EQ(starts(l), c.starts);
        EXPECT_EQ(l.height, c.height);
        EXPECT_EQ(kovra_rich_text_height(s), c.height);
        kovra_rich_text_free(&l);
    }
}

TEST_F(RichText, DefaultsAndEmptyBlocks) {
    RichTextSpec s = spec("", 100);
    EXPECT_EQ(kovra_rich_text_height(s), 0);
    int y = 50;
    wt::frame([&] { kovra_rich_text_draw(s, 10, &y); });
    EXPECT_EQ(y, 50);

    s = spec(nullptr, 100);
    EXPECT_EQ(kovra_rich_text_height(s), 0);
    s = spec("words", 0);
    EXPECT_EQ(kovra_rich_text_height(s), 0);
    y = 50;
    wt::frame([&] {
        kovra_rich_text_draw(s, 10, &y);
        kovra_rich_text_draw(spec("words", 100), 10, nullptr);
    });
    EXPECT_EQ(y, 50);

    // Size, gap and icon edge default to the text size, S(4) and the size.
    RichTextSpec d{};
    d.text = "a\nb%i";
    d.width = 200;
    RichLayout l = kovra_rich_text_layout(d);
    EXPECT_EQ(l.size, 16);
    EXPECT_EQ(l.line_gap, 4);
    EXPECT_EQ(l.height, 36);
    ASSERT_EQ(l.count, 4);
    EXPECT_EQ(l.tokens[3].edge, 16);
    kovra_rich_text_free(&l);
}

TEST_F(RichText, DrawsWordsOneSpaceApartAndMovesY) {
    KovraColors k = colors();
    int y = 100;
    wt::move(5, 500);
    wt::Pixels p = wt::frame([&] { kovra_rich_text_draw(spec("HH  HH\nHH", 200), 40, &y); }, true);
    EXPECT_EQ(y, 100 + 16 + 4 + 16);
    // "HH" is 17 wide: the second word starts at 40 + 17 + 8 = 65.
    std::vector<int> cols = ink_columns(p, 30, 120, 100, 116, k.text);
    ASSERT_FALSE(cols.empty());
    EXPECT_GE(cols.front(), 40);
    // The widest run without ink is the space between the words.
    int gap_start = -1, widest = 0;
    for (size_t i = 1; i < cols.size(); i++)
        if (cols[i] - cols[i - 1] > widest) {
            widest = cols[i] - cols[i - 1];
            gap_start = cols[i];
        }
    EXPECT_GE(gap_start, 65);
    EXPECT_LE(gap_start, 67);
    EXPECT_LE(cols.back(), 65 + 17);
    // The second line lies between 120 and 136.
    EXPECT_FALSE(ink_columns(p, 30, 120, 120, 136, k.text).empty());
    EXPECT_TRUE(ink_columns(p, 30, 120, 116, 119, k.text).empty());
}

TEST_F(RichText, InlineIconsSitOnTheLineTop) {
    KovraColors k = colors();
    RichTextSpec s = spec("%i", 200);
    s.glyph = 99; // a disc of radius edge / 3
    s.icon_edge = 24;
    int y = 100;
    wt::move(5, 500);
    wt::Pixels p = wt::frame([&] { kovra_rich_text_draw(s, 40, &y); }, true);
    EXPECT_EQ(y, 116); // the line is as high as the text size, whatever the icon's edge
    EXPECT_COLOR(p.at(52, 112), k.text);
    EXPECT_COLOR(p.at(52, 100), k.background);

    // After a word the icon keeps S(4) from it: "ab" is 17 wide, the icon starts at 61.
    s.text = "ab%i";
    s.glyph = 46; // a filled square from edge/8 in
    y = 100;
    wt::Pixels q = wt::frame([&] { kovra_rich_text_draw(s, 40, &y); }, true);
    EXPECT_COLOR(q.at(61 + 3, 110), k.text);
    EXPECT_COLOR(q.at(61 + 1, 110), k.background);
}
