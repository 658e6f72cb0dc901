// The locale file and index parsers on small hand-written texts, and the
// catalogue's lookup, fallback and language switching over an in-memory set
// of files, so every rule can be seen failing on its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "language_list.h"
#include "locale/locale.h"

namespace {

// Feeds small literal texts to the two parsers and compares the result entry by entry, then drives
// the global catalogue over files held in a map. Each ParseCase or IndexCase row runs as a test of
// its own, named after the row. The catalogue tests share g_files and the catalogue's state: SetUp
// refills the map and installs memory_source, and TearDown puts the default source back. A test
// that replaces the index or the English file installs the source again afterwards, while another
// language's file only has to be in place before locale_set_language.
struct ParseCase {
    const char *name;
    const char *text;
    std::vector<std::pair<std::string, std::string>> expected; // in table order
};

// Adds nothing to the gtest base but a name of its own, which keeps these rows apart from those of
// IndexTable.
class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, YieldsEntriesInOrder) {
    const ParseCase &c = GetParam();
    LocaleTable table{};
    locale_parse_text(&table, c.text);
    // Fatal, because the loop indexes the expected list by the table's count.
    ASSERT_EQ(table.count, static_cast<int>(c.expected.size())) << c.name;
    for (int i = 0; i < table.count; ++i) {
        // The expected side is a std::string, so this compares contents; two plain char pointers
        // would be compared by address.
        EXPECT_EQ(table.entries[i].key, c.expected[i].first) << c.name;
        EXPECT_EQ(table.entries[i].text, c.expected[i].second) << c.name;
    }
    locale_table_free(&table);
}

// Only a line of exactly "---" closes a record, and the break before it is not part of the text:
// "A\n\n---" gives "A\n". Empty lines are dropped before the first text line and kept after it. A
// new key line discards an open record, but the end of the file keeps it. A repeated key takes the
// new text in its first position. CR and LF next to each other, in either order, are one break, so
// "A\r\n\nB" holds two breaks and thus one empty line. Row names become test names and must be
// unique.
INSTANTIATE_TEST_SUITE_P(
    Records, ParseTable,
    ::testing::Values(
        ParseCase{"two_records",
                  "[settings_title]\nSettings\n---\n[about]\nVelumo is\nsimple.\n---\n",
                  {{"settings_title", "Settings"}, {"about", "Velumo is\nsimple."}}},
        ParseCase{"empty_record_is_empty_text", "[a]\n---\n", {{"a", ""}}},
        ParseCase{"leading_empty_lines_vanish", "[a]\n\n\nx\n---\n", {{"a", "x"}}},
        ParseCase{"inner_empty_line_kept", "[a]\nA\n\nB\n---\n", {{"a", "A\n\nB"}}},
        ParseCase{"trailing_empty_line_kept", "[a]\nA\n\n---\n", {{"a", "A\n"}}},
        ParseCase{"unclosed_key_dropped", "[a]\none\n[b]\ntwo\n---\n", {{"b", "two"}}},
        ParseCase{"file_ends_inside_record", "[a]\nx\n---\n[b]\ny", {{"a", "x"}, {"b", "y"}}},
        ParseCase{"bare_brackets_are_text", "[a]\n[]\n---\n", {{"a", "[]"}}},
        ParseCase{"bare_brackets_not_a_key", "[]\nx\n---\n", {}},
        ParseCase{"later_definition_wins", "[a]\nold\n---\n[b]\nB\n---\n[a]\nnew\n---\n", {{"a", "new"}, {"b", "B"}}},
        ParseCase{"lines_outside_records_ignored", "junk\n---\n[a]\nx\n---\nmore junk\n", {{"a", "x"}}},
        ParseCase{"dashes_with_more_are_text", "[a]\n--- \n----\n---\n", {{"a", "--- \n----"}}},
        ParseCase{"spaces_not_trimmed", "[a]\n  x  \n---\n", {{"a", "  x  "}}},
        ParseCase{"key_line_with_space_is_text", "[a]\n [b]\n---\n", {{"a", " [b]"}}},
        ParseCase{"crlf_breaks", "[a]\r\nA\r\n\r\nB\r\n---\r\n", {{"a", "A\n\nB"}}},
        ParseCase{"cr_only_breaks", "[a]\rA\rB\r---\r", {{"a", "A\nB"}}},
        ParseCase{"lfcr_is_one_break", "[a]\n\rA\n\rB\n\r---\n\r", {{"a", "A\nB"}}},
        ParseCase{"crlf_then_lf_is_two_breaks", "[a]\nA\r\n\nB\n---\n", {{"a", "A\n\nB"}}},
        ParseCase{"empty_text", "", {}}),
    [](const ::testing::TestParamInfo<ParseCase> &info) { return std::string(info.param.name); });

