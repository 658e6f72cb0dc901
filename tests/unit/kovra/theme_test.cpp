// Colour themes: the theme file reader, the scope registry and its lookup
// fallbacks, the shipped theme files, applying a theme, and the export text.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "common/read_file.h"
#include "kovra.h"

namespace {

// Writes "#RRGGBBAA" into a local buffer, 9 characters and a terminator out of 16, and the return
// type copies it into a std::string before the buffer goes out of scope. Comparing colours as text
// makes a failed check print both values readably.
std::string hex(Color c) {
    char buf[16];
    return kovra_color_to_hex(c, buf, sizeof buf);
}

// Looks only at the scope's own entries, without the fallbacks of kovra_theme_color, so a colour
// that is absent cannot be hidden by one from another scope. Absence comes back as "(none)" or
// "(no scope)", which lets a test expect it with the same EXPECT_EQ as a colour.
std::string hex_of(const ThemeScope *s, const char *key) {
    if (!s) return "(no scope)";
    for (int i = 0; i < s->count; i++)
        if (std::string(s->entries[i].key) == key) return hex(s->entries[i].color);
    return "(none)";
}

// A scope made from the given theme-file text.
ThemeScope *scope_from(const char *name, const std::string &text) {
    // The scope is registered before it is filled, so lookups by name find the parsed entries too.
    // The result is not checked here: the loader returns null for a new name once the registry is
    // full, which the fixture's clearing keeps from happening.
    ThemeScope *s = kovra_theme_load_scope(name, "", "");
    kovra_theme_parse_text(s, text.c_str());
    return s;
}

// The registry is shared by the whole process, so it is emptied on both sides of each test. Scope
// pointers taken in one test must not be kept for another.
class KovraTheme : public ::testing::Test {
  protected:
    void SetUp() override { kovra_theme_clear_registry(); }
    void TearDown() override { kovra_theme_clear_registry(); }
};

// The order matters: it is the row order of the shipped files and the column order of dark_files
// below.
const char *const ROLES[7] = {"background", "text", "circle", "button", "button_hover", "icon", "link"};

} // namespace

// Six or eight digits are accepted, in either case, with at most one leading '#'. Six digits get
// alpha FF, so "#A6CFF2" reads back as "#A6CFF2FF". The whole text must match: seven or nine
// digits or one trailing space refuse it.
TEST(KovraColorText, ParseHexColor) {
    struct Case {
        const char *text;
        bool ok;
        const char *expect;
    } cases[] = {
        {"#A6CFF2", true, "#A6CFF2FF"},
        {"A6CFF2FF", true, "#A6CFF2FF"},
        {"#a6cff2ff", true, "#A6CFF2FF"},
        {"#12345600", true, "#12345600"},
        {"#A6CFF", false, ""},
        {"#A6CFF2F", false, ""},
        {"#A6CFF2FFF", false, ""},
        {"#G6CFF2", false, ""},
        {"", false, ""},
        {"#", false, ""},
        {"##A6CFF2", false, ""},
        {"A6CFF2 ", false, ""},
    };
    for (const Case &c : cases) {
        Color out{1, 2, 3, 4};
        EXPECT_EQ(kovra_parse_hex_color(c.text, &out), c.ok) << c.text;
        // For a refused text only the return value is checked, so this test promises nothing about
        // what out holds afterwards.
        if (c.ok) {
            EXPECT_EQ(hex(out), c.expect) << c.text;
        }
    }
    Color out;
    EXPECT_FALSE(kovra_parse_hex_color(nullptr, &out));
    EXPECT_FALSE(kovra_parse_hex_color("#A6CFF2", nullptr));
}

