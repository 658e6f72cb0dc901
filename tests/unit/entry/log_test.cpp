// The program's log and start-up report: line format in the file, which lines
// the report keeps and where it stops, the failure text with its hint, the
// scale bookkeeping of the layout metrics, and the global record pointer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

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

// A scratch folder for the log's own place, removed at the end.
class LogFolder : public ::testing::Test {
  protected:
    std::string root, path;
    void SetUp() override {
        char tmpl[] = "/tmp/velumo-logrun-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        path = root + "/velu.log";
        log_reset_startup_report();
        plat::set_trace_log_level(plat::LOG_INFO);
    }
    void TearDown() override {
        log_close();
        log_reset_startup_report();
        std::filesystem::remove_all(root);
    }
    static std::string slurp(const std::string &p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    static long long size_of(const std::string &p) {
        struct stat st;
        return lstat(p.c_str(), &st) == 0 ? (long long)st.st_size : -1;
    }
};

// Lines of a known width: "[INFO] line NNNNN " and padding, 100 bytes each.
void write_lines(int first, int count) {
    for (int i = first; i < first + count; i++) plat::trace_log(plat::LOG_INFO, "line %05d %081d", i, 0);
}

TEST_F(LogFolder, ALongRunMovesTheLogAsideWhileRunningAndLosesNoRecentLine) {
    struct Case {
        const char *what;
        bool folder_at_old; // something that cannot be replaced sits at velu.log.1
    } cases[] = {{"plain", false}, {"a folder at velu.log.1", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(path);
        std::filesystem::remove_all(path + ".1");
        if (c.folder_at_old) {
            ASSERT_EQ(mkdir((path + ".1").c_str(), 0700), 0);
        }
        const long long limit = 4096;
        ASSERT_TRUE(log_open_rotated(path.c_str(), limit));
        write_lines(0, 200); // 20000 bytes: several times the limit
        plat::trace_log(plat::LOG_INFO, "last");
        log_close();
        EXPECT_LE(size_of(path), limit + 200);
        EXPECT_NE(slurp(path).find("[INFO] last\n"), std::string::npos);
        if (c.folder_at_old) {
            struct stat st;
            ASSERT_EQ(stat((path + ".1").c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode)) << "the folder is left as it was";
        } else {
            // Nothing is lost between the two generations since the last move.
            std::string both = slurp(path + ".1") + slurp(path);
            EXPECT_LE(size_of(path + ".1"), limit + 200);
            EXPECT_NE(both.find("line 00199"), std::string::npos);
            size_t from = both.find("[INFO] line ");
            ASSERT_NE(from, std::string::npos);
            int first = std::atoi(both.c_str() + from + 12);
            for (int i = first; i < 200; i++) {
                char want[32];
                std::snprintf(want, sizeof want, "[INFO] line %05d ", i);
                EXPECT_NE(both.find(want), std::string::npos) << want;
            }
        }
    }
}

TEST_F(LogFolder, LinksAndSpecialFilesAtTheLogsNameAreNeverOpened) {
    // A link to a file elsewhere: neither followed nor written through.
    const std::string target = root + "/elsewhere";
    { std::ofstream(target) << "keep\n"; }
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    EXPECT_FALSE(log_open_rotated(path.c_str()));
    plat::trace_log(plat::LOG_WARNING, "not here");
    log_close();
    EXPECT_EQ(slurp(target), "keep\n");
    unlink(path.c_str());

    // A pipe nobody reads: opening it must come back at once, not wait for a
    // reader. The open runs on a thread; if it is still waiting when the
    // deadline passes, the test opens the pipe for reading to let it go.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::atomic<int> result{-1};
    std::thread opener([&] { result = log_open_rotated(path.c_str()) ? 1 : 0; });
    for (int i = 0; i < 500 && result.load() < 0; i++) usleep(10000);
    const bool came_back = result.load() >= 0;
    int release = came_back ? -1 : open(path.c_str(), O_RDONLY | O_NONBLOCK);
    opener.join();
    if (release >= 0) close(release);
    EXPECT_TRUE(came_back) << "opening the log waited on a pipe";
    EXPECT_EQ(result.load(), 0);
    log_close();
}

// Two copies of the program at once: the second one starting finds the log
// above the limit while the first one writes it. It must neither move the
// first one's file aside nor stop the first one's lines reaching velu.log.
TEST_F(LogFolder, ASecondCopyNeverMovesTheLogTheFirstIsWriting) {
    int to_child[2], to_parent[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(to_parent), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The first copy: a large limit, so it never moves the file itself.
        char c = 0;
        bool ok = log_open_rotated(path.c_str());
        write_lines(0, 20);
        plat::trace_log(plat::LOG_INFO, "first copy before");
        ok = ok && write(to_parent[1], "r", 1) == 1;
        ok = ok && ::read(to_child[0], &c, 1) == 1;
        plat::trace_log(plat::LOG_INFO, "first copy after");
        log_close();
        _exit(ok ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(::read(to_parent[0], &c, 1), 1);
    // The second copy: to it the log is far too large.
    ASSERT_TRUE(log_open_rotated(path.c_str(), 100));
    plat::trace_log(plat::LOG_INFO, "second copy");
    ASSERT_EQ(write(to_child[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) close(fd);
    const std::string log = slurp(path);
    for (const char *line : {"first copy before", "first copy after", "second copy"})
        EXPECT_NE(log.find(std::string("[INFO] ") + line + "\n"), std::string::npos) << line;
    EXPECT_LT(size_of(path + ".1"), 0) << "nothing was moved aside";

    // Once the first copy has gone, the second one keeps the log small again.
    plat::trace_log(plat::LOG_INFO, "alone");
    log_close();
    EXPECT_EQ(slurp(path), "[INFO] alone\n");
    EXPECT_NE(slurp(path + ".1").find("first copy after"), std::string::npos);
}

TEST(TextContains, CaseSensitiveAndNeverForAnEmptyPart) {
    EXPECT_TRUE(text_contains("an OpenGL error", "OpenGL"));
    EXPECT_FALSE(text_contains("an opengl error", "OpenGL"));
    EXPECT_FALSE(text_contains("anything", ""));
    EXPECT_FALSE(text_contains(nullptr, "x"));
    EXPECT_FALSE(text_contains("x", nullptr));
}

TEST(Metrics, ScaleFollowsTheSmallerRatioAndNeverDropsBelowOne) {
    metrics_reset();
    EXPECT_EQ(g_layout_metrics.width, 320);
    EXPECT_FLOAT_EQ(g_layout_metrics.ui_scale, 1.0f);
    struct Case {
        int w, h;
        float raw, ui;
    } cases[] = {{640, 1120, 2.0f, 2.0f},
                 {1000, 300, 300.0f / 560.0f, 1.0f},
                 {400, 700, 1.25f, 1.25f},
                 {320, 560, 1.0f, 1.0f},
                 // A tall narrow window is laid out by its width, a wide one by its height.
                 {333, 777, 333.0f / 320.0f, 333.0f / 320.0f},
                 {320, 1120, 1.0f, 1.0f},
                 {1000, 1200, 1200.0f / 560.0f, 1200.0f / 560.0f},
                 {1200, 560, 1.0f, 1.0f},
                 {320, 560, 1.0f, 1.0f}};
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
