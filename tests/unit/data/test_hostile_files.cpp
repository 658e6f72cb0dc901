// The store in a hostile data folder: links planted where it writes, paths
// too long to hold, relative base variables, leftovers of interrupted writes,
// values too long for a session file, and files that are not files at all
// (pipes, devices, directories, huge or unreadable ones) where sessions or
// the settings are read.

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <zip.h>

#include "data_fixture.h"
#include "history/history.h"
#include "settings/settings_file.h"

using namespace data_test;

namespace {

time_t g_now;
time_t fixed_clock() { return g_now; }

// Moves a file's times back by the given seconds.
void age(const std::string &path, int seconds) {
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

bool is_link(const std::string &p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

TEST_F(DataTest, LinksPlantedAtTemporaryOrSessionNamesNeverRedirectAWrite) {
    std::string outside = base + "/outside";
    ASSERT_TRUE(write_text(outside, "precious\n"));
    std::string path = put("2025/01/02/velu-080000", "10\n20\n");
    std::string dir = root + "/2025/01/02";
    // Links at every name an earlier version used for its temporary files.
    ASSERT_EQ(symlink(outside.c_str(), (dir + "/.velu-080000.tmp").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (path + ".tmp").c_str()), 0);
    int holds[2] = {33, 44};
    ASSERT_EQ(data_replace_session(path.c_str(), holds, 2), 1);
    EXPECT_EQ(read_text(path), "33\n44\n");
    EXPECT_FALSE(is_link(path));
    EXPECT_EQ(read_text(outside), "precious\n");

    // A session file that is itself a link is replaced, not written through.
    std::string linked = root + "/2025/01/02/velu-090000";
    ASSERT_EQ(symlink(outside.c_str(), linked.c_str()), 0);
    ASSERT_EQ(data_replace_session(linked.c_str(), holds, 1), 1);
    EXPECT_FALSE(is_link(linked));
    EXPECT_EQ(read_text(linked), "33\n");
    EXPECT_EQ(read_text(outside), "precious\n");
}

TEST_F(DataTest, APathThatWouldBeCutIsAFailureNeverAnotherFile) {
    // A base so long that the root fits but a dated session path does not.
    std::string long_base = base;
    while (long_base.size() < 486) long_base += "/" + std::string(std::min<size_t>(60, 486 - long_base.size()), 'd');
    ASSERT_EQ(ensure_dir(long_base.c_str()), 1);
    setenv("XDG_DATA_HOME", long_base.c_str(), 1);
    data_reset_root_for_test();
    std::string long_root = data_root_dir();
    ASSERT_EQ(long_root, long_base + "/Velu");

    g_now = 1740000000;
    data_set_clock_for_test(fixed_clock);
    int holds[1] = {45};
    char out[512] = "unchanged";
    EXPECT_EQ(data_save_session(holds, 1, out, sizeof out), 0);
    g_now += 1;
    EXPECT_EQ(data_save_session(holds, 1, out, sizeof out), 0);
    EXPECT_STREQ(out, "unchanged");
    EXPECT_TRUE(logged("[ERROR] DATA: failed to save session: path too long under " + long_root));
    EXPECT_EQ(data_count_sessions(), 0);

    // Directories and rewrites of names that do not fit are refused too.
    std::string too_long = long_root + "/" + std::string(40, 'x');
    EXPECT_EQ(ensure_dir(too_long.c_str()), 0);
    EXPECT_EQ(data_replace_session((too_long + "/velu-080000").c_str(), holds, 1), 0);
}

TEST_F(DataTest, OnlyAbsoluteBaseVariablesChooseTheRoot) {
    struct Case {
        const char *local, *app;
        std::string expected; // relative to base, or "HOME" for the home fallback
    } cases[] = {
        {"relative\\AppData\\Local", nullptr, "xdg"},
        {nullptr, "AppData/Roaming", "xdg"},
        {"rel", "also-rel", "xdg"},
        {"ABS", nullptr, "abs"},
        {"rel", "ABS", "abs"},
    };
    for (const Case &c : cases) {
        std::string abs = base + "/abs";
        auto value = [&](const char *v) { return std::string(v) == "ABS" ? abs : std::string(v); };
        if (c.local)
            setenv("LOCALAPPDATA", value(c.local).c_str(), 1);
        else
            unsetenv("LOCALAPPDATA");
        if (c.app)
            setenv("APPDATA", value(c.app).c_str(), 1);
        else
            unsetenv("APPDATA");
        data_reset_root_for_test();
        std::string expected = c.expected == "abs" ? abs + "/Velu" : base + "/Velu";
        EXPECT_EQ(std::string(data_root_dir()), expected) << (c.local ? c.local : "-") << " " << (c.app ? c.app : "-");
    }
    unsetenv("LOCALAPPDATA");
    unsetenv("APPDATA");
}

TEST_F(DataTest, LeftoversOfInterruptedWritesGoAtStartUpAndNothingElse) {
    put("2025/01/02/velu-080000", "10\n");
    std::map<std::string, std::string> keep = {
        {"2025/01/02/velu-080000", "10\n"},       {"settings.ini", "speed 6\n"},
        {"2025/01/02/.velu-080000.tmpx", "x"}, // not quite the pattern
        {"2025/01/02/notes.tmp-abcdef", "x"},  // no leading dot
        {"backup/.settings.ini.tmp-abcdef", "x"},
    };
    std::vector<std::string> leftovers = {
        ".settings.ini.tmp-a1B2c3",           "settings.ini.tmp-Q9w8E7",
        "2025/01/02/.velu-080000.tmp-zzzzzz", "2025/01/02/.velu-080000.tmp",
        "2025/01/02/.velu-093000.tmp-000000",
    };
    for (const auto &[rel, text] : keep) put(rel, text);
    for (const std::string &rel : leftovers) age(put(rel, "partial"), 120);
    // A directory of the pattern is not a file of ours.
    ASSERT_EQ(mkdir((root + "/2025/01/02/.velu-1.tmp-dirdir").c_str(), 0700), 0);

    data_reset_root_for_test();
    data_root_dir();
    EXPECT_TRUE(logged("[INFO] DATA: removed 5 temporary files of interrupted writes"));
    EXPECT_EQ(tree_files(root), keep);
    EXPECT_TRUE(exists(root + "/2025/01/02/.velu-1.tmp-dirdir"));
}

TEST_F(DataTest, TheCleanUpLeavesTemporaryFilesAnotherCopyMayStillBeWriting) {
    // An old leftover goes; a fresh one and an old one whose writer still
    // holds its lock stay (a second copy of the program saving right now).
    std::string dead = put("2025/01/02/.velu-080000.tmp-dead00", "partial");
    std::string fresh = put("2025/01/02/.velu-080001.tmp-fresh0", "partial");
    std::string locked = put("2025/01/02/.velu-080002.tmp-locked", "partial");
    age(dead, 120);
    age(locked, 3600);
    int writer = open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(flock(writer, LOCK_EX), 0);

    EXPECT_EQ(data_remove_stale_temp_files(), 1);
    EXPECT_FALSE(exists(dead));
    EXPECT_TRUE(exists(fresh));
    EXPECT_TRUE(exists(locked));
    close(writer);
    EXPECT_EQ(data_remove_stale_temp_files(), 1);
    EXPECT_FALSE(exists(locked));
}

TEST_F(DataTest, SavesOfOtherCopiesSurviveAStartingCopysCleanUp) {
    // Writers save over and over while copies keep starting and cleaning up.
    put("2025/01/02/velu-080000", "10\n");
    const std::string day = root + "/2025/01/02/";
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0}, saves{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&, w] {
            std::string path = day + "velu-09000" + std::to_string(w);
            while (!stop.load() || saves.load() < 400) {
                if (plat::save_file_atomic(path.c_str(), "42\n", 3, plat::SAVE_REPLACE, nullptr, 0) != plat::SAVE_OK)
                    failures++;
                saves++;
            }
        });
    plat::set_trace_log_callback(nullptr); // the log capture is not for threads
    for (int i = 0; i < 200; ++i) data_remove_stale_temp_files();
    stop = true;
    for (std::thread &t : writers) t.join();
    EXPECT_EQ(failures.load(), 0) << "of " << saves.load() << " saves";
    for (int w = 0; w < 4; ++w) EXPECT_EQ(read_text(day + "velu-09000" + std::to_string(w)), "42\n");
}

TEST_F(DataTest, ValuesTooLongForTheFileNeverMoveOrDropARound) {
    // Nine rounds fill 87 bytes; round 10 does not fit, round 11 would.
    const std::string text = "12345678\n12345678\n12345678\n12345678\n12345678\n12345678\n"
                             "1234567890\n1234567890\n1234567890\n2000000000\n5\n6\n";
    std::string path = put("2025/01/02/velu-080000", text);
    HistoryEntry e{};
    history_read_session(path.c_str(), &e);
    ASSERT_EQ(e.hold_count, 12);
    e.holds[0] = 7; // a round edit of round 1
    EXPECT_EQ(data_replace_session(path.c_str(), e.holds, e.hold_count), 0);
    EXPECT_TRUE(logged("[ERROR] DATA: failed to replace session " + path));
    EXPECT_EQ(read_text(path), text);

    // A save stops at the first value that does not fit: what is written is
    // the rounds in order, never a later round in an earlier one's place.
    g_now = 1740000000;
    data_set_clock_for_test(fixed_clock);
    int holds[12] = {12345678,   12345678,   12345678,   12345678,   12345678, 12345678,
                     1234567890, 1234567890, 1234567890, 2000000000, 5,        6};
    char out[512];
    ASSERT_EQ(data_save_session(holds, 12, out, sizeof out), 1);
    EXPECT_EQ(read_text(out), text.substr(0, 87));
}

// ---- Special files where a session or the settings are read ----

namespace {

struct Kind {
    const char *what;
    std::function<void(const std::string &path, const std::string &base)> make;
    plat::ReadResult read; // what the capped reader reports
    int holds;             // rounds the history reads from it
    int ini_status;        // how the settings reader finds it
    bool import_readable;  // data_file_readable
};

void make_huge(const std::string &p, const std::string &) {
    // 300 MB, sparse: a session's first line, then zeros.
    int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "45\n", 3), 3);
    ASSERT_EQ(ftruncate(fd, 300LL * 1024 * 1024), 0);
    close(fd);
}

