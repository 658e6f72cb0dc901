// Checks over the locale files we ship. locale_format hands a looked-up text
// to printf as its format, so a translation that drops, adds or reorders a
// conversion would be undefined behaviour at run time: these tests are the
// guard. They also make sure the generated font can draw every character.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "language_list.h"
#include "locale/locale.h"

namespace {

// Checks the shipped texts in two ways. The ShippedLocales tests read the files from the source
// tree: load_locale fetches a text, and the tests then parse it into a table or decode it to code
// points and compare it with English, the font's ranges or the generated glyph table. The
// CompiledInCatalogue tests go through the global catalogue instead, so each sets the text source
// first and shuts the catalogue down at its end. The codes stand in index order, because the index
// test compares them by position.
const char *const kCodes[] = {"en", "es", "cs", "de", "fr", "id", "pt", "ja", "ko", "zh"};

// Binary mode keeps the bytes as they are on disk; text mode could turn CRLF into LF on Windows
// and hide what the '\r' checks look for. If the file can't be opened, *out is left as it was.
bool read_whole(const std::string &path, std::string *out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

std::string locale_path(const std::string &name) { return std::string(VELUMO_SOURCE_DIR) + "/locales/" + name; }

// A file that can't be read is a recorded failure but not a fatal one, since gtest's ASSERT macros
// need a void function. The caller goes on with an empty text.
std::string load_locale(const char *code) {
    std::string text;
    EXPECT_TRUE(read_whole(locale_path(std::string(code) + ".txt"), &text)) << code;
    return text;
}

// The printf conversions of a text in order, as written ("%d", "%02d", "%lld").
// "%i" is the inline-icon marker of rich text, reported separately.
std::vector<std::string> conversions(const std::string &text, int *icon_markers) {
    std::vector<std::string> out;
    *icon_markers = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        std::size_t j = i + 1;
        // "%%" prints one percent sign and takes no argument. Both characters are skipped, or the
        // second would start a conversion of its own: "100%% of %d" yields just "%d".
        if (j < text.size() && text[j] == '%') {
            i = j;
            continue;
        }
        // Only an 'i' directly after the percent sign is a marker; "%5i" is still collected as a
        // conversion.
        if (j < text.size() && text[j] == 'i') {
            ++*icon_markers;
            i = j;
            continue;
        }
        while (j < text.size() && std::string("-+ #0123456789.hlzjtL").find(text[j]) != std::string::npos) ++j;
        // For "%02d" the scan stops at j = i + 3, so four characters are taken. A lone '%' at the
        // end of the text gives "%", as substr stops there, and so shows up in the comparison too.
        out.push_back(text.substr(i, j - i + 1));
        i = j;
    }
    return out;
}

// Decodes UTF-8; returns false on a malformed sequence.
bool decode_utf8(const std::string &s, std::vector<std::uint32_t> *out) {
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the number of bytes to follow: 110xxxxx one, 1110xxxx
        // two, 11110xxx three. A continuation byte in lead position, or 0xF8 and up, gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) return false;
        // The mask keeps the lead byte's payload: five bits for one extra byte, four for two,
        // three for three. For C4 8D, 0xC4 & 0x1F is 4, and 4 << 6 | 0x0D makes U+010D.
        std::uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        out->push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

TEST(ShippedLocales, IndexListsTheTenLanguages) {
    std::string index;
    ASSERT_TRUE(read_whole(locale_path("index.txt"), &index));
    // Bytes, not characters: the ten names take 90 in UTF-8, and each line adds 4 for its
    // two-letter code, bar and LF. That leaves no room for a comment or an empty line.
    EXPECT_EQ(index.size(), 130u);
    EXPECT_EQ(index.find('\r'), std::string::npos);
    LanguageList list{};
    locale_parse_index(&list, index.c_str());
    ASSERT_EQ(list.count, 10);
    const char *names[] = {"English",          "Español",   "Čeština", "Deutsch", "Français",
                           "Bahasa Indonesia", "Português", "日本語",  "한국어",  "中文"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_STREQ(list.items[i].code, kCodes[i]);
        EXPECT_STREQ(list.items[i].name, names[i]);
    }
    free_language_list(&list);
}

TEST(ShippedLocales, EveryLanguageHoldsEveryEnglishKeyWithItsConversions) {
    LocaleTable english{};
    // The loaded string is gone after this statement, so the entries read further down have to be
    // the table's own copies.
    locale_parse_text(&english, load_locale("en").c_str());
    // A fixed number: adding or removing an English key means changing it here as well.
    ASSERT_EQ(english.count, 412);
    EXPECT_NE(locale_table_find(&english, "tutorial_step_method"), nullptr);

    for (const char *code : kCodes) {
        std::string text = load_locale(code);
        EXPECT_EQ(text.find('\r'), std::string::npos) << code << ": LF line breaks only";
        LocaleTable table{};
        locale_parse_text(&table, text.c_str());
        // Together with the loop below, which looks up each English key, equal counts mean that
        // both tables hold the same keys.
        EXPECT_EQ(table.count, english.count) << code << ": keys beyond English";
        for (int i = 0; i < english.count; ++i) {
            const LocaleEntry &en = english.entries[i];
            const LocaleEntry *tr = locale_table_find(&table, en.key);
            if (!tr) {
                ADD_FAILURE() << code << ": missing " << en.key;
                continue;
            }
            // The catalogue takes an empty translation as it is and does not fall back to English,
            // so the user would see nothing.
            EXPECT_NE(tr->text[0], '\0') << code << ": empty " << en.key;
            int en_icons = 0, tr_icons = 0;
            // The lists are compared in order because arguments are passed by position: "%s: %d"
            // does not match "%d of %s". These calls also fill the two icon counts, so the icon
            // check has to come after them.
            EXPECT_EQ(conversions(tr->text, &tr_icons), conversions(en.text, &en_icons))
                << code << ": " << en.key << " = \"" << tr->text << "\"";
            EXPECT_EQ(tr_icons, en_icons) << code << ": icon marker in " << en.key;
        }
        locale_table_free(&table);
    }
    locale_table_free(&english);
}

// The font gives advance 8 up to U+017E and 16 from U+3001: a character in
// between would be drawn with the wrong width, so translations keep out of it.
TEST(ShippedLocales, CharactersAreValidAndInTheFontsTwoWidthRanges) {
    for (const char *code : kCodes) {
        std::vector<std::uint32_t> cps;
        ASSERT_TRUE(decode_utf8(load_locale(code), &cps)) << code << ": malformed UTF-8";
        for (std::uint32_t cp : cps) {
            // The decoded text is the raw file, hence the line break. A tab, typographic marks
            // such as U+2019 and U+2026, and the private use area from U+E000 to U+F8FF fail.
            bool ok = cp == '\n' || (cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0x17E) ||
                      (cp >= 0x3001 && cp < 0xE000) || (cp >= 0xF900 && cp <= 0xFFEF);
            EXPECT_TRUE(ok) << code << ": character U+" << std::hex << cp;
        }
    }
}

TEST(ShippedLocales, EveryCharacterIsInTheGeneratedGlyphTable) {
    std::string dat;
    if (!read_whole(std::string(VELUMO_GEN_DIR) + "/assets/fonts/locales.dat", &dat)) {
        GTEST_SKIP() << "glyph table not generated in this build";
    }
    // Reads a little-endian 32-bit value, whatever the host's byte order: bytes 01 02 00 00 give
    // 513. It does not check bounds, so the size assertions must come before the reads they cover.
    auto word = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(dat[at + static_cast<std::size_t>(k)]);
        return static_cast<std::int32_t>(v);
    };
    ASSERT_GE(dat.size(), 4u);
    std::int32_t count = word(0);
    // A negative count would become a huge one in the cast to size_t below.
    ASSERT_GT(count, 0);
    // The count is followed by records of 32 bytes, each starting with its code point. Two glyphs
    // need 68 bytes, with code points at offsets 4 and 36.
    ASSERT_GE(dat.size(), 4u + 32u * static_cast<std::size_t>(count));
    std::set<std::uint32_t> glyphs;
    for (std::int32_t i = 0; i < count; ++i)
        glyphs.insert(static_cast<std::uint32_t>(word(4 + 32 * static_cast<std::size_t>(i))));

    std::vector<std::string> files = {"index.txt"};
    for (const char *code : kCodes) files.push_back(std::string(code) + ".txt");
    for (const std::string &name : files) {
        std::string text;
        ASSERT_TRUE(read_whole(locale_path(name), &text)) << name;
        std::vector<std::uint32_t> cps;
        ASSERT_TRUE(decode_utf8(text, &cps)) << name;
        // A set, so that a character used many times is reported once for each file. Nothing is
        // filtered out beforehand: the line break needs an entry in the table as well.
        std::set<std::uint32_t> missing;
        for (std::uint32_t cp : cps) {
            if (!glyphs.count(cp)) missing.insert(cp);
        }
        for (std::uint32_t cp : missing) ADD_FAILURE() << name << ": no glyph for U+" << std::hex << cp;
    }
}

} // namespace

