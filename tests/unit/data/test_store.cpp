// The session store on real temporary trees: where the root lies, how sessions
// are named, written, rewritten, renamed and deleted, and what the walks see.

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "data_fixture.h"
#include "passwd_stub.h"

using namespace data_test;

namespace {

// The moment fake_clock reports. The clock function takes no argument, so a test hands it the time
// through this global and has to set it before it saves.
time_t g_fake_now;
time_t fake_clock() { return g_fake_now; }

// struct tm counts years from 1900 and months from 0, so utc(2025, 3, 7, 7, 15, 2) stores 125 and
// 2. timegm reads the fields as UTC whatever the time zone. The tests expect the same hour in the
// file name (velu-071502), and since names follow local time this holds while local time equals
// UTC.
time_t utc(int y, int mo, int d, int h, int mi, int s) {
    struct tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return timegm(&tm);
}

// Saves holds at the given UTC moment; returns the path written ("" on failure).
std::string save_at(time_t when, std::vector<int> holds) {
    // The fake clock stays installed after the return, so a test that has called save_at once can
    // change g_fake_now alone and call data_save_session itself.
    g_fake_now = when;
    data_set_clock_for_test(fake_clock);
    char path[512] = "";
    if (!data_save_session(holds.data(), static_cast<int>(holds.size()), path, sizeof path)) return "";
    return path;
}

} // namespace

// ---- Root ----

struct RootCase {
    // Values for LOCALAPPDATA, APPDATA, XDG_DATA_HOME and HOME, in the order the store asks them.
    // Null unsets the variable, "" sets it to empty, and other text becomes a folder below the
    // temporary base.
    const char *local, *app, *xdg, *home;
    const char *expected_suffix;         // below the temporary base, or the whole root when no base
    const char *passwd_home = "P/wrong"; // the user's entry in the password database; null: none
};

// Rows drop the sources one after the other, so the expected path shows which one is next in line.
// A variable set to "" counts as unset: the third row falls through to APPDATA, the sixth to HOME.
TEST_F(DataTest, RootFollowsEnvironmentInOrderAndIsCached) {
    const RootCase cases[] = {
        {"L", "A", "X", "H", "L/Velu"},
        {nullptr, "A", "X", "H", "A/Velu"},
        {"", "A", "X", "H", "A/Velu"},
        {nullptr, nullptr, "X", "H", "X/Velu"},
        {nullptr, nullptr, nullptr, "H", "H/.local/share/Velu"},
        {nullptr, nullptr, "", "H", "H/.local/share/Velu"},
        // Without HOME the password database names the home folder.
        {nullptr, nullptr, nullptr, nullptr, "P/.local/share/Velu", "P"},
        {nullptr, nullptr, "", nullptr, "P/.local/share/Velu", "P"},
        {nullptr, nullptr, "X", nullptr, "X/Velu", "P"},
    };
    // Copied into a string at once, because the setenv and unsetenv calls in the loop can
    // invalidate the pointer getenv returned.
    const char *saved_home = getenv("HOME");
    std::string home_copy = saved_home ? saved_home : "";
    for (const RootCase &c : cases) {
        auto set = [&](const char *name, const char *v) {
            if (!v)
                unsetenv(name);
            else if (!v[0])
                setenv(name, "", 1);
            else
                setenv(name, (base + "/" + v).c_str(), 1);
        };
        set("LOCALAPPDATA", c.local);
        set("APPDATA", c.app);
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        // Rows that set HOME leave the default P/wrong here, a path no row expects, so looking in
        // the password database too early would show in the result.
        passwd_stub_home(c.passwd_home ? (base + "/" + c.passwd_home).c_str() : nullptr);
        // The root is kept after the first call. Without this reset every row after the first
        // would get the first row's path.
        data_reset_root_for_test();
        std::string expected = base + "/" + c.expected_suffix;
        EXPECT_EQ(std::string(data_root_dir()), expected);
        // The test itself makes no such folder, so asking for the root is what creates it.
        EXPECT_TRUE(exists(expected)) << expected;
        EXPECT_TRUE(logged("[INFO] DATA: root directory: " + expected));
        // A change of the environment during the run has no effect.
        setenv("LOCALAPPDATA", "/elsewhere", 1);
        // LOCALAPPDATA comes first in the order, so a root worked out again here would be
        // /elsewhere/Velu.
        EXPECT_EQ(std::string(data_root_dir()), expected);
    }
    passwd_stub_off();
    setenv("HOME", home_copy.c_str(), 1);
}

