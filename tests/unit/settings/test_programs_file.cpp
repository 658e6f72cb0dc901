// Programs and their file: the text written and read back unchanged, damaged
// texts read to something usable (never losing a built-in), the file missing
// or unreadable, and the changes the pages make (the chosen program following
// the settings, hiding and deleting, moving).
#include <gtest/gtest.h>

#include "common/read_file.h"
#include "common/scratch_data_dir.h"
#include "common/write_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "data/data.h"
#include "kovra.h"
#include "locale/locale.h"
#include "session/engine.h"
#include "settings/programs.h"
#include "settings/settings_file.h"

namespace {

char *test_locale_text(const char *path) {
    const char *text = nullptr;
    if (std::strcmp(path, "locales/index.txt") == 0)
        text = "en|English\n";
    else if (std::strcmp(path, "locales/en.txt") == 0)
        text = "[program_classic]\nClassic\n---\n";
    return text ? strdup(text) : nullptr;
}

ProgramList parse(const std::string &text) {
    ProgramList list{};
    programs_parse(&list, text.data(), text.size());
    return list;
}

std::string format(const ProgramList &list) {
    char buf[8192];
    int n = programs_format(&list, buf, sizeof buf);
    EXPECT_GE(n, 0);
    return n < 0 ? std::string() : std::string(buf, (size_t)n);
}

// What a list reads as, one word per program in order: the name or the
// built-in's word, "!" after a hidden one, "*" after the chosen one.
std::string outline(const ProgramList &list) {
    std::string out;
    for (int i = 0; i < list.count; i++) {
        const Program &p = list.items[i];
        if (!out.empty()) out += ' ';
        out += p.name[0] ? p.name : program_builtin_word(p.builtin);
        if (p.hidden) out += '!';
        if (i == list.chosen) out += '*';
    }
    return out;
}

const char *const BLOCK = "speed 6\nrounds 4\nbreaths 30\npause 2\nprogressive 1\nstart_speed 3\n";

TEST(ProgramsText, WrittenTextReadsBackUnchanged) {
    ProgramList list{};
    programs_defaults(&list);
    list.items[0].hidden = 1;
    std::snprintf(list.items[1].name, sizeof list.items[1].name, "%s", "Classique à moi");
    Program own{};
    std::snprintf(own.name, sizeof own.name, "%s", "朝の練習 3×30");
    own.values = ProgramValues{9, 3, 45, 0, 0, 1};
    list.items[list.count++] = own;
    list.chosen = 3;
    const std::string text = format(list);
    ProgramList back = parse(text);
    EXPECT_EQ(outline(back), "gentle! Classique à moi longer 朝の練習 3×30*");
    EXPECT_EQ(back.items[1].builtin, PROGRAM_CLASSIC);
    EXPECT_TRUE(program_values_equal(back.items[3].values, own.values));
    EXPECT_EQ(format(back), text);
}

// Two computers' lists met in a merge of data folders: every program of both
// stays, a name both use for other values is kept apart, the same program is
// not doubled (nor by a second merge), and what no longer fits is counted.
TEST(ProgramsText, AMergeKeepsBothComputersProgramsWithTheirNamesApart) {
    auto add = [](ProgramList *list, const char *name, ProgramValues v) {
        Program p{};
        std::snprintf(p.name, sizeof p.name, "%s", name);
        p.values = v;
        list->items[list->count++] = p;
    };
    ProgramList theirs{}, mine{};
    programs_defaults(&theirs);
    programs_defaults(&mine);
    theirs.items[0].hidden = 1;
    add(&theirs, "Mine-B", ProgramValues{6, 4, 30, 2, 1, 3});
    add(&theirs, "Evening", ProgramValues{5, 3, 40, 0, 0, 1});
    add(&theirs, "Calm", ProgramValues{4, 3, 30, 0, 0, 1});
    add(&mine, "Mine-A", ProgramValues{7, 2, 35, 1, 0, 1});
    add(&mine, "Evening", ProgramValues{5, 3, 40, 0, 0, 1});
    add(&mine, "Calm", ProgramValues{8, 5, 50, 0, 0, 1});
    EXPECT_EQ(programs_merge(&theirs, &mine), 0);
    EXPECT_EQ(outline(theirs), "gentle! classic longer Mine-B Evening Calm Mine-A Calm (2)");
    EXPECT_TRUE(program_values_equal(theirs.items[7].values, mine.items[5].values));
    EXPECT_EQ(programs_merge(&theirs, &mine), 0);
    EXPECT_EQ(theirs.count, 8) << outline(theirs);
    // The merged list is a file every build reads back as it is.
    EXPECT_EQ(outline(parse(format(theirs))), outline(theirs));
    // A full list takes what fits.
    ProgramList many{};
    for (int i = 0; i < 6; i++) add(&many, ("P" + std::to_string(i)).c_str(), ProgramValues{2 + i, 3, 30, 0, 0, 1});
    EXPECT_EQ(programs_merge(&theirs, &many), 2);
    EXPECT_EQ(theirs.count, PROGRAMS_MAX);
}

TEST(ProgramsText, DamagedTextsReadToUsableLists) {
    const std::string b = BLOCK;
    std::string many = "chosen 13\n";
    for (int i = 0; i < PROGRAMS_MAX + 3; i++) many += "[program]\nname P" + std::to_string(i) + "\n" + b;
    struct Case {
        const char *what;
        std::string text;
        std::string outline;
    } cases[] = {
        {"empty", "", "gentle classic longer"},
        {"binary", std::string("\x01\x7f\xff[prog\0ram]\n\n", 14), "gentle classic longer"},
        {"the user's order, built-ins missing come back at the end",
         "chosen 1\n[program]\nname A\n" + b + "[program]\nbuiltin longer\n" + b, "A longer* gentle classic"},
        {"a block without a name is dropped; chosen still names the right block",
         "chosen 2\n[program]\n" + b + "[program]\nname A\n" + b + "[program]\nname B\n" + b,
         "A B* gentle classic longer"},
        {"a built-in twice keeps the first", "[program]\nbuiltin classic\nhidden 1\n[program]\nbuiltin classic\n",
         "classic! gentle longer"},
        {"an unknown built-in word with no name is dropped", "[program]\nbuiltin sprint\n" + b,
         "gentle classic longer"},
        {"only built-ins are hidden", "[program]\nname A\nhidden 1\n", "A gentle classic longer"},
        {"a hidden program is never the chosen one", "chosen 0\n[program]\nbuiltin gentle\nhidden 1\n",
         "gentle! classic longer"},
        {"chosen out of range or negative", "chosen 7\n[program]\nname A\n", "A gentle classic longer"},
        {"carriage returns, trailing spaces, unknown keys and blank names",
         "chosen 0\r\n[program]\r\nname  Evening  \r\nguidance voice\r\ncolour 3\r\n[program]\r\nname    \r\n",
         "Evening* gentle classic longer"},
        {"too many programs: the first ones, built-ins taking the last places", many,
         "P0 P1 P2 P3 P4 P5 P6 P7 P8 gentle classic longer"},
    };
    for (const Case &c : cases) {
        ProgramList list = parse(c.text);
        EXPECT_EQ(outline(list), c.outline) << c.what;
        EXPECT_LE(list.count, PROGRAMS_MAX) << c.what;
    }
}

TEST(ProgramsText, ValuesOutsideTheirRangesAreBroughtIn) {
    ProgramList list = parse("[program]\nname A\nspeed 99\nrounds 0\nbreaths 3\npause -4\nprogressive 7\n"
                             "start_speed 40\n[program]\nname B\nspeed 2\nstart_speed 0\nbreaths x\n");
    const ProgramValues a = list.items[0].values, b = list.items[1].values;
    EXPECT_TRUE(program_values_equal(a, ProgramValues{12, 1, 15, 0, 1, 12}));
    // Lines it lacks keep the classic values; a start speed never above the speed.
    EXPECT_TRUE(program_values_equal(b, ProgramValues{2, 4, 15, 2, 1, 1}));
}

TEST(ProgramsText, ANameIsCutAtACharacterAndControlsBecomeSpaces) {
    std::string name(PROGRAM_NAME_MAX - 2, 'a');
    name += "é"; // its second byte would be past the room
    ProgramList list = parse("[program]\nname " + name + "\n[program]\nname x\ty\n");
    EXPECT_EQ(std::string(list.items[0].name), std::string(PROGRAM_NAME_MAX - 2, 'a'));
    EXPECT_STREQ(list.items[1].name, "x y");
}

class ProgramsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = data_root_dir();
        path_ = root_ + "/programs.ini";
        locale_set_text_source(test_locale_text);
        locale_init();
        app_ = std::make_unique<AppState>();
        start();
    }
    void TearDown() override { locale_set_text_source(nullptr); }
    // As the shell starts: settings first, then the programs matched against them.
    void start() {
        std::memset(app_.get(), 0, sizeof(AppState));
        breath_reset(&app_->session);
        settings_load(app_.get());
        programs_load(app_.get());
    }
    AppState *app() { return app_.get(); }
    ProgramList &list() { return app_->programs; }

    ScratchDataDir scratch_{"programs"};
    std::string root_, path_;
    std::unique_ptr<AppState> app_;
};