// The body comes to 1689 bytes: 1000 for the words with their spaces, 490 digits and 199 breaks.
TEST(LocaleParse, LongTextGrowsItsBuffer) {
    std::string body;
    // The last line gets no break, since the one before the closing dashes is added separately and
    // is not part of the text.
    for (int i = 0; i < 200; ++i) body += "line " + std::to_string(i) + (i < 199 ? "\n" : "");
    std::string text = "[long]\n" + body + "\n---\n";
    LocaleTable table{};
    locale_parse_text(&table, text.c_str());
    ASSERT_EQ(table.count, 1);
    EXPECT_EQ(table.entries[0].text, body);
    locale_table_free(&table);
}

TEST(LocaleTable, GrowsPastItsFirstCapacityAndReplacesInPlace) {
    LocaleTable table{};
    for (int i = 0; i < 100; ++i) {
        std::string key = "k" + std::to_string(i);
        // The key string dies at the end of each round, so the table has to keep copies of both
        // key and text.
        ASSERT_EQ(locale_table_put(&table, key.c_str(), key.c_str()), 1);
    }
    EXPECT_EQ(table.count, 100);
    // Doubling from any power of two up to 64 ends at 128 for 100 entries. The exact figure is
    // pinned, so another growth rule fails here even if lookups still work.
    EXPECT_EQ(table.capacity, 128);
    // Keys went in as k0, k1 and so on, so k42 sits at index 42. Putting it again must change that
    // entry's text and add no second one.
    ASSERT_EQ(locale_table_put(&table, "k42", "changed"), 1);
    EXPECT_EQ(table.count, 100);
    EXPECT_STREQ(table.entries[42].text, "changed");
    EXPECT_EQ(locale_table_find(&table, "K42"), nullptr); // keys are case-sensitive
    locale_table_free(&table);
    // Freeing also resets the struct, so no pointer to released entries stays behind.
    EXPECT_EQ(table.count, 0);
    EXPECT_EQ(table.entries, nullptr);
}

// Each expected pair is a code and its display name, in list order.
struct IndexCase {
    const char *name;
    const char *text;
    std::vector<std::pair<std::string, std::string>> expected;
};

class IndexTable : public ::testing::TestWithParam<IndexCase> {};

TEST_P(IndexTable, YieldsLanguages) {
    const IndexCase &c = GetParam();
    LanguageList list{};
    locale_parse_index(&list, c.text);
    ASSERT_EQ(list.count, static_cast<int>(c.expected.size())) << c.name;
    for (int i = 0; i < list.count; ++i) {
        EXPECT_EQ(list.items[i].code, c.expected[i].first) << c.name;
        EXPECT_EQ(list.items[i].name, c.expected[i].second) << c.name;
    }
    free_language_list(&list);
}