TEST_F(DataTest, RootWithoutAnyBaseIsRelativeVeluAndHoldsTheSessions) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string home = getenv("HOME") ? getenv("HOME") : "";
    // With no base left the root is relative to the working directory. Moving into the temporary
    // base keeps the session written below out of the folder the tests were started from.
    ASSERT_EQ(chdir(base.c_str()), 0);
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    // Null means no entry in the password database, which takes away the last source after HOME.
    passwd_stub_home(nullptr);
    data_reset_root_for_test();
    EXPECT_STREQ(data_root_dir(), "Velu");
    passwd_stub_off();
    std::string path = save_at(utc(2025, 3, 7, 7, 15, 2), {45});
    EXPECT_EQ(path, "Velu/2025/03/07/velu-071502");
    // Read through the absolute path, which shows that the relative one landed in the temporary
    // base.
    EXPECT_EQ(read_text(base + "/Velu/2025/03/07/velu-071502"), "45\n");
    // The working directory belongs to the whole process, so it goes back for the tests that
    // follow.
    ASSERT_EQ(chdir(cwd), 0);
    setenv("HOME", home.c_str(), 1);
}

TEST_F(DataTest, EnsureDirCreatesParentsAndReportsWhatHappened) {
    EXPECT_EQ(ensure_dir(""), 0);
    EXPECT_EQ(ensure_dir(nullptr), 0);
    EXPECT_TRUE(captured_logs().empty());

    std::string deep = root + "/a/b/c";
    EXPECT_EQ(ensure_dir(deep.c_str()), 1);
    EXPECT_TRUE(exists(deep));
    EXPECT_TRUE(logged("[INFO] DATA: ensure_dir: " + deep));
    // Missing parents and the last component are logged with different wording, "Creating
    // directory" and "Creating final directory".
    EXPECT_TRUE(logged("[INFO] DATA: Creating directory: " + root + "/a"));
    EXPECT_TRUE(logged("[INFO] DATA: Creating final directory: " + deep));

    captured_logs().clear();
    // A directory that is already there is a success, so callers can ask for it before each write.
    EXPECT_EQ(ensure_dir(deep.c_str()), 1);
    EXPECT_TRUE(logged("[INFO] DATA: Directory already exists: " + deep));

    // A file standing where a directory should be.
    write_text(root + "/plain", "x");
    // The error names root/plain, the first component that is not a directory, and not the full
    // path that was asked for.
    std::string blocked = root + "/plain/sub/dir";
    EXPECT_EQ(ensure_dir(blocked.c_str()), 0);
    EXPECT_TRUE(logged("[ERROR] DATA: Failed to create directory: " + root + "/plain"));
    // Here the file is the last component. That has its own message, with a small "failed".
    EXPECT_EQ(ensure_dir((root + "/plain").c_str()), 0);
    EXPECT_TRUE(logged("[ERROR] DATA: failed to create directory: " + root + "/plain"));
}

TEST_F(DataTest, FoldersTheStoreCreatesAreTheUsersAloneAndOthersKeepTheirModes) {
    // A fixed mask makes the mode check meaningful: under a runner's mask of 077 a folder
    // requested with 0777 would come out as 0700 too. With 022 it would be 0755, so 0700 has to be
    // the store's own request.
    mode_t old_mask = umask(022);
    std::string shared = base + "/shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    setenv("XDG_DATA_HOME", (shared + "/new/deeper").c_str(), 1);
    data_reset_root_for_test();
    std::string made_root = data_root_dir();
    std::string path = save_at(utc(2025, 3, 7, 7, 15, 2), {45});
    // Put back before the next ASSERT, which would leave the test on failure with the mask still
    // changed.
    umask(old_mask);
    ASSERT_EQ(path, made_root + "/2025/03/07/velu-071502");
    // Masking with 0777 drops the file type bits. If stat fails, the zeroed struct gives mode 0,
    // which matches neither expected value.
    auto mode = [](const std::string &p) {
        struct stat st {};
        stat(p.c_str(), &st);
        return st.st_mode & 0777;
    };
    // The first two lie above the Velu folder. Parents the store has to create on the way to its
    // root are private as well.
    for (std::string dir : {shared + "/new", shared + "/new/deeper", made_root, made_root + "/2025",
                            made_root + "/2025/03", made_root + "/2025/03/07"})
        EXPECT_EQ(mode(dir), 0700u) << dir;
    EXPECT_EQ(mode(shared), 0755u);
    setenv("XDG_DATA_HOME", base.c_str(), 1);
}