TEST(KovraColorText, ColorToHex) {
    char buf[16];
    EXPECT_STREQ(kovra_color_to_hex(Color{0x12, 0xAB, 0x00, 0xFF}, buf, sizeof buf), "#12AB00FF");
    // An unusable buffer gives an empty string and not a null pointer, so callers can pass the
    // result straight on as text.
    EXPECT_STREQ(kovra_color_to_hex(Color{1, 2, 3, 4}, nullptr, 16), "");
    EXPECT_STREQ(kovra_color_to_hex(Color{1, 2, 3, 4}, buf, 0), "");
    EXPECT_STREQ(kovra_color_to_hex(Color{1, 2, 3, 4}, buf, -3), "");
    // A short buffer is cut, never overrun.
    char small[4] = {'x', 'x', 'x', 'x'};
    // Size 4 leaves room for three characters and the terminator, hence "#12" from "#12345678".
    EXPECT_STREQ(kovra_color_to_hex(Color{0x12, 0x34, 0x56, 0x78}, small, 4), "#12");
}

// A value may be quoted or bare and is separated from its key by spaces or tabs. Lines whose first
// character is '#' or '[' set nothing, so an exported section can be parsed with its "[name]" line
// still in place.
TEST_F(KovraTheme, ThemeFileLines) {
    struct Case {
        // A std::string because two rows build their line from padding. With 250 spaces the cut at
        // 255 bytes leaves only "butto", which has no value; with 200 spaces the line is 214 bytes
        // long and fits.
        std::string line;
        const char *key;
        const char *expect; // "(none)" when nothing is set
    } cases[] = {
        {"   button    \"#80C0E0FF\" and trailing words", "button", "#80C0E0FF"},
        {"button #80C0E0", "button", "#80C0E0FF"},
        {"#button #80C0E0", "#button", "(none)"},
        {"# button #80C0E0", "button", "(none)"},
        {"[sky_light]", "[sky_light]", "(none)"},
        {"button \"#80C0E0", "button", "#80C0E0FF"},  // an unclosed quote still ends the value
        {"button #80C0E0FFtail", "button", "(none)"}, // junk glued to the value spoils it
        {"button", "button", "(none)"},
        {"\tcircle\t#010203", "circle", "#010203FF"},
        {std::string(200, ' ') + "button #112233", "button", "#112233FF"},
        {std::string(250, ' ') + "button #112233", "button", "(none)"}, // cut at 255 bytes
    };
    for (const Case &c : cases) {
        // Every row reuses the name "t", so the registry is cleared to keep one row's entry out of
        // the next.
        kovra_theme_clear_registry();
        ThemeScope *s = scope_from("t", c.line);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(hex_of(s, c.key), c.expect) << "[" << c.line << "]";
        if (std::string(c.expect) == "(none)") {
            // The lookup above would miss a colour stored under some other key. A zero count also
            // shows that the rest of a cut line, "n #112233", is not read as a line of its own.
            EXPECT_EQ(s->count, 0) << "[" << c.line << "]";
        }
    }
}

TEST_F(KovraTheme, LineEndsOfEveryKind) {
    // The entries are separated by CR LF, LF CR, a lone CR and a lone LF, and the last one ends
    // with the text itself. Five entries mean that no pair was joined into one line.
    ThemeScope *s = scope_from("t", "a #010101\r\nb #020202\n\rc #030303\rd #040404\ne #050505");
    ASSERT_EQ(s->count, 5);
    EXPECT_EQ(hex_of(s, "a"), "#010101FF");
    EXPECT_EQ(hex_of(s, "e"), "#050505FF");
    // Entries keep the order in which they were first set; a repeat updates in place.
    s = scope_from("u", "x #000001\ny #000002\nx #000003\n");
    // Three lines give two entries: the second "x" replaces the colour in slot 0 and does not move
    // behind "y".
    ASSERT_EQ(s->count, 2);
    EXPECT_STREQ(s->entries[0].key, "x");
    EXPECT_EQ(hex(s->entries[0].color), "#000003FF");
}