// A line counts only with a bar and text on both sides of it; lines starting with '#' are skipped,
// and the last line needs no break. Further bars belong to the name. Nothing is trimmed, so " en"
// is a different code from "en", and a repeated code is listed twice.
INSTANTIATE_TEST_SUITE_P(
    Lines, IndexTable,
    ::testing::Values(IndexCase{"plain", "en|English\nde|Deutsch\n", {{"en", "English"}, {"de", "Deutsch"}}},
                      IndexCase{"comments_and_blanks", "# list\n\nen|English\n\n#de|Deutsch\n", {{"en", "English"}}},
                      IndexCase{"no_bar_or_empty_side", "en English\n|Nobody\nxx|\nfr|Français", {{"fr", "Français"}}},
                      IndexCase{"first_bar_splits", "a|b|c\n", {{"a", "b|c"}}},
                      IndexCase{"spaces_kept", " en|English \n", {{" en", "English "}}},
                      IndexCase{"duplicates_kept", "en|English\r\nen|Again\r\n", {{"en", "English"}, {"en", "Again"}}}),
    [](const ::testing::TestParamInfo<IndexCase> &info) { return std::string(info.param.name); });

// ---- The catalogue over an in-memory set of files ----

std::map<std::string, std::string> g_files;

// Stands in for the file reader: the path must match a map key exactly, and a missing file is a
// null pointer. The text is a malloc'ed copy that nothing here frees; it passes to the caller.
char *memory_source(const char *path) {
    auto it = g_files.find(path);
    if (it == g_files.end()) return nullptr;
    char *copy = static_cast<char *>(std::malloc(it->second.size() + 1));
    // The extra byte is the terminating zero, which c_str() guarantees.
    std::memcpy(copy, it->second.c_str(), it->second.size() + 1);
    return copy;
}

class Catalogue : public ::testing::Test {
  protected:
    void SetUp() override {
        // Assigning the whole map wipes what an earlier test changed. The gaps are deliberate
        // cases: German lacks only_en and has an empty blank, and xx is listed without a file.
        g_files = {
            {"locales/index.txt", "en|English\nde|Deutsch\nja|日本語\nxx|Missing\n"},
            {"locales/en.txt", "[hello]\nHello\n---\n[only_en]\nEnglish only\n---\n[count]\n%d rounds, %s\n---\n"},
            {"locales/de.txt", "[hello]\nHallo\n---\n[blank]\n---\n"},
            {"locales/ja.txt", "[hello]\nこんにちは\n---\n"},
        };
        locale_set_text_source(memory_source);
    }
    void TearDown() override { locale_set_text_source(nullptr); }
};

TEST_F(Catalogue, LooksUpCurrentThenEnglishThenKey) {
    // No language has been chosen yet; English is what a fresh source starts with.
    EXPECT_STREQ(locale_current_code(), "en");
    EXPECT_STREQ(locale_get("hello"), "Hello");
    ASSERT_EQ(locale_set_language("de"), 1);
    EXPECT_STREQ(locale_current_code(), "de");
    EXPECT_EQ(locale_current_index(), 1);
    EXPECT_STREQ(locale_get("hello"), "Hallo");
    EXPECT_STREQ(locale_get("only_en"), "English only");
    EXPECT_STREQ(locale_get("nowhere"), "nowhere");
    EXPECT_STREQ(locale_get("blank"), ""); // an empty translation is still a translation
    // A null key gives an empty string, not a null pointer, so the result can be printed as it is.
    EXPECT_STREQ(locale_get(nullptr), "");
}

TEST_F(Catalogue, SwitchingBackToEnglishEmptiesTheCurrentTable) {
    ASSERT_EQ(locale_set_language("ja"), 1);
    EXPECT_STREQ(locale_get("hello"), "こんにちは");
    // Three ways to ask for English: its code, an empty code and none. The cast is needed because
    // the braced list must deduce a single element type, and a bare nullptr has its own.
    for (const char *english : {"en", "", static_cast<const char *>(nullptr)}) {
        // Back to Japanese in each round; otherwise the second and third would start in English
        // and show nothing.
        ASSERT_EQ(locale_set_language("ja"), 1);
        EXPECT_EQ(locale_set_language(english), 1);
        EXPECT_STREQ(locale_current_code(), "en");
        EXPECT_STREQ(locale_get("hello"), "Hello");
    }
}

