// The program's log and start-up report: line format in the file, which lines
// the report keeps and where it stops, the failure text with its hint, the
// scale bookkeeping of the layout metrics, and the global record pointer.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/log.h"
#include "app/main_loop.h"
#include "core/metrics.h"
#include "plat.h"

namespace {

class LogTest : public ::testing::Test {
  protected:
    std::string dir, file;
    void SetUp() override {
        char tmpl[] = "/tmp/velumo-log-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        file = dir + "/velu.log";
        log_reset_startup_report();
        plat::set_trace_log_level(plat::LOG_ALL);
        ASSERT_TRUE(log_open(file.c_str()));
    }
    void TearDown() override {
        log_close();
        plat::set_trace_log_level(plat::LOG_INFO);
        log_reset_startup_report();
        std::remove(file.c_str());
        rmdir(dir.c_str());
    }
    std::string contents() const {
        std::ifstream f(file, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
};

TEST_F(LogTest, EveryLevelIsWrittenAsBracketedNameAndMessage) {
    plat::trace_log(plat::LOG_TRACE, "t");
    plat::trace_log(plat::LOG_DEBUG, "d %d", 1);
    plat::trace_log(plat::LOG_INFO, "VELU: Windows startup");
    plat::trace_log(plat::LOG_WARNING, "w");
    plat::trace_log(plat::LOG_ERROR, "e");
    plat::trace_log(plat::LOG_FATAL, "f");
    plat::trace_log(9, "odd level");
    EXPECT_EQ(contents(), "[TRACE] t\n[DEBUG] d 1\n[INFO] VELU: Windows startup\n[WARNING] w\n[ERROR] e\n[FATAL] f\n"
                          "[INFO] odd level\n");
    // Only warnings and worse go into the report.
    EXPECT_STREQ(log_startup_report(), "[WARNING] w\n[ERROR] e\n[FATAL] f\n[INFO] odd level\n");
}

TEST_F(LogTest, EmptyWarningWritesALineButAddsNothingToTheReport) {
    plat::trace_log(plat::LOG_WARNING, "%s", "");
    EXPECT_EQ(contents(), "[WARNING] \n");
    EXPECT_STREQ(log_startup_report(), "");
}

TEST_F(LogTest, ReportKeepsTheFirst2047CharactersAndStopsThere) {
    std::string expected;
    for (int i = 0; i < 100; i++) {
        char line[64];
        std::snprintf(line, sizeof line, "[WARNING] OpenGL line %03d padding\n", i);
        expected += line;
        plat::trace_log(plat::LOG_WARNING, "OpenGL line %03d padding", i);
    }
    ASSERT_GT(expected.size(), 2048u);
    EXPECT_EQ(std::string(log_startup_report()), expected.substr(0, 2047));
    plat::trace_log(plat::LOG_ERROR, "late");
    EXPECT_EQ(std::strlen(log_startup_report()), 2047u);
    char text[3072];
    startup_failure_text(text, sizeof text);
    EXPECT_NE(std::strstr(text, "graphics driver or virtual GPU problem"), nullptr);
}

TEST_F(LogTest, MessagesLongerThanTheBufferAreCut) {
    std::string big(2000, 'x');
    plat::trace_log(plat::LOG_INFO, "%s", big.c_str());
    EXPECT_EQ(contents(), "[INFO] " + big.substr(0, 1023) + "\n");
}

TEST_F(LogTest, FailureTextWithoutAndWithAHint) {
    char text[3072];
    startup_failure_text(text, sizeof text);
    // The text names the log's real place, wherever that is.
    EXPECT_EQ(std::string(text), "Velumo could not create a window.\n\nNo detailed startup error was reported.\n"
                                 "A full log was written to " +
                                     file + ".");
    plat::trace_log(plat::LOG_WARNING, "PLAT: No display found");
    startup_failure_text(text, sizeof text);
    EXPECT_EQ(std::string(text), "Velumo could not create a window.\n\n[WARNING] PLAT: No display found\n\n"
                                 "A full log was written to " +
                                     file + ".");
    for (const char *word : {"OpenGL", "WGL", "GLFW"}) {
        log_reset_startup_report();
        plat::trace_log(plat::LOG_ERROR, "no %s context", word);
        startup_failure_text(text, sizeof text);
        EXPECT_NE(std::strstr(text, "\nThis is usually a graphics driver"), nullptr) << word;
    }
}

TEST_F(LogTest, FailureTextSaysSoWhenNoLogCouldBeWritten) {
    log_close();
    std::string nowhere = dir + "/missing/velu.log";
    EXPECT_FALSE(log_open(nowhere.c_str()));
    char text[3072];
    startup_failure_text(text, sizeof text);
    EXPECT_NE(std::string(text).find("No log could be written to " + nowhere + "."), std::string::npos) << text;
    EXPECT_EQ(std::string(text).find("A full log was written"), std::string::npos);
}

// Sets or clears an environment variable for one test and puts it back.
class ScopedEnv {
  public:
    ScopedEnv(const char *name, const char *value) : name_(name) {
        const char *old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char *name_;
    bool had_ = false;
    std::string old_;
};

TEST(LogPlace, StateFolderWhenAbsoluteElseHomeFolder) {
    // "~" is the home folder the password database gives this user.
    const passwd *entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    const std::string user_home = entry->pw_dir;
    struct Case {
        const char *state, *home, *expected;
    } cases[] = {
        {"/tmp/st", "/home/u", "/tmp/st/Velu/velu.log"},
        {"relative/st", "/home/u", "/home/u/.local/state/Velu/velu.log"},
        {"", "/home/u", "/home/u/.local/state/Velu/velu.log"},
        {nullptr, "/home/u", "/home/u/.local/state/Velu/velu.log"},
        {"/tmp/st", nullptr, "/tmp/st/Velu/velu.log"},
        // Never the working directory while the user has a home at all.
        {nullptr, nullptr, "~/.local/state/Velu/velu.log"},
        {nullptr, "", "~/.local/state/Velu/velu.log"},
        {nullptr, "relative/home", "~/.local/state/Velu/velu.log"},
    };
    for (const Case &c : cases) {
        ScopedEnv state("XDG_STATE_HOME", c.state);
        ScopedEnv home("HOME", c.home);
        char path[512];
        log_default_path(path, sizeof path);
        std::string expected = c.expected[0] == '~' ? user_home + (c.expected + 1) : c.expected;
        EXPECT_EQ(path, expected) << (c.state ? c.state : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

TEST(LogPlace, MissingFoldersAreMadeAndALargeLogIsMovedAside) {
    char tmpl[] = "/tmp/velumo-logplace-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string root = tmpl;
    const std::string path = root + "/a/b/Velu/velu.log";
    auto write = [](const std::string &p, size_t bytes, char fill) {
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f << std::string(bytes, fill);
    };
    auto read = [](const std::string &p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    };
    auto exists = [](const std::string &p) { return access(p.c_str(), F_OK) == 0; };
    log_reset_startup_report();

    // A fresh place: the folders are made and the first line lands there.
    ASSERT_TRUE(log_open_rotated(path.c_str()));
    EXPECT_EQ(std::string(log_path()), path);
    plat::trace_log(plat::LOG_WARNING, "first");
    log_close();
    EXPECT_EQ(read(path), "[WARNING] first\n");
    EXPECT_FALSE(exists(path + ".1"));

    // Exactly at the limit the log is kept and appended to; one byte above,
    // it is moved to velu.log.1 (replacing an older one) and a new log starts.
    struct Case {
        size_t size;
        bool moved;
    } cases[] = {{(size_t)kLogRotateBytes, false}, {(size_t)kLogRotateBytes + 1, true}};
    for (const Case &c : cases) {
        write(path, c.size, 'x');
        write(path + ".1", 3, 'o');
        ASSERT_TRUE(log_open_rotated(path.c_str()));
        plat::trace_log(plat::LOG_WARNING, "next");
        log_close();
        if (c.moved) {
            EXPECT_EQ(read(path), "[WARNING] next\n");
            EXPECT_EQ(read(path + ".1"), std::string(c.size, 'x'));
        } else {
            EXPECT_EQ(read(path), std::string(c.size, 'x') + "[WARNING] next\n");
            EXPECT_EQ(read(path + ".1"), "ooo");
        }
    }
    log_reset_startup_report();
    EXPECT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0);
}

TEST(TextContains, CaseSensitiveAndNeverForAnEmptyPart) {
    EXPECT_TRUE(text_contains("an OpenGL error", "OpenGL"));
    EXPECT_FALSE(text_contains("an opengl error", "OpenGL"));
    EXPECT_FALSE(text_contains("anything", ""));
    EXPECT_FALSE(text_contains(nullptr, "x"));
    EXPECT_FALSE(text_contains("x", nullptr));
}

TEST(Metrics, ScaleFollowsTheHeightAndNeverDropsBelowOne) {
    metrics_reset();
    EXPECT_EQ(g_layout_metrics.width, 320);
    EXPECT_FLOAT_EQ(g_layout_metrics.ui_scale, 1.0f);
    struct Case {
        int w, h;
        float raw, ui;
    } cases[] = {
        {640, 1120, 2.0f, 2.0f}, {1000, 300, 300.0f / 560.0f, 1.0f}, {400, 700, 1.25f, 1.25f}, {320, 560, 1.0f, 1.0f}};
    for (const Case &c : cases) {
        metrics_update(c.w, c.h);
        EXPECT_EQ(g_layout_metrics.width, c.w);
        EXPECT_EQ(g_layout_metrics.height, c.h);
        EXPECT_FLOAT_EQ(g_layout_metrics.raw_scale, c.raw) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(g_layout_metrics.ui_scale, c.ui) << c.w << "x" << c.h;
    }
    // An unchanged size keeps what was computed when it last changed.
    g_layout_metrics.ui_scale = 7.0f;
    metrics_update(320, 560);
    EXPECT_FLOAT_EQ(g_layout_metrics.ui_scale, 7.0f);
    metrics_reset();
    EXPECT_FLOAT_EQ(g_layout_metrics.ui_scale, 1.0f);
    EXPECT_EQ(g_layout_metrics.base_height, 560);
}

TEST_F(LogTest, GlobalPointerWarnsWhileUnsetAndLogsWhenSet) {
    EXPECT_EQ(get_global_velu_app(), nullptr);
    static AppState record;
    set_global_velu_app(&record);
    EXPECT_EQ(get_global_velu_app(), &record);
    std::string log = contents();
    EXPECT_NE(log.find("[WARNING] WARNING: get_global_velu_app called with NULL pointer\n"), std::string::npos);
    EXPECT_NE(log.find("[INFO] VELU: Global app pointer set to 0x"), std::string::npos);
}

} // namespace
