// The reminder's texts: the calendar expression from days and time, the
// settings values it is read from, the unit files handed to the service
// manager, where they go, and how a practised day is recognised.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "remind/remind.h"

namespace {

// Checks the reminder code from the stored settings to the systemd units, mostly with tables where
// an empty string or a false result means refusal. Days travel as a bit mask, Monday in bit 0 to
// Sunday in bit 6, and times as minutes since midnight. Both feed the calendar expression, which
// the timer unit embeds, while the service unit depends only on the program's path. Tests that
// need files or links build them under a temporary folder, and one hands the finished service unit
// to systemd-analyze when that tool can run.
constexpr int MON = 1, TUE = 2, WED = 4, THU = 8, FRI = 16, SAT = 32, SUN = 64;

// Three or more days in a row become a range and two stay a list, so Mon..Wed,Fri..Sun but
// Sat,Sun. The week does not wrap: Monday with Sunday is written Mon,Sun. The seven bits add up to
// 127, which makes 128 the first mask out of range, and 1439 is the last valid minute.
TEST(RemindCalendar, DaysAndTimeGiveTheExpression) {
    struct {
        int days, minute;
        const char *want;
    } cases[] = {
        {REMIND_ALL_DAYS, 20 * 60, "*-*-* 20:00:00"},
        {REMIND_ALL_DAYS, 0, "*-*-* 00:00:00"},
        {REMIND_ALL_DAYS, 23 * 60 + 59, "*-*-* 23:59:00"},
        {MON, 7 * 60 + 5, "Mon *-*-* 07:05:00"},
        {SUN, 9 * 60 + 30, "Sun *-*-* 09:30:00"},
        {MON | WED | FRI, 7 * 60 + 30, "Mon,Wed,Fri *-*-* 07:30:00"},
        {MON | TUE, 12 * 60, "Mon,Tue *-*-* 12:00:00"},
        {MON | TUE | WED | THU | FRI, 18 * 60 + 45, "Mon..Fri *-*-* 18:45:00"},
        {SAT | SUN, 10 * 60, "Sat,Sun *-*-* 10:00:00"},
        {MON | TUE | WED | FRI | SAT | SUN, 6 * 60, "Mon..Wed,Fri..Sun *-*-* 06:00:00"},
        {MON | SUN, 21 * 60, "Mon,Sun *-*-* 21:00:00"},
        {TUE | THU | SAT, 8 * 60, "Tue,Thu,Sat *-*-* 08:00:00"},
        // Out of range: nothing, never a timer that fires at some other time.
        {0, 8 * 60, ""},
        {128, 8 * 60, ""},
        {-1, 8 * 60, ""},
        {MON, -1, ""},
        {MON, 24 * 60, ""},
    };
    for (const auto &c : cases) EXPECT_EQ(remind_calendar(c.days, c.minute), c.want) << c.days << " " << c.minute;
}

// Hours and minutes wrap separately: 20:55 plus one step is 20:00, not 21:00, and an hour step
// leaves the minutes alone. A minute off the grid moves to the nearest multiple of five in the
// step's direction, so 07:07 gives 07:10 going up and 07:05 going down.
TEST(RemindValues, StepsWrapAndKeepToTheFiveMinuteGrid) {
    struct {
        const char *from;
        int hours, fives;
        const char *want;
    } cases[] = {
        {"20:00", 1, 0, "21:00"}, {"23:30", 1, 0, "00:30"},  {"00:15", -1, 0, "23:15"}, {"07:07", 1, 0, "08:07"},
        {"20:00", 0, 1, "20:05"}, {"20:55", 0, 1, "20:00"},  {"20:00", 0, -1, "20:55"}, {"20:05", 0, -1, "20:00"},
        {"07:07", 0, 1, "07:10"}, {"07:07", 0, -1, "07:05"}, {"07:59", 0, 1, "07:00"},  {"23:59", 1, 0, "00:59"},
    };
    for (const auto &c : cases) {
        int from = 0;
        ASSERT_TRUE(remind_parse_time(c.from, &from)) << c.from;
        char got[8];
        ASSERT_TRUE(remind_time_text(remind_step_time(from, c.hours, c.fives), got, sizeof got));
        EXPECT_STREQ(got, c.want) << c.from << " " << c.hours << " " << c.fives;
    }
    EXPECT_EQ(remind_step_time(-3, 1, 0), -3) << "out of range stays out of range, never becomes a time";
}

// A time is exactly two digits, a colon and two digits: 07:05 reads as 7*60 + 5 = 425. Signs,
// missing zeros and trailing spaces are refused.
TEST(RemindValues, TimeAndDaysReadOnlyInTheirExactForm) {
    struct {
        const char *text;
        bool ok;
        int minute;
    } times[] = {
        {"00:00", true, 0},   {"07:05", true, 425}, {"23:59", true, 1439}, {"24:00", false, 0},
        {"12:60", false, 0},  {"7:05", false, 0},   {"07:5", false, 0},    {"07-05", false, 0},
        {"07:05 ", false, 0}, {"", false, 0},       {"+7:05", false, 0},   {"0a:00", false, 0},
    };
    for (const auto &t : times) {
        // The value -5 is no valid result, so finding it afterwards shows that a refused text left
        // the output untouched.
        int got = -5;
        EXPECT_EQ(remind_parse_time(t.text, &got), t.ok) << t.text;
        EXPECT_EQ(got, t.ok ? t.minute : -5) << t.text;
        char back[8];
        // Accepted texts must survive the round trip, so what is written to the settings reads
        // back the same.
        if (t.ok) {
            ASSERT_TRUE(remind_time_text(got, back, sizeof back));
            EXPECT_STREQ(back, t.text);
        }
    }
    EXPECT_FALSE(remind_parse_time(nullptr, nullptr));
    // The first character is Monday, so "1010100" sets bits 0, 2 and 4, which is 1 + 4 + 16 = 21.
    // "0000000" is readable as a value, although the calendar refuses a mask of 0.
    struct {
        const char *text;
        bool ok;
        int days;
    } days[] = {
        {"1111111", true, REMIND_ALL_DAYS},
        {"1000000", true, MON},
        {"0000001", true, SUN},
        {"1010100", true, MON | WED | FRI},
        {"0000000", true, 0},
        {"111111", false, 0},
        {"11111111", false, 0},
        {"1111112", false, 0},
        {"", false, 0},
    };
    for (const auto &d : days) {
        int got = -5;
        EXPECT_EQ(remind_parse_days(d.text, &got), d.ok) << d.text;
        if (d.ok) {
            EXPECT_EQ(got, d.days) << d.text;
            // Seven digits and the terminator fill this buffer exactly.
            char back[8];
            remind_days_text(got, back);
            EXPECT_STREQ(back, d.text);
        }
    }
}

TEST(RemindUnits, TimerCarriesTheCalendarAndCatchesUp) {
    const std::string timer = remind_timer_unit(MON | WED | FRI, 7 * 60 + 30);
    // The newlines around each text pin it to whole lines, so a longer key or value that merely
    // contains it does not match. Persistent=true makes systemd run a start that was missed while
    // the timer was inactive.
    for (const char *line : {"\nOnCalendar=Mon,Wed,Fri *-*-* 07:30:00\n", "\nPersistent=true\n",
                             "\nUnit=velumo-reminder.service\n", "\n[Install]\nWantedBy=timers.target\n"})
        EXPECT_NE(timer.find(line), std::string::npos) << line << "\n" << timer;
    // The timer refuses the same days and minutes as the calendar expression, with an empty text
    // rather than a unit lacking its time.
    EXPECT_EQ(remind_timer_unit(0, 7 * 60), "");
    EXPECT_EQ(remind_timer_unit(MON, 1440), "");
}

TEST(RemindUnits, ServiceRunsTheProgramAsOneQuotedWord) {
    struct {
        const char *program;
        const char *exec; // the ExecStart line, or null when refused
    } cases[] = {
        {"/usr/bin/velumo", "ExecStart=\"/usr/bin/velumo\" --remind\n"},
        {"/home/a b/velumo", "ExecStart=\"/home/a b/velumo\" --remind\n"},
        // Specifiers are expanded in the program's name, variables are not.
        {"/opt/100%/velumo", "ExecStart=\"/opt/100%%/velumo\" --remind\n"},
        {"/opt/$HOME/velumo", "ExecStart=\"/opt/$HOME/velumo\" --remind\n"},
        {"/opt/\xc3\xa9t\xc3\xa9/velumo", "ExecStart=\"/opt/\xc3\xa9t\xc3\xa9/velumo\" --remind\n"},
        // systemd takes no program whose name holds a quote or a backslash,
        // nor a line that is no UTF-8.
        {"/opt/a\"b/velumo", nullptr},
        {"/opt/a\\b/velumo", nullptr},
        {"/opt/it's/velumo", nullptr},
        {"/opt/\xe9t\xe9/velumo", nullptr},
        {"/opt/\xc0\xafx/velumo", nullptr},
        // A second line would be a second setting; a relative name is looked up.
        {"/opt/x\nExecStartPre=/bin/rm", nullptr},
        {"/opt/x\tvelumo", nullptr},
        {"velumo", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const auto &c : cases) {
        const std::string unit = remind_service_unit(c.program);
        // A null program is one of the cases, and a std::string must not be built from a null
        // pointer.
        const std::string label = c.program ? c.program : "(null)";
        if (!c.exec) {
            EXPECT_EQ(unit, "") << label;
            continue;
        }
        // The newline put in front makes ExecStart begin its own line, and the one ending each
        // expected text shows that nothing follows --remind.
        EXPECT_NE(unit.find(std::string("\n") + c.exec), std::string::npos) << label << "\n" << unit;
        EXPECT_NE(unit.find("\nType=oneshot\n"), std::string::npos) << label;
    }
}

TEST(RemindUnits, FolderFollowsTheConfigurationHome) {
    const char *saved_config = std::getenv("XDG_CONFIG_HOME");
    const char *saved_home = std::getenv("HOME");
    // The values are copied because setenv and unsetenv may invalidate what getenv returned. After
    // the loop the old pointers serve only to tell whether each variable was set.
    const std::string keep_config = saved_config ? saved_config : "", keep_home = saved_home ? saved_home : "";
    // A configuration home that is empty or relative counts as unset and gives way to .config
    // under HOME. When HOME is relative or missing as well, there is no folder and the result is
    // empty.
    struct {
        const char *config, *home, *want;
    } cases[] = {
        {"/c", "/h", "/c/systemd/user"},
        {"relative", "/h", "/h/.config/systemd/user"},
        {"", "/h", "/h/.config/systemd/user"},
        {nullptr, "/h", "/h/.config/systemd/user"},
        {nullptr, "h", ""},
        {nullptr, nullptr, ""},
    };
    for (const auto &c : cases) {
        c.config ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(remind_unit_dir(), c.want) << (c.config ? c.config : "-") << " " << (c.home ? c.home : "-");
    }
    // A variable that was absent at the start is removed again, not left behind as an empty one.
    saved_config ? setenv("XDG_CONFIG_HOME", keep_config.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    saved_home ? setenv("HOME", keep_home.c_str(), 1) : unsetenv("HOME");
}

TEST(RemindPractice, OnlyASessionFileOfThatDayCounts) {
    namespace fs = std::filesystem;
    // The process id keeps test programs running at the same time apart; clearing the folder first
    // drops whatever an earlier process with the same id left.
    const fs::path root = fs::temp_directory_path() / ("velumo-remind-" + std::to_string(getpid()));
    fs::remove_all(root);
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the day is examined.
    const auto put = [&](const std::string &rel, const std::string &text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    };
    put("2026/03/07/velu-071502", "45\n");
    put("2026/03/08/notes.txt", "x");                        // not a session
    put("2026/03/09/.velu-071502.tmp-abc123", "45\n");       // an interrupted write
    put("2026/03/10/velu-080000", "");                       // nothing in it
    fs::create_directories(root / "2026/03/11/velu-090000"); // a folder, not a file
    // The last two rows have no folder at all: a day without practice, and the right month and day
    // in another year.
    struct {
        int y, m, d, want;
    } cases[] = {{2026, 3, 7, 1},  {2026, 3, 8, 0}, {2026, 3, 9, 0}, {2026, 3, 10, 0},
                 {2026, 3, 11, 0}, {2026, 3, 6, 0}, {2025, 3, 7, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(remind_practised_on(root.c_str(), c.y, c.m, c.d), c.want) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(remind_practised_on(nullptr, 2026, 3, 7), 0);
    fs::remove_all(root);
}

namespace {

// systemd-analyze verify on one service file; its output, or null when the
// tool could not run at all.
bool verify_unit(const std::string &unit_path, std::string *out) {
    // The redirection brings error messages into the same pipe, because the caller judges the unit
    // by what the tool prints.
    const std::string cmd = "systemd-analyze verify '" + unit_path + "' 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return false;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) *out += buf;
    const int status = pclose(p);
    // The shell exits with 127 when it cannot find a command. Other exit codes count as a run,
    // including the one for a faulty unit, whose messages are then in the output.
    return WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

} // namespace

// The service unit for programs installed in awkward places, checked by
// systemd itself: each path it can run is written so that it names exactly
// that file; each it cannot is refused before anything is written.
TEST(RemindUnits, SystemdRunsTheProgramWhereverItIs) {
    if (std::system("systemd-analyze --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "systemd-analyze is not installed (Debian package systemd)";
    char tmpl[] = "/tmp/velumo-units-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    // mkdtemp writes the final name into tmpl, so the copy has to come after it.
    const std::string base = tmpl;
    struct {
        const char *folder;
        bool written;
    } cases[] = {
        {"plain", true},        {"with space", true},  {"100%", true},       {"$HOME", true},
        {"a$$b", true},         {"caf\xc3\xa9", true}, {"semi;colon", true}, {"quote\"d", false},
        {"back\\slash", false}, {"it's", false},       {"bad\xe9", false},
    };
    int checked = 0;
    for (const auto &c : cases) {
        const std::string dir = base + "/" + c.folder;
        const std::string program = dir + "/velumo";
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0) << c.folder;
        {
            // The inner block closes the stream, which flushes the script before its mode is
            // changed and systemd looks at it.
            std::ofstream f(program);
            f << "#!/bin/sh\n";
        }
        // systemd-analyze verify also complains about a program that is missing or not executable,
        // so each accepted folder needs a real one.
        chmod(program.c_str(), 0755);
        // The path check and the unit writer must agree: a path refused here also gets an empty
        // unit below.
        EXPECT_EQ(remind_program_path_ok(program.c_str()), c.written) << c.folder;
        const std::string unit = remind_service_unit(program.c_str());
        if (!c.written) {
            EXPECT_EQ(unit, "") << c.folder;
            continue;
        }
        ASSERT_NE(unit, "") << c.folder;
        // Each case overwrites this one file, whose name matches the service that the timer unit
        // starts.
        const std::string unit_path = base + "/velumo-reminder.service";
        {
            std::ofstream f(unit_path);
            f << unit;
        }
        std::string out;
        if (!verify_unit(unit_path, &out)) GTEST_SKIP() << "systemd-analyze verify cannot run here";
        // A failure that never mentions the unit comes from the surroundings, such as a container
        // without systemd's folders, and skips the test. Output that names the unit goes on to the
        // comparison and fails it.
        if (out.find("Failed to") != std::string::npos && out.find("velumo-reminder") == std::string::npos)
            GTEST_SKIP() << "systemd-analyze verify cannot run here: " << out;
        // A good unit makes the tool print nothing, so even a warning counts as a failure.
        EXPECT_EQ(out, "") << c.folder << ":\n" << unit;
        checked++;
    }
    EXPECT_GT(checked, 0);
    std::filesystem::remove_all(base);
}

// The program the timer starts: the installed one when it is there, else the
// running file, without the mark the kernel adds when it was replaced.
TEST(RemindUnits, TheProgramIsTheInstalledOneOrTheRunningFile) {
    char tmpl[] = "/tmp/velumo-exe-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string base = tmpl;
    const std::string installed = base + "/usr-bin-velumo", built = base + "/build/velumo";
    std::filesystem::create_directories(base + "/build");
    {
        std::ofstream f(built);
        f << "x";
    }
    chmod(built.c_str(), 0755);
    // These links play the part of /proc/self/exe, where Linux appends " (deleted)" once the
    // running file has been unlinked. The second one points to a name that does not exist, so the
    // answer has to come from the link's text, not from following it.
    const std::string link_plain = base + "/exe", link_deleted = base + "/exe-deleted";
    ASSERT_EQ(symlink(built.c_str(), link_plain.c_str()), 0);
    ASSERT_EQ(symlink((built + " (deleted)").c_str(), link_deleted.c_str()), 0);

    // At this point the installed file does not exist, so both links must lead to the built
    // program, the second with its mark cut off.
    EXPECT_EQ(remind_program_path_from(installed.c_str(), link_plain.c_str()), built) << "not installed";
    EXPECT_EQ(remind_program_path_from(installed.c_str(), link_deleted.c_str()), built) << "replaced while running";
    {
        std::ofstream f(installed);
        f << "x";
    }
    // A newly created file has no execute permission, and being present is not enough: the running
    // program is still chosen.
    EXPECT_EQ(remind_program_path_from(installed.c_str(), link_plain.c_str()), built) << "installed but not runnable";
    chmod(installed.c_str(), 0755);
    // Once it can be executed, the installed program wins, whatever the link says.
    EXPECT_EQ(remind_program_path_from(installed.c_str(), link_deleted.c_str()), installed);
    // With no installed path and no readable link, the result is empty instead of a guess.
    EXPECT_EQ(remind_program_path_from(nullptr, (base + "/none").c_str()), "");
    std::filesystem::remove_all(base);
}

} // namespace