namespace {

// The catalogue as the program uses it: files from the compiled-in table.
TEST(CompiledInCatalogue, ServesEveryLanguageAndFallsBackToEnglish) {
    locale_set_text_source(nullptr);
    ASSERT_EQ(locale_language_count(), 10);
    EXPECT_STREQ(locale_language_name(7), "日本語");
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(locale_set_language(locale_language_code(i)), 1) << locale_language_code(i);
        EXPECT_EQ(locale_current_index(), i);
        EXPECT_STREQ(locale_get("app_title"), "Velumo");
    }
    ASSERT_EQ(locale_set_language("de"), 1);
    EXPECT_STREQ(locale_get("settings_title"), "Einstellungen");
    char buf[64];
    locale_format(buf, sizeof buf, "round_result_label", 2, 95);
    EXPECT_STREQ(buf, "Runde 2  95s");
    ASSERT_EQ(locale_set_language("en"), 1);
    // Variadic arguments are not converted to what the format expects, so the count's type has to
    // match the length modifier in the text.
    locale_format(buf, sizeof buf, "deleted_sessions", 3LL);
    EXPECT_STREQ(buf, "Deleted 3 sessions");
    EXPECT_STREQ(locale_get("no_such_key"), "no_such_key");
    locale_shutdown();
}

// Day counts as the Progress figures show them, in the shipped texts.
TEST(CompiledInCatalogue, DayCountsTakeTheLanguagesForms) {
    locale_set_text_source(nullptr);
    struct Case {
        const char *code;
        int n;
        const char *expected;
    } cases[] = {
        {"cs", 0, "0 dní"}, {"cs", 1, "1 den"},   {"cs", 2, "2 dny"},  {"cs", 4, "4 dny"},
        {"cs", 5, "5 dní"}, {"cs", 21, "21 dní"}, {"fr", 0, "0 jour"}, {"fr", 3, "3 jours"},
        {"en", 1, "1 day"}, {"en", 2, "2 days"},  {"de", 0, "0 Tage"}, {"ja", 3, "3日"},
    };
    // Czech 21 takes the same form as 5, French counts 0 as singular, and Japanese reads the same
    // for one or many.
    for (const Case &c : cases) {
        ASSERT_EQ(locale_set_language(c.code), 1) << c.code;
        char buf[32];
        locale_format_count(buf, sizeof buf, "progress_days", c.n);
        EXPECT_STREQ(buf, c.expected) << c.code << " " << c.n;
    }
    locale_shutdown();
}

} // namespace