TEST_F(KovraTheme, ScopeHoldsSixtyFourEntries) {
    ThemeScope *s = kovra_theme_load_scope("full", "", "");
    for (int i = 0; i < 64; i++) kovra_theme_set(s, ("k" + std::to_string(i)).c_str(), Color{0, 0, 0, 255});
    ASSERT_EQ(s->count, 64);
    // A new key is dropped silently when the table is full, while the existing "k5" below can
    // still be changed. The search for an existing key therefore has to come before the check for
    // room.
    kovra_theme_set(s, "extra", Color{1, 1, 1, 255});
    EXPECT_EQ(s->count, 64);
    EXPECT_EQ(hex_of(s, "extra"), "(none)");
    kovra_theme_set(s, "k5", Color{9, 9, 9, 255});
    EXPECT_EQ(hex_of(s, "k5"), "#090909FF");
    kovra_theme_set(s, "", Color{1, 1, 1, 255});
    kovra_theme_set(s, nullptr, Color{1, 1, 1, 255});
    kovra_theme_set(nullptr, "k", Color{1, 1, 1, 255});
    EXPECT_EQ(s->count, 64);
    // Long keys are cut to 63 bytes.
    ThemeScope *t = kovra_theme_load_scope("long", "", "");
    kovra_theme_set(t, std::string(100, 'k').c_str(), Color{0, 0, 0, 255});
    EXPECT_EQ(std::string(t->entries[0].key), std::string(63, 'k'));
}

TEST_F(KovraTheme, BuiltinRegistrationReadsTheShippedFiles) {
    ThemeScope *last = kovra_theme_register_builtin("lib/kovra/themes");
    ASSERT_EQ(kovra_theme_scope_count(), 12);
    // The return value is the scope registered last. Light and dark alternate, so theme t with
    // dark flag d sits at index 2 * t + d: sunset_dark is 2 * 3 + 1 = 7, and cherry_dark is 2 * 5
    // + 1 = 11.
    EXPECT_EQ(last, kovra_theme_scope_at(11));
    EXPECT_STREQ(last->name, "cherry_dark");
    const char *order[12] = {"sky_light",      "sky_dark",      "ocean_light",  "ocean_dark",
                             "forest_light",   "forest_dark",   "sunset_light", "sunset_dark",
                             "lavender_light", "lavender_dark", "cherry_light", "cherry_dark"};
    for (int i = 0; i < 12; i++) EXPECT_STREQ(kovra_theme_scope_at(i)->name, order[i]);
    ThemeScope *sky = kovra_theme_find_scope("sky_light");
    // A light scope records its own file and its dark partner's, whereas the main path of a dark
    // scope is the dark file itself.
    EXPECT_STREQ(sky->path, "lib/kovra/themes/sky.ini");
    EXPECT_STREQ(sky->dark_path, "lib/kovra/themes/sky_dark.ini");
    EXPECT_STREQ(kovra_theme_find_scope("sky_dark")->path, "lib/kovra/themes/sky_dark.ini");

    // The files' light rows are the built-in table's; the dark rows agree on circle and link.
    for (int t = 0; t < 6; t++) {
        const ThemeScope *light = kovra_theme_find_scope(kovra_theme_scope_name(t, 0));
        const ThemeScope *dark = kovra_theme_find_scope(kovra_theme_scope_name(t, 1));
        ASSERT_NE(light, nullptr);
        ASSERT_NE(dark, nullptr);
        EXPECT_EQ(light->count, 7);
        EXPECT_EQ(dark->count, 7);
        for (const char *role : ROLES) {
            Color c;
            ASSERT_TRUE(kovra_builtin_color(t, 0, role, &c));
            EXPECT_EQ(hex_of(light, role), hex(c)) << t << " " << role;
        }
        // Only these two roles can be compared with the built-in dark rows. The others may differ:
        // Sky's dark background is #182838 in the table but #203042 in the file.
        for (const char *role : {"circle", "link"}) {
            Color c;
            ASSERT_TRUE(kovra_builtin_color(t, 1, role, &c));
            EXPECT_EQ(hex_of(dark, role), hex(c)) << t << " " << role;
        }
    }
    // One row per theme index, one column per entry of ROLES. The values are spelled out because
    // the built-in dark table cannot serve as the reference for all seven roles.
    const char *dark_files[6][7] = {
        {"#203042FF", "#A0C0E0FF", "#5080B0FF", "#243A4EFF", "#32506AFF", "#B0D0EAFF", "#60A0D0FF"},
        {"#122844FF", "#80B0D0FF", "#306090FF", "#223A56FF", "#30506EFF", "#98C0DEFF", "#5090C0FF"},
        {"#1A3826FF", "#A0C0A0FF", "#356545FF", "#2B4A34FF", "#3A6042FF", "#B4D0B4FF", "#508060FF"},
        {"#3A2218FF", "#D0A080FF", "#804028FF", "#603828FF", "#744836FF", "#E0B090FF", "#C05030FF"},
        {"#261B38FF", "#B090C0FF", "#503570FF", "#462A64FF", "#583A80FF", "#C4A8D0FF", "#9060B0FF"},
        {"#381B2AFF", "#C08090FF", "#703045FF", "#5A2E38FF", "#70404CFF", "#D298A8FF", "#B04060FF"},
    };
    for (int t = 0; t < 6; t++)
        for (int r = 0; r < 7; r++)
            EXPECT_EQ(hex_of(kovra_theme_find_scope(kovra_theme_scope_name(t, 1)), ROLES[r]), dark_files[t][r])
                << t << " " << ROLES[r];
}