// ---- Saving ----

TEST_F(DataTest, SaveRefusesCountsOutOfRangeAndSessionsWithoutHolds) {
    // Twelve is an allowed count, so this case is refused for having no positive value and not for
    // its length.
    int zeros[12] = {};
    int negatives[2] = {-5, 0};
    int one[1] = {45};
    // One more than the limit of twelve, with positive values throughout, so the count alone is
    // the reason for the refusal.
    int thirteen[13] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    struct {
        const int *holds;
        int count;
    } cases[] = {
        {nullptr, 1}, {one, 0}, {one, -1}, {thirteen, 13}, {zeros, 12}, {negatives, 2},
    };
    unsigned before = data_change_counter();
    for (auto &c : cases) EXPECT_EQ(data_save_session(c.holds, c.count, nullptr, 0), 0);
    EXPECT_EQ(data_count_sessions(), 0);
    EXPECT_EQ(data_change_counter(), before);
    EXPECT_TRUE(captured_logs().empty());
}

TEST_F(DataTest, SaveNamesTheFileByLocalTimeAndDropsZeroHolds) {
    std::string path = save_at(utc(2025, 3, 7, 7, 15, 2), {0, 45, 0, 62});
    EXPECT_EQ(path, root + "/2025/03/07/velu-071502");
    EXPECT_EQ(read_text(path), "45\n62\n");
    EXPECT_TRUE(logged("[INFO] DATA: saving session to " + path));
    EXPECT_TRUE(logged("[INFO] DATA: saved session to " + path));
    // No temporary file is left beside it.
    EXPECT_EQ(tree_files(root).size(), 1u);

    // Twelve three-digit values fit; the output buffer is cut to its size.
    char small[8];
    std::vector<int> twelve(12, 999);
    // save_at above has left the fake clock installed, so setting the time is enough.
    g_fake_now = utc(2025, 12, 31, 23, 0, 0);
    // Eight bytes hold seven characters and the terminator. A path cut short is still a successful
    // save, so a caller that needs the path must bring a large enough buffer.
    ASSERT_EQ(data_save_session(twelve.data(), 12, small, sizeof small), 1);
    EXPECT_EQ(std::string(small), root.substr(0, 7));
    std::string twelve_text;
    for (int i = 0; i < 12; ++i) twelve_text += "999\n";
    EXPECT_EQ(read_text(root + "/2025/12/31/velu-230000"), twelve_text);
}

// The date folders and the time in the name must agree on the day: two seconds apart, 23:59:59
// goes to 03/06 and 00:00:01 to 03/07. The last case carries into the year folder.
TEST_F(DataTest, SaveJustAfterMidnightIsFiledUnderTheNewDay) {
    EXPECT_EQ(save_at(utc(2025, 3, 6, 23, 59, 59), {30}), root + "/2025/03/06/velu-235959");
    EXPECT_EQ(save_at(utc(2025, 3, 7, 0, 0, 1), {31}), root + "/2025/03/07/velu-000001");
    EXPECT_EQ(save_at(utc(2026, 1, 1, 0, 0, 0), {32}), root + "/2026/01/01/velu-000000");
}

TEST_F(DataTest, SaveNeverReplacesAnExistingSessionAndTakesTheNextFreeSecond) {
    time_t t = utc(2025, 5, 1, 12, 0, 0);
    std::string a = save_at(t, {10, 20});
    // The clock still reports 12:00:00, which is taken, so the store moves the name on to 12:00:01
    // and leaves the first file as it was.
    std::string b = save_at(t, {99});
    EXPECT_EQ(a, root + "/2025/05/01/velu-120000");
    EXPECT_EQ(b, root + "/2025/05/01/velu-120001");
    EXPECT_EQ(read_text(a), "10\n20\n");
    EXPECT_EQ(read_text(b), "99\n");
    EXPECT_TRUE(logged("[INFO] DATA: " + a + " already exists, saved in the next free second"));

    // A session moved into the last second of the day by a time edit: the
    // next free second is in the next day's directory.
    std::string late = put("2025/05/01/velu-235959", "5\n");
    // 23:59:59 plus one second is 00:00:00 of May 2, so the date folders have to be worked out
    // again along with the time.
    EXPECT_EQ(save_at(utc(2025, 5, 1, 23, 59, 59), {6}), root + "/2025/05/02/velu-000000");
    EXPECT_EQ(read_text(late), "5\n");
    // 12:00:00, 12:00:01 and 23:59:59 on May 1, and 00:00:00 on May 2.
    EXPECT_EQ(data_count_sessions(), 4);
}