const Kind KINDS[] = {
    {"regular file", [](const std::string &p, const std::string &) { write_text(p, "45\n60\n"); }, plat::READ_OK, 2,
     INI_READ, true},
    {"pipe", [](const std::string &p, const std::string &) { mkfifo(p.c_str(), 0644); }, plat::READ_NOT_REGULAR, 0,
     INI_UNREADABLE, false},
    {"link to a file",
     [](const std::string &p, const std::string &b) {
         write_text(b + "/target", "45\n60\n");
         EXPECT_EQ(symlink((b + "/target").c_str(), p.c_str()), 0);
     },
     plat::READ_OK, 2, INI_READ, true},
    {"link to /dev/zero",
     [](const std::string &p, const std::string &) { EXPECT_EQ(symlink("/dev/zero", p.c_str()), 0); },
     plat::READ_NOT_REGULAR, 0, INI_UNREADABLE, false},
    {"directory", [](const std::string &p, const std::string &) { mkdir(p.c_str(), 0755); }, plat::READ_NOT_REGULAR, 0,
     INI_UNREADABLE, false},
    {"huge file", make_huge, plat::READ_TOO_LARGE, 1, INI_READ, true},
    {"unreadable file",
     [](const std::string &p, const std::string &) {
         write_text(p, "45\n");
         chmod(p.c_str(), 0);
     },
     plat::READ_UNREADABLE, 0, INI_UNREADABLE, false},
    {"nothing", [](const std::string &, const std::string &) {}, plat::READ_MISSING, 0, INI_MISSING, false},
};