// A colour as the shipped files write it: "#RRGGBBAA", upper-case hex.
bool is_colour_value(const std::string &v) {
    // Eleven characters are two quotes, the '#' and eight digits. The length is tested first, so
    // the fixed positions after it are within the string.
    if (v.size() != 11 || v[0] != '"' || v[1] != '#' || v[10] != '"') return false;
    for (size_t i = 2; i < 10; i++)
        if (!std::isdigit(static_cast<unsigned char>(v[i])) && (v[i] < 'A' || v[i] > 'F')) return false;
    return true;
}

// Reads the files as plain text and not through the theme parser, which would accept extra blanks,
// unquoted values or lower-case digits without notice.
TEST_F(KovraTheme, ShippedFilesHaveTheirExactLayout) {
    const char *names[6] = {"Sky", "Ocean", "Forest", "Sunset", "Lavender", "Cherry"};
    for (int t = 0; t < 6; t++) {
        for (int dark = 0; dark < 2; dark++) {
            const ThemeInfo *info = kovra_theme_info(t);
            std::string file = dark ? info->dark_file : info->light_file;
            // The file names in ThemeInfo already begin with the themes folder, so they are joined
            // to lib/kovra and not to lib/kovra/themes.
            std::string text = read_file(std::string(VELUMO_SOURCE_DIR) + "/lib/kovra/" + file);
            std::istringstream in(text);
            std::string line;
            std::getline(in, line);
            EXPECT_EQ(line, std::string("# ") + names[t] + (dark ? " Dark Theme" : " Light Theme"));
            for (const char *role : ROLES) {
                ASSERT_TRUE(std::getline(in, line)) << file;
                EXPECT_EQ(line.substr(0, line.find(' ')), role) << file;
                // Without a space in the line, find gives npos and npos + 1 wraps to 0. The whole
                // line is then judged as a colour, and substr does not throw.
                EXPECT_TRUE(is_colour_value(line.substr(line.find(' ') + 1))) << file << ": " << line;
            }
            // A line feed after the last row is allowed, since getline fails when nothing follows
            // it. An added blank line is not.
            EXPECT_FALSE(std::getline(in, line)) << file << " has extra lines";
        }
    }
}