// ---- Replacing, renaming, deleting ----

TEST_F(DataTest, ReplaceRewritesDeletesOrRefuses) {
    std::string path = put("2025/01/02/velu-080000", "10\n20\n");
    int holds[3] = {0, 33, 44};
    EXPECT_EQ(data_replace_session(path.c_str(), holds, 3), 1);
    EXPECT_EQ(read_text(path), "33\n44\n");
    EXPECT_TRUE(logged("[INFO] DATA: replaced session " + path));

    // Bad counts, an empty path and null holds are refused before the file is touched, as the
    // unchanged text below shows. A count of 0 is not among them: it deletes.
    EXPECT_EQ(data_replace_session(path.c_str(), holds, 13), 0);
    EXPECT_EQ(data_replace_session(path.c_str(), holds, -1), 0);
    EXPECT_EQ(data_replace_session("", holds, 3), 0);
    EXPECT_EQ(data_replace_session(path.c_str(), nullptr, 3), 0);
    EXPECT_EQ(read_text(path), "33\n44\n");

    // A missing file is created.
    std::string fresh = root + "/2025/01/02/velu-090000";
    // A count of 2 takes 0 and 33 from the array, and the zero is dropped.
    EXPECT_EQ(data_replace_session(fresh.c_str(), holds, 2), 1);
    EXPECT_EQ(read_text(fresh), "33\n");

    // No positive value left: the session is deleted and that is a success.
    int none[2] = {0, 0};
    // Two ways to have nothing left: a count of 2 with zeros only, and a count of 0. Saving a new
    // session refuses both, while replacing one reads them as a deletion.
    EXPECT_EQ(data_replace_session(path.c_str(), none, 2), 1);
    EXPECT_EQ(data_replace_session(fresh.c_str(), none, 0), 1);
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(exists(fresh));
}

TEST_F(DataTest, FailedRewriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    std::string path = put("2025/01/02/velu-080000", "10\n20\n");
    std::string dir = root + "/2025/01/02";
    int holds[1] = {77};

    // The temporary file cannot be created (no file descriptor left), in a
    // child so the limit stays there.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // open hands out the lowest free descriptor number. Once that number is the limit, the
        // numbers below it are all in use and no further file can be opened: if next is 5, then 0
        // to 4 are taken and 5 is out of range.
        int next = open("/dev/null", O_RDONLY);
        close(next);
        struct rlimit lim {
            static_cast<rlim_t>(next), static_cast<rlim_t>(next)
        };
        setrlimit(RLIMIT_NOFILE, &lim);
        // _exit ends the child without running the exit handlers or flushing the buffers it copied
        // from the test process. Status 0 stands for the expected refusal.
        _exit(data_replace_session(path.c_str(), holds, 1) == 0 ? 0 : 1);
    }
    int child_status = 0;
    waitpid(child, &child_status, 0);
    // WIFEXITED is checked first, so a child killed by a signal does not pass for a refusal.
    EXPECT_TRUE(WIFEXITED(child_status) && WEXITSTATUS(child_status) == 0);
    EXPECT_EQ(read_text(path), "10\n20\n");

    // The rename over the target fails (the target is a non-empty directory).
    std::string blocked = put("2025/01/02/velu-100000/keep", "k");
    blocked = blocked.substr(0, blocked.rfind('/'));
    EXPECT_EQ(data_replace_session(blocked.c_str(), holds, 1), 0);
    EXPECT_TRUE(logged("[WARNING] DATA: " + blocked + ": not a regular file"));
    EXPECT_TRUE(logged("[ERROR] DATA: failed to replace session " + blocked));

    // The disk is full halfway: a file size limit of one byte, in a child so
    // nothing else of the test process is limited.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default the signal for passing the file size limit kills the process. Ignored, it
        // lets the write fail with an error that the store can handle.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {
            1, 1
        };
        // The new text "77\n" is three bytes, so a limit of one stops it partway.
        setrlimit(RLIMIT_FSIZE, &lim);
        _exit(data_replace_session(path.c_str(), holds, 1) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_text(path), "10\n20\n");
    // Nothing but the session and the blocked directory is left in the day.
    EXPECT_EQ(tree_files(dir),
              (std::map<std::string, std::string>{{"velu-080000", "10\n20\n"}, {"velu-100000/keep", "k"}}));
}