TEST_F(Catalogue, UnknownCodeKeepsThePreviousLanguage) {
    ASSERT_EQ(locale_set_language("de"), 1);
    // Neither code is in the index, as codes are case-sensitive. The call returns 0 before
    // anything changes, so German stays loaded.
    EXPECT_EQ(locale_set_language("fr"), 0);
    EXPECT_EQ(locale_set_language("DE"), 0);
    EXPECT_STREQ(locale_current_code(), "de");
    EXPECT_STREQ(locale_get("hello"), "Hallo");
}

TEST_F(Catalogue, ListedCodeWithoutFileFallsBackToEnglish) {
    ASSERT_EQ(locale_set_language("de"), 1);
    // Also returns 0, but here the code is listed and only its file is missing, and the language
    // ends up as English instead of staying German. A caller that gets 0 must ask for the current
    // code and not assume the old one.
    EXPECT_EQ(locale_set_language("xx"), 0);
    EXPECT_STREQ(locale_current_code(), "en");
    EXPECT_STREQ(locale_get("hello"), "Hello");
}

TEST_F(Catalogue, LanguageListAccessors) {
    ASSERT_EQ(locale_language_count(), 4);
    EXPECT_STREQ(locale_language_code(2), "ja");
    EXPECT_STREQ(locale_language_name(2), "日本語");
    // Positions outside 0 to 3 give an empty string for both code and name.
    EXPECT_STREQ(locale_language_code(-1), "");
    EXPECT_STREQ(locale_language_code(4), "");
    EXPECT_STREQ(locale_language_name(4), "");
    EXPECT_EQ(locale_language_index("xx"), 3);
    // The whole code has to match: "x" is not found although "xx" is listed.
    EXPECT_EQ(locale_language_index("x"), -1);
    EXPECT_EQ(locale_language_index(nullptr), -1);
}

TEST_F(Catalogue, EnglishIsAppendedWhenTheIndexLacksIt) {
    // The leading space makes the first code " en", which does not count as English. The real one
    // is added at the end, at index 2, and the count becomes 3.
    g_files["locales/index.txt"] = " en|English\nde|Deutsch\n";
    locale_set_text_source(memory_source);
    ASSERT_EQ(locale_language_count(), 3);
    EXPECT_STREQ(locale_language_code(0), " en");
    EXPECT_STREQ(locale_language_code(2), "en");
    EXPECT_STREQ(locale_language_name(2), "English");
}

TEST_F(Catalogue, MissingFilesLeaveEnglishOnlyAndKeys) {
    g_files.clear();
    // SetUp has already installed this source with the full map; installing it again makes the
    // catalogue start over from the empty one.
    locale_set_text_source(memory_source);
    ASSERT_EQ(locale_language_count(), 1);
    EXPECT_STREQ(locale_language_code(0), "en");
    // With no English text to fall back on, the lookup ends at the key itself.
    EXPECT_STREQ(locale_get("hello"), "hello");
    EXPECT_EQ(locale_set_language("de"), 0);
}

TEST_F(Catalogue, FormatFillsCutsAndIgnoresBadBuffers) {
    char buf[32];
    locale_format(buf, sizeof buf, "count", 5, "fine");
    EXPECT_STREQ(buf, "5 rounds, fine");
    // The full text would be "12345 rounds, x"; six bytes hold its first five characters and the
    // terminating zero.
    char small[6];
    locale_format(small, sizeof small, "count", 12345, "x");
    EXPECT_STREQ(small, "12345");
    char untouched[4] = "abc";
    // With a size of 0 not even a terminating zero may be written.
    locale_format(untouched, 0, "count", 1, "x");
    EXPECT_STREQ(untouched, "abc");
    locale_format(nullptr, 10, "count", 1, "x"); // must not crash
}