TEST_F(KovraTheme, RegisteringTwiceReloadsInPlace) {
    kovra_theme_register_builtin("lib/kovra/themes");
    ThemeScope *sky = kovra_theme_find_scope("sky_light");
    // One change overwrites a colour the file has, the other adds a key it lacks. The reload must
    // undo both, so it has to empty the scope before reading and not merely set the file's colours
    // again.
    kovra_theme_set(sky, "background", Color{1, 2, 3, 4});
    kovra_theme_set(sky, "extra", Color{1, 2, 3, 4});
    kovra_theme_register_builtin("lib/kovra/themes");
    EXPECT_EQ(kovra_theme_scope_count(), 12);
    // The same address after the reload means that scope pointers held by callers stay usable, as
    // sky does for the rest of this test.
    EXPECT_EQ(kovra_theme_find_scope("sky_light"), sky);
    EXPECT_EQ(hex_of(sky, "background"), "#E2EEFCFF");
    EXPECT_EQ(hex_of(sky, "extra"), "(none)");

    // Without a folder the rows' own paths are used; they name the same files.
    kovra_theme_register_builtin(nullptr);
    EXPECT_EQ(kovra_theme_scope_count(), 12);
    EXPECT_STREQ(sky->path, "themes/sky.ini");
    EXPECT_EQ(hex_of(sky, "button"), "#A6CFF2FF");
}

TEST_F(KovraTheme, RegistryHoldsTwentyFourScopes) {
    kovra_theme_register_builtin("lib/kovra/themes");
    // Twelve built-in scopes and twelve more fill the registry to its limit of 24.
    for (int i = 12; i < 24; i++)
        EXPECT_NE(kovra_theme_load_scope(("extra" + std::to_string(i)).c_str(), "", ""), nullptr) << i;
    EXPECT_EQ(kovra_theme_load_scope("one_too_many", "themes/sky.ini", ""), nullptr);
    EXPECT_EQ(kovra_theme_scope_count(), 24);
    EXPECT_EQ(kovra_theme_find_scope("one_too_many"), nullptr);
    // An existing name is still reloaded when the registry is full.
    EXPECT_NE(kovra_theme_load_scope("extra12", "themes/sky.ini", ""), nullptr);
    // Seven entries show that the file was really read into the existing scope, so a known name is
    // looked up before the registry is checked for room.
    EXPECT_EQ(kovra_theme_find_scope("extra12")->count, 7);
}