TEST_F(ProgramsTest, AMissingFileGivesTheBuiltInsAndIsNotWrittenUntilAChange) {
    // The default settings are the classic program's.
    EXPECT_EQ(outline(list()), "gentle classic* longer");
    EXPECT_STREQ(program_display_name(&list().items[1]), "Classic");
    EXPECT_FALSE(std::filesystem::exists(path_));
    programs_choose(app(), 0);
    EXPECT_NE(read_file(path_).find("chosen 0\n"), std::string::npos);
    // The settings got the program's values, in the settings file's own format.
    const std::string settings = read_file(root_ + "/settings.ini");
    EXPECT_EQ(settings.rfind("speed 4\nmax_rounds 3\nmax_breaths 20\npause_seconds 5\n", 0), 0u) << settings;
    EXPECT_EQ(settings.find("program"), std::string::npos);
    start();
    EXPECT_EQ(outline(list()), "gentle* classic longer");
    EXPECT_EQ(app()->session.speed, 4);
    EXPECT_EQ(app()->session.start_speed, 2);
}

TEST_F(ProgramsTest, SettingsChangedElsewhereLeaveNoProgramChosen) {
    programs_choose(app(), 2);
    // Another build (or a hand) changes the speed in settings.ini only.
    std::string s = read_file(root_ + "/settings.ini");
    s.replace(0, s.find('\n'), "speed 11");
    ASSERT_TRUE(write_file(root_ + "/settings.ini", s));
    start();
    EXPECT_EQ(list().chosen, -1);
    EXPECT_EQ(app()->session.speed, 11);
    EXPECT_EQ(list().items[2].values.speed, 7); // the program itself unchanged
}