TEST_F(DataTest, RenameNeverOverwritesAndSameNameIsANoOp) {
    std::string a = put("2025/01/02/velu-080000", "1\n");
    std::string b = put("2025/01/02/velu-090000", "2\n");
    // Cleared so that the check for empty logs further down covers the renames alone.
    captured_logs().clear();
    unsigned before = data_change_counter();
    // Renaming to the same name returns 1, but the change counter stays and nothing is logged.
    EXPECT_EQ(data_rename_session(a.c_str(), a.c_str()), 1);
    EXPECT_EQ(data_change_counter(), before);
    EXPECT_EQ(data_rename_session(a.c_str(), b.c_str()), 0);
    EXPECT_EQ(read_text(a), "1\n");
    EXPECT_EQ(read_text(b), "2\n");
    // A missing source is refused without a log line, as are a taken target and an empty or null
    // path.
    EXPECT_EQ(data_rename_session((root + "/2025/01/02/velu-missing").c_str(), (root + "/x").c_str()), 0);
    EXPECT_EQ(data_rename_session("", b.c_str()), 0);
    EXPECT_EQ(data_rename_session(a.c_str(), nullptr), 0);
    EXPECT_TRUE(captured_logs().empty());

    std::string c = root + "/2025/01/02/velu-081500";
    EXPECT_EQ(data_rename_session(a.c_str(), c.c_str()), 1);
    EXPECT_FALSE(exists(a));
    EXPECT_EQ(read_text(c), "1\n");
    EXPECT_TRUE(logged("[INFO] DATA: renamed session " + a + " to " + c));
}