TEST_F(KovraTheme, MissingFileLeavesAnEmptyScopeThatFallsThrough) {
    kovra_theme_register_builtin("lib/kovra/themes");
    ThemeScope *s = kovra_theme_load_scope("broken", "themes/nope.ini", "themes/nope_dark.ini");
    // An unreadable file is not reported as null: null means that there was no room for the scope.
    // Callers that need to know whether colours were loaded must look at the count.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count, 0);
    EXPECT_STREQ(s->path, "themes/nope.ini");
    // Neither "kovra" nor "default" is registered here, so the lookup goes on in registration
    // order and finds button in sky_light, the first scope. A colour found in any scope counts as
    // found, hence no warning.
    testing::internal::CaptureStderr();
    EXPECT_EQ(hex(kovra_theme_color("broken", "button")), "#A6CFF2FF"); // sky_light's, silently
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(KovraTheme, LookupOrder) {
    // Registered first on purpose: if registration order alone decided, its "x" #000001 would win
    // in the lookups below. Its "z" exists nowhere else, so it can be reached only through the
    // last step of the search.
    scope_from("first", "x #000001\nz #00000A\n");
    scope_from("default", "x #000002\n");
    scope_from("kovra", "x #000003\n");
    scope_from("named", "y #000004\n");
    EXPECT_EQ(hex(kovra_theme_color("named", "y")), "#000004FF");
    EXPECT_EQ(hex(kovra_theme_color("named", "x")), "#000003FF"); // "kovra" before "default"
    EXPECT_EQ(hex(kovra_theme_color("nobody", "x")), "#000003FF");
    EXPECT_EQ(hex(kovra_theme_color(nullptr, "x")), "#000003FF");
    EXPECT_EQ(hex(kovra_theme_color("named", "z")), "#00000AFF"); // then registration order
    // The scope asked for comes before "kovra", even when it is "default" itself.
    EXPECT_EQ(hex(kovra_theme_color("default", "x")), "#000002FF");
}

// None of these roles is in a shipped file, so each lookup runs through all scopes and ends at a
// fixed colour chosen by the role's name. "ink" and "foreground2" give Sky's light text colour
// #24487C, "button_face" its button colour #A6CFF2. "iconic" gets the page colour #E2EEFC, just as
// "anything" does.
TEST_F(KovraTheme, FallbackColoursAndWarning) {
    kovra_theme_register_builtin("lib/kovra/themes");
    struct Case {
        const char *scope, *role, *expect, *warning;
    } cases[] = {
        {"sky_light", "selection", "#7EB7E6FF", "sky_light.selection"},
        {"sky_light", "text_link", "#4A90E2FF", "sky_light.text_link"},
        {nullptr, nullptr, "#E2EEFCFF", "(null).(null)"},
        {"x", "paper_edge", "#E2EEFCFF", "x.paper_edge"},
        {"x", "ink", "#24487CFF", "x.ink"},
        {"x", "foreground2", "#24487CFF", "x.foreground2"},
        {"x", "face_hover", "#689ED7FF", "x.face_hover"},
        {"x", "button_face", "#A6CFF2FF", "x.button_face"},
        {"x", "iconic", "#E2EEFCFF", "x.iconic"},
        {"x", "anything", "#E2EEFCFF", "x.anything"},
    };
    for (const Case &c : cases) {
        // Capturing anew for each row and comparing the complete output proves one warning per
        // lookup, with the scope and role as they were asked for and null written as "(null)".
        testing::internal::CaptureStderr();
        Color got = kovra_theme_color(c.scope, c.role);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(hex(got), c.expect) << c.warning;
        EXPECT_EQ(err, std::string("warning: missing theme color: ") + c.warning + ", using fallback\n");
    }
}

TEST_F(KovraTheme, BuiltinColourTableAndNames) {
    Color c;
    ASSERT_TRUE(kovra_builtin_color(0, 1, "circle", &c));
    EXPECT_EQ(hex(c), "#5080B0FF");
    // Only the theme index is replaced, not the dark flag: index 9 with dark set gives Sky's dark
    // background.
    ASSERT_TRUE(kovra_builtin_color(9, 1, "background", &c)); // out-of-range index uses Sky
    EXPECT_EQ(hex(c), "#182838FF");
    ASSERT_TRUE(kovra_builtin_color(5, 1, "button_hover", &c));
    EXPECT_EQ(hex(c), "#553038FF");
    ASSERT_TRUE(kovra_builtin_color(3, 0, "link", &c));
    EXPECT_EQ(hex(c), "#C06030FF");
    EXPECT_FALSE(kovra_builtin_color(0, 0, "selection", &c));
    EXPECT_FALSE(kovra_builtin_color(0, 0, nullptr, &c));
    EXPECT_FALSE(kovra_builtin_color(0, 0, "circle", nullptr));

    EXPECT_STREQ(kovra_theme_display_name(3), "Sunset");
    // There are six themes, so 6 is the first index out of range. The names fall back to Sky as
    // the colours do, and the scope name keeps the dark flag, giving "sky_dark".
    EXPECT_STREQ(kovra_theme_display_name(6), "Sky");
    EXPECT_STREQ(kovra_theme_scope_name(2, 1), "forest_dark");
    EXPECT_STREQ(kovra_theme_scope_name(4, 0), "lavender_light");
    EXPECT_STREQ(kovra_theme_scope_name(6, 1), "sky_dark");
}

TEST_F(KovraTheme, ApplyInstallsSixRoles) {
    kovra_theme_register_builtin("lib/kovra/themes");
    theme_apply(5, 1);
    // theme_apply fills both app_colors and the toolkit's own palette. The checks below compare
    // the two role by role, because a role set in only one of them would make the program and its
    // widgets differ.
    KovraColors k = kovra_colors();
    EXPECT_EQ(hex(app_colors.background), "#381B2AFF");
    EXPECT_EQ(hex(app_colors.circle), "#703045FF");
    EXPECT_EQ(hex(app_colors.button), "#5A2E38FF");
    EXPECT_EQ(hex(app_colors.button_hover), "#70404CFF");
    EXPECT_EQ(hex(app_colors.icon), "#D298A8FF"); // reads on the faces as it is
    // The file's text (#C08090) reads too faintly on the hover face: it is
    // lightened, keeping its hue, until it reads on every face.
    Color file_text{0xC0, 0x80, 0x90, 255};
    // The exact result is left open. Red must rise above the file's value, and blue must stay
    // above green as in #C08090, which is a simple sign that the hue was kept.
    EXPECT_GT(app_colors.text.r, file_text.r);
    EXPECT_GT(app_colors.text.b, app_colors.text.g);
    EXPECT_GE(kovra_contrast(app_colors.text, app_colors.button_hover), KOVRA_TEXT_CONTRAST);
    EXPECT_EQ(hex(k.background), hex(app_colors.background));
    EXPECT_EQ(hex(k.text), hex(app_colors.text));
    EXPECT_EQ(hex(k.circle), hex(app_colors.circle));
    EXPECT_EQ(hex(k.button), hex(app_colors.button));
    EXPECT_EQ(hex(k.button_hover), hex(app_colors.button_hover));
    EXPECT_EQ(hex(k.icon), hex(app_colors.icon));

    EXPECT_EQ(hex(k.muted), hex(app_colors.muted));
    EXPECT_EQ(hex(k.edge), hex(app_colors.edge));
    EXPECT_EQ(hex(k.disc), hex(app_colors.disc));

    theme_apply(9, 0); // out of range: Sky
    EXPECT_EQ(hex(app_colors.background), "#E2EEFCFF");
    EXPECT_EQ(hex(kovra_colors().button), "#A6CFF2FF");
}

TEST_F(KovraTheme, ExportRoundTrip) {
    kovra_theme_register_builtin("lib/kovra/themes");
    scope_from("custom", "odd #01020304\n");
    std::string path = testing::TempDir() + "kovra_theme_export.ini";
    ASSERT_TRUE(kovra_theme_export_theme(path.c_str()));
    std::string text = read_file(path);
    // Searching backwards from position 0 can match only at the start of the text, so this checks
    // that the export begins with exactly these lines.
    EXPECT_EQ(text.rfind("# Kovra theme export\n# Generated by kovra_theme_export_theme()\n\n# Scope: sky_light\n"
                         "[sky_light]\nbackground \"#E2EEFCFF\"\ntext \"#24487CFF\"\n",
                         0),
              0u);
    EXPECT_NE(text.find("\n# Scope: custom\n[custom]\nodd \"#01020304\"\n\n"), std::string::npos);

    // Each section read back gives the same scope.
    for (int i = 0; i < kovra_theme_scope_count(); i++) {
        const ThemeScope *orig = kovra_theme_scope_at(i);
        std::string head = std::string("[") + orig->name + "]\n";
        // The brackets and the line feed make the match the section's own heading: the "# Scope:"
        // comment before it carries the bare name. The section then runs up to the next blank
        // line.
        size_t from = text.find(head);
        ASSERT_NE(from, std::string::npos) << orig->name;
        size_t to = text.find("\n\n", from);
        // A zeroed local scope is enough for the parser, which fills it without the registry, so
        // the original stays untouched for the comparison.
        ThemeScope copy{};
        kovra_theme_parse_text(&copy, text.substr(from, to - from).c_str());
        ASSERT_EQ(copy.count, orig->count) << orig->name;
        for (int e = 0; e < copy.count; e++) {
            EXPECT_STREQ(copy.entries[e].key, orig->entries[e].key);
            EXPECT_EQ(hex(copy.entries[e].color), hex(orig->entries[e].color));
        }
    }
    std::remove(path.c_str());

    EXPECT_FALSE(kovra_theme_export_theme(nullptr));
    EXPECT_FALSE(kovra_theme_export_theme(""));
    EXPECT_FALSE(kovra_theme_export_theme("/nonexistent-dir-kovra/x/y.ini"));
}

// ---- readable roles ----

TEST(KovraContrast, RatioFollowsTheWcagFormula) {
    // The ratio divides the lighter luminance by the darker, each plus 0.05, so the order of the
    // colours does not matter. Black and white give 1.05 / 0.05 = 21, and equal colours give 1.
    const struct {
        Color a, b;
        double want;
    } cases[] = {
        {BLACK, WHITE, 21.0},
        {WHITE, BLACK, 21.0},
        {Color{0x77, 0x77, 0x77, 255}, WHITE, 4.48},
        {Color{0x24, 0x48, 0x7C, 255}, Color{0xE2, 0xEE, 0xFC, 255}, 7.79},
        {Color{10, 20, 30, 255}, Color{10, 20, 30, 255}, 1.0},
    };
    for (const auto &c : cases) EXPECT_NEAR(kovra_contrast(c.a, c.b), c.want, 0.01);

    // A colour that already reads is left alone; one that does not is moved
    // away from the surface, no further than it must.
    const Color page{0xE2, 0xEE, 0xFC, 255};
    const Color ink{0x24, 0x48, 0x7C, 255};
    // This ink already has 7.79 against the page, above the 4.5 asked for, so it must come back
    // unchanged.
    EXPECT_EQ(hex(kovra_reach_contrast(ink, &page, 1, 4.5)), hex(ink));
    const Color pale{0x90, 0xB0, 0xD0, 255};
    Color moved = kovra_reach_contrast(pale, &page, 1, 4.5);
    EXPECT_GE(kovra_contrast(moved, page), 4.5);
    // The upper bound is what shows the small step: going straight to black would also pass 4.5,
    // but would land far above 5.
    EXPECT_LT(kovra_contrast(moved, page), 5.0);
    EXPECT_LT(moved.r, pale.r);
    const Color night{0x20, 0x30, 0x42, 255};
    // On a dark surface the colour has to move the other way, so here red must rise, whereas the
    // pale colour on the light page had to get darker.
    Color lifted = kovra_reach_contrast(Color{0x50, 0x60, 0x70, 255}, &night, 1, 4.5);
    EXPECT_GE(kovra_contrast(lifted, night), 4.5);
    EXPECT_GT(lifted.r, 0x50);
}

TEST_F(KovraTheme, EveryThemeDerivesRolesThatReadOnTheirSurfaces) {
    kovra_theme_register_builtin("lib/kovra/themes");
    for (int theme = 0; theme < KOVRA_THEME_COUNT; theme++) {
        for (int dark = 0; dark < 2; dark++) {
            SCOPED_TRACE(kovra_theme_scope_name(theme, dark));
            theme_apply(theme, dark);
            KovraColors k = kovra_colors();
            // Text must read on the page, on both button faces and on the page darkened by 14 and
            // by 28. A new surface that carries text belongs in this list.
            const Color text_surfaces[] = {k.background, k.button, k.button_hover, kovra_darken(k.background, 14),
                                           kovra_darken(k.background, 28)};
            for (Color s : text_surfaces) {
                EXPECT_GE(kovra_contrast(k.text, s), KOVRA_TEXT_CONTRAST);
                EXPECT_GE(kovra_contrast(k.muted, s), KOVRA_TEXT_CONTRAST);
            }
            for (Color s : {k.button, k.button_hover}) EXPECT_GE(kovra_contrast(k.icon, s), KOVRA_GRAPHIC_CONTRAST);
            // Edges are tested on one more shade of the page, darkened by 8, and on the button
            // face, but not on the hover face.
            for (Color s : {k.background, kovra_darken(k.background, 8), kovra_darken(k.background, 14),
                            kovra_darken(k.background, 28), k.button})
                EXPECT_GE(kovra_contrast(k.edge, s), KOVRA_GRAPHIC_CONTRAST);
            EXPECT_GE(kovra_contrast(k.text, k.disc), KOVRA_TEXT_CONTRAST);
            // Secondary text is really secondary: nearer the page than the text is.
            EXPECT_LT(kovra_contrast(k.muted, k.background), kovra_contrast(k.text, k.background) + 0.01);
            // The theme's own page, faces and circle are used as they are.
            Color file_bg = kovra_theme_color(kovra_theme_scope_name(theme, dark), "background");
            EXPECT_EQ(hex(k.background), hex(file_bg));
        }
    }
}