TEST_F(ProgramsTest, TheChosenProgramFollowsTheSettings) {
    programs_choose(app(), 2);
    breath_configure(&app()->session, 9, 5, 35, 1);
    settings_save(app());
    start();
    EXPECT_EQ(list().chosen, 2);
    EXPECT_TRUE(program_values_equal(list().items[2].values, ProgramValues{9, 5, 35, 1, 1, 3}));
    // The others keep theirs.
    EXPECT_TRUE(program_values_equal(list().items[1].values, program_builtin_values(PROGRAM_CLASSIC)));
}

TEST_F(ProgramsTest, AnUnreadableFileIsLeftAlone) {
    ASSERT_TRUE(std::filesystem::create_directory(path_));
    start();
    EXPECT_EQ(outline(list()), "gentle classic* longer");
    programs_choose(app(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(path_));
    EXPECT_FALSE(programs_save(app()));
}

TEST_F(ProgramsTest, SaveRenameMoveDeleteAndHide) {
    ASSERT_EQ(programs_add_current(app(), "  Morning "), 3);
    EXPECT_EQ(outline(list()), "gentle classic longer Morning*");
    EXPECT_FALSE(programs_rename(app(), 3, "   "));
    EXPECT_TRUE(programs_rename(app(), 3, "Evening"));
    // Renamed to its own translation, a built-in keeps following the language.
    EXPECT_TRUE(programs_rename(app(), 1, "Classic"));
    EXPECT_STREQ(list().items[1].name, "");
    programs_remove(app(), 1); // hidden, not lost
    EXPECT_EQ(outline(list()), "gentle classic! longer Evening*");
    // Moving up passes over the hidden one; the choice moves with its program.
    EXPECT_EQ(programs_move(app(), 3, -1), 2);
    EXPECT_EQ(programs_move(app(), 2, -1), 0);
    EXPECT_EQ(programs_move(app(), 0, -1), 0);
    EXPECT_EQ(outline(list()), "Evening* classic! gentle longer");
    EXPECT_EQ(programs_neighbour(&list(), 1), 2);
    EXPECT_EQ(programs_neighbour(&list(), -1), 3);
    start();
    EXPECT_EQ(outline(list()), "Evening* classic! gentle longer");
    programs_remove(app(), 0);
    programs_show_hidden(app());
    start();
    EXPECT_EQ(outline(list()), "classic gentle longer");
    EXPECT_EQ(list().chosen, -1);
}

} // namespace