// The checks run in a child that cannot read what its owner forbids (root
// reads anything) and that a hang ends after a few seconds.
void in_restricted_child(const std::function<void()> &checks) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        alarm(10);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        checks();
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_FALSE(WIFSIGNALED(status)) << "the readers hung or crashed (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace

TEST_F(DataTest, SpecialFilesNeitherHangNorFloodTheReaders) {
    // Others may pass through the scratch tree (the restricted child).
    std::string dir = root + "/2025/01/02";
    ASSERT_EQ(ensure_dir(dir.c_str()), 1);
    for (const std::string &d : {base, root, root + "/2025", root + "/2025/01", dir}) chmod(d.c_str(), 0755);
    int n = 0;
    for (const Kind &k : KINDS) {
        SCOPED_TRACE(k.what);
        std::string path = dir + "/velu-0800" + (n < 10 ? "0" : "") + std::to_string(n);
        n++;
        k.make(path, base);
        in_restricted_child([&] {
            char buf[64];
            size_t len = 0;
            EXPECT_EQ(plat::read_file_capped(path.c_str(), buf, sizeof buf, &len), k.read) << k.what;
            EXPECT_LT(len, sizeof buf);
            HistoryEntry e{};
            history_read_session(path.c_str(), &e);
            EXPECT_EQ(e.hold_count, k.holds) << k.what;
            IniFile ini = ini_load(path.c_str());
            EXPECT_EQ(ini.status, k.ini_status) << k.what;
            ini_unload(&ini);
            EXPECT_EQ(data_file_readable(path.c_str()) == 1, k.import_readable) << k.what;
        });
    }
    // The export walks all of them at once: it finishes, holds the readable
    // sessions (the huge one cut to its whole lines) and nothing of the rest.
    std::string drop = base + "/drop";
    ASSERT_EQ(mkdir(drop.c_str(), 0777), 0);
    chmod(drop.c_str(), 0777);
    std::string zip = drop + "/out.zip";
    in_restricted_child([&] { EXPECT_EQ(data_export_archive(zip.c_str()), 1); });
    std::map<std::string, std::string> entries;
    int err = 0;
    zip_t *za = zip_open(zip.c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(za, nullptr);
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        std::string content(static_cast<size_t>(st.size), '\0');
        zip_file_t *f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        zip_fread(f, content.data(), st.size);
        zip_fclose(f);
        if (std::strcmp(st.name, "runel-data/metadata.txt") != 0) entries[st.name] = content;
    }
    zip_discard(za);
    const std::string prefix = "runel-data/sessions/2025/01/02/";
    EXPECT_EQ(entries, (std::map<std::string, std::string>{{prefix + "velu-080000", "45\n60\n"},
                                                           {prefix + "velu-080002", "45\n60\n"},
                                                           {prefix + "velu-080005", "45\n"}}));
}