// Each refused change names its reason, which the screens turn into a
// sentence; a change carried out names none.
TEST_F(DataTest, RefusedChangesSayWhy) {
    const std::string a = put("2025/01/02/velu-080000", "1\n");
    const std::string b = put("2025/01/02/velu-090000", "2\n");
    std::string long_values;
    // Ten digits and a line break make 11 bytes, so twelve lines make 132. The count is allowed
    // but the text is longer than the store will write. The file is put there directly, since the
    // store would refuse to save it.
    for (int i = 0; i < 12; i++) long_values += "2147483647\n";
    const std::string large = put("2025/01/02/velu-100000", long_values);
    int big[12];
    for (int &v : big) v = 2147483647;
    const int one[1] = {5};
    // Blocks this day's tree for saving: the year is a file.
    const time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    const std::string year = root + "/" + std::to_string(tm.tm_year + 1900);
    struct Case {
        const char *name;
        std::function<int(DataRefusal *)> change;
        int ok;
        DataRefusal why;
    } cases[] = {
        {"rename onto another session", [&](DataRefusal *w) { return data_rename_session(a.c_str(), b.c_str(), w); }, 0,
         DATA_REFUSED_NAME_TAKEN},
        {"rename of a missing file",
         [&](DataRefusal *w) { return data_rename_session((a + "x").c_str(), (a + "y").c_str(), w); }, 0,
         DATA_REFUSED_MISSING},
        {"values too long to write back",
         [&](DataRefusal *w) { return data_replace_session(large.c_str(), big, 12, w); }, 0,
         DATA_REFUSED_VALUES_TOO_LONG},
        {"nothing to save", [&](DataRefusal *w) { return data_save_session(one, 0, nullptr, 0, w); }, 0,
         DATA_REFUSED_INVALID},
        {"no directory for the day",
         [&](DataRefusal *w) {
             // The file stands in for the year folder during this one case and is removed before
             // the return, so it cannot block a later save.
             write_text(year, "");
             int r = data_save_session(one, 1, nullptr, 0, w);
             ::remove(year.c_str());
             return r;
         },
         0, DATA_REFUSED_WRITE},
        {"a rewrite that works", [&](DataRefusal *w) { return data_replace_session(b.c_str(), one, 1, w); }, 1,
         DATA_DONE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as something else, so a reason left unset shows.
        DataRefusal why = c.why == DATA_DONE ? DATA_REFUSED_WRITE : DATA_DONE;
        EXPECT_EQ(c.change(&why), c.ok);
        EXPECT_EQ(why, c.why);
        // The key is empty exactly when the change was carried out, so each refusal has a sentence
        // to look up.
        EXPECT_EQ(std::string(data_refusal_key(why)).empty(), c.why == DATA_DONE);
    }
    EXPECT_EQ(read_text(large), long_values) << "left as it was";
}

TEST_F(DataTest, DeleteSucceedsForMissingFilesWithoutALogLine) {
    std::string a = put("2025/01/02/velu-080000", "1\n");
    EXPECT_EQ(data_delete_session(a.c_str()), 1);
    EXPECT_FALSE(exists(a));
    EXPECT_TRUE(logged("[INFO] DATA: deleted session " + a));
    captured_logs().clear();
    // The file being gone is what the caller wanted, so a second deletion returns 1. An empty or
    // null path names no session and returns 0.
    EXPECT_EQ(data_delete_session(a.c_str()), 1);
    EXPECT_TRUE(captured_logs().empty());
    EXPECT_EQ(data_delete_session(""), 0);
    EXPECT_EQ(data_delete_session(nullptr), 0);
}

// ---- Walks ----

class WalkTest : public DataTest {
  protected:
    // The base SetUp comes first because put writes below the root. Of these nine files the walks
    // see four, 15 bytes in all: a file needs the velu- prefix, a year within range and two-digit
    // month and day folders. Clearing the logs at the end leaves each test with its own lines.
    void SetUp() override {
        DataTest::SetUp();
        put("2024/12/31/velu-235900", "40\n");     // 3 bytes
        put("2025/01/02/velu-080000", "45\n62\n"); // 6 bytes
        put("2025/01/02/velu-x", "7\n");           // counted though the history ignores it
        put("2025/01/02/notes.txt", "not a session");
        put("2025/01/10/velu-060000", "100\n"); // 4 bytes
        put("2101/01/01/velu-080000", "50\n");  // beyond the walked years
        put("1969/12/31/velu-080000", "50\n");
        put("2025/1/05/velu-080000", "50\n"); // month not in two-digit form
        put("2025/01/5/velu-080000", "50\n");
        captured_logs().clear();
    }
};

TEST_F(WalkTest, CountsSizesAndVisitsInDateOrder) {
    EXPECT_EQ(data_count_sessions(), 4);
    EXPECT_EQ(data_total_size(), 3 + 6 + 2 + 4);
    EXPECT_NE(data_has_sessions(), 0);

    std::vector<std::string> seen;
    // The visitor captures nothing, so its results go through the user pointer passed after it.
    data_walk_sessions_dated(
        [](const char *path, int y, int m, int d, void *u) {
            char date[16];
            snprintf(date, sizeof date, "%04d-%02d-%02d ", y, m, d);
            static_cast<std::vector<std::string> *>(u)->push_back(date + std::string(strrchr(path, '/') + 1));
            return 1;
        },
        &seen);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], "2024-12-31 velu-235900");
    EXPECT_EQ(seen[3], "2025-01-10 velu-060000");
    // Days come in date order, but the order of two files within one day is not fixed, so these
    // two are sorted before comparing.
    std::vector<std::string> middle{seen[1], seen[2]};
    std::sort(middle.begin(), middle.end());
    EXPECT_EQ(middle, (std::vector<std::string>{"2025-01-02 velu-080000", "2025-01-02 velu-x"}));
}

TEST_F(WalkTest, AVisitorReturningZeroStopsTheWholeWalk) {
    int visits = 0;
    // The count goes up before the test: the first visit gives 1 and goes on, the second gives 2
    // and stops. That second visit is in 2025/01/02, with another session in the same folder and
    // one in 01/10, so the stop has to leave every level of the walk.
    data_walk_sessions([](const char *, void *u) { return ++*static_cast<int *>(u) < 2 ? 1 : 0; }, &visits);
    EXPECT_EQ(visits, 2);
}