TEST(LocalePlural, FormByLanguageAndCount) {
    // Czech takes FEW for 2 to 4 only; 12 and 22 show that the last digit does not decide. French
    // counts 0 as ONE, but Portuguese does not. A null code follows the same rule as English.
    struct Case {
        const char *code;
        long long n;
        int form;
    } cases[] = {
        {"cs", 0, LOCALE_PLURAL_MANY},   {"cs", 1, LOCALE_PLURAL_ONE},    {"cs", 2, LOCALE_PLURAL_FEW},
        {"cs", 4, LOCALE_PLURAL_FEW},    {"cs", 5, LOCALE_PLURAL_MANY},   {"cs", 12, LOCALE_PLURAL_MANY},
        {"cs", 22, LOCALE_PLURAL_MANY}, // Czech, unlike its neighbours, goes by the whole number
        {"cs", 101, LOCALE_PLURAL_MANY}, {"fr", 0, LOCALE_PLURAL_ONE},    {"fr", 1, LOCALE_PLURAL_ONE},
        {"fr", 2, LOCALE_PLURAL_MANY},   {"en", 0, LOCALE_PLURAL_MANY},   {"en", 1, LOCALE_PLURAL_ONE},
        {"en", 3, LOCALE_PLURAL_MANY},   {"de", 0, LOCALE_PLURAL_MANY},   {"pt", 0, LOCALE_PLURAL_MANY},
        {"ja", 3, LOCALE_PLURAL_MANY},   {nullptr, 1, LOCALE_PLURAL_ONE}, {nullptr, 3, LOCALE_PLURAL_MANY},
    };
    for (const Case &c : cases)
        EXPECT_EQ(locale_plural(c.code, c.n), c.form) << (c.code ? c.code : "null") << " " << c.n;
}

TEST_F(Catalogue, CountsTakeTheFormTheLanguageWants) {
    g_files["locales/index.txt"] = "en|English\ncs|Čeština\nfr|Français\n";
    // The key's suffix names the form. English has the same text for few and many, and French has
    // no few text, as its counts here ask only for one or many.
    g_files["locales/en.txt"] = "[days_one]\n%d day\n---\n[days_few]\n%d days\n---\n[days_many]\n%d days\n---\n";
    g_files["locales/cs.txt"] = "[days_one]\n%d den\n---\n[days_few]\n%d dny\n---\n[days_many]\n%d dní\n---\n";
    g_files["locales/fr.txt"] = "[days_one]\n%d jour\n---\n[days_many]\n%d jours\n---\n";
    locale_set_text_source(memory_source);
    struct Case {
        const char *code;
        const char *file; // another Czech file to serve in place of the one above
        int n;
        const char *expected;
    } cases[] = {
        {"cs", nullptr, 0, "0 dní"},
        {"cs", nullptr, 1, "1 den"},
        {"cs", nullptr, 2, "2 dny"},
        {"cs", nullptr, 4, "4 dny"},
        {"cs", nullptr, 5, "5 dní"},
        {"cs", nullptr, 22, "22 dní"},
        {"fr", nullptr, 0, "0 jour"},
        {"fr", nullptr, 2, "2 jours"},
        {"en", nullptr, 1, "1 day"},
        {"en", nullptr, 0, "0 days"},
        {"en", nullptr, 3, "3 days"},
        // A Czech file from before the few texts: its own many, not English.
        {"cs", "[days_one]\n%d den\n---\n[days_many]\n%d dní\n---\n", 3, "3 dní"},
        {"cs", "[days_one]\n%d den\n---\n[days_many]\n%d dní\n---\n", 1, "1 den"},
    };
    // A copy, not a reference: the loop overwrites this map entry and needs the first text to put
    // back.
    const std::string current_cs = g_files["locales/cs.txt"];
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.n));
        // Must come before the language is set, because the switch is what loads the file.
        g_files["locales/cs.txt"] = c.file ? c.file : current_cs;
        ASSERT_EQ(locale_set_language(c.code), 1);
        char buf[32];
        // For Czech, 2 asks for days_few. Where that text is missing, as in the row with 3,
        // days_many of the same language is tried before English, giving "3 dní" and not "3 days".
        locale_format_count(buf, sizeof buf, "days", c.n);
        EXPECT_STREQ(buf, c.expected);
    }
    char untouched[4] = "abc";
    locale_format_count(untouched, 0, "days", 2);
    EXPECT_STREQ(untouched, "abc");
    locale_format_count(nullptr, 8, "days", 2); // must not crash
}

} // namespace