TEST_F(WalkTest, DeleteAllRemovesSessionFilesAndKeepsDirectories) {
    unsigned before = data_change_counter();
    // Returns the number of sessions removed. What the walks pass over, such as notes.txt and the
    // year 2101, stays on disk.
    EXPECT_EQ(data_delete_all_sessions(), 4);
    EXPECT_TRUE(logged("[INFO] DATA: deleted 4 session files"));
    EXPECT_NE(data_change_counter(), before);
    EXPECT_EQ(data_count_sessions(), 0);
    EXPECT_EQ(data_has_sessions(), 0);
    EXPECT_TRUE(exists(root + "/2025/01/02"));
    EXPECT_TRUE(exists(root + "/2025/01/02/notes.txt"));
    EXPECT_TRUE(exists(root + "/2101/01/01/velu-080000"));

    captured_logs().clear();
    // With nothing to delete the result is 0 and no line is logged.
    EXPECT_EQ(data_delete_all_sessions(), 0);
    EXPECT_TRUE(captured_logs().empty());

    // A later save reuses the empty directories.
    EXPECT_EQ(save_at(utc(2025, 1, 2, 9, 0, 0), {12}), root + "/2025/01/02/velu-090000");
    EXPECT_TRUE(logged("[INFO] DATA: Directory already exists: " + root + "/2025/01/02"));
    EXPECT_EQ(data_count_sessions(), 1);
}

TEST_F(DataTest, TwoThreadsWalkingOneTreeEachSeeTheWholeTree) {
    // The Data tab's worker counts while the frame thread walks for an export.
    int files = 0;
    long long bytes = 0;
    for (int day = 1; day <= 28; ++day)
        for (int i = 0; i < 60; ++i) {
            char rel[64], text[16];
            // i stays below 60, so i / 60 is 0 and the hour is 06; the minute alone keeps the 60
            // names of a day apart.
            snprintf(rel, sizeof rel, "2025/02/%02d/velu-%02d%02d00", day, 6 + i / 60, i % 60);
            // Lines run from "10\n" to "1662\n", three to five bytes, so the total is summed from
            // the lengths snprintf returns.
            int n = snprintf(text, sizeof text, "%d\n", 10 + i * day);
            put(rel, text);
            ++files;
            bytes += n;
        }
    // The threads only count mismatches here, and the check is made once after all of them have
    // been joined.
    std::atomic<int> wrong{0};
    auto counter = [&] {
        for (int k = 0; k < 15; ++k) {
            int count = 0;
            long long size = 0;
            // This walk is given its root as an argument, while the exporter's walk finds the root
            // itself.
            data_count_and_size_at(root.c_str(), &count, &size);
            if (count != files || size != bytes) wrong++;
        }
    };
    auto exporter = [&] {
        for (int k = 0; k < 15; ++k) {
            int visits = 0;
            data_walk_sessions_dated(
                [](const char *, int, int, int, void *u) {
                    ++*static_cast<int *>(u);
                    return 1;
                },
                &visits);
            if (visits != files) wrong++;
        }
    };
    // Two counters and one exporter, so two walks of the same kind overlap as well as two
    // different ones.
    std::thread a(counter), b(exporter), c(counter);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(DataTest, ChangeCounterMovesOnEveryChangeAndOnlyThen) {
    // Compares for a difference only, so the tests do not depend on how far one change moves the
    // counter.
    auto changed = [](auto &&op) {
        unsigned before = data_change_counter();
        op();
        return data_change_counter() != before;
    };
    int holds[1] = {5};
    std::string path;
    // This step sets path, which the later steps use, so the order of the checks matters.
    EXPECT_TRUE(changed([&] { path = save_at(utc(2025, 2, 3, 4, 5, 6), {5}); }));
    // The file already holds 5. Writing the same value again still counts as a change.
    EXPECT_TRUE(changed([&] { data_replace_session(path.c_str(), holds, 1); }));
    // The name has to differ, since renaming to the same name leaves the counter alone.
    // velu-0405060 has seven digits, and both the rename and the deletion below accept it.
    std::string moved = path + "0";
    EXPECT_TRUE(changed([&] { data_rename_session(path.c_str(), moved.c_str()); }));
    EXPECT_FALSE(changed([&] {
        data_count_sessions();
        data_total_size();
        data_has_sessions();
    }));
    EXPECT_FALSE(changed([&] { data_delete_session(path.c_str()); })); // already gone
    EXPECT_TRUE(changed([&] { data_delete_session(moved.c_str()); }));
}
