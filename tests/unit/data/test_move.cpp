// Moving the data into a folder of the user's choice: the copy, its check and
// the merge with a folder that already holds data (a table of targets), what
// is the program's and what stays (a table of foreign files), the folder of
// its own in a folder that holds other things, the refusals (other data
// trees, the system), every kind of file kept twice under a name the history
// reads, ten years of sessions compared byte for byte, changes made while the
// copy runs, a stop, the pointer the next start follows (and what it does
// when the pointer or the default folder's link leads nowhere), a folder that
// goes away and comes back, VELUMO_DATA_DIR, and moves killed at many moments
// of both stages in a child process, then tried again.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "data_fixture.h"

using namespace data_test;

namespace {

using Tree = std::map<std::string, std::string>;

void put_tree(const std::string &dir, const Tree &files) {
    for (const auto &[rel, bytes] : files) {
        const std::string path = dir + "/" + rel;
        ASSERT_EQ(ensure_dir(path.substr(0, path.rfind('/')).c_str()), 1);
        ASSERT_TRUE(write_text(path, bytes));
    }
}

// The files of a tree a move carries (the pointer and nothing else stays).
Tree data_files(const std::string &dir) {
    Tree t = tree_files(dir);
    t.erase(DATA_POINTER_NAME);
    return t;
}

time_t fixed_clock() { return 1781000000; } // 2026-06-09 UTC

const Tree kSource = {
    {"2024/05/01/velu-071502", "61\n75\n"},
    {"2024/05/01/velu-071502.marks", "12 40\n"}, // a session's name and more: a copy of it
    {"2024/05/01/cont-071502", "61 12\n75 -\n"},
    {"2024/05/01/table-080000", "kind co2\n"},
    {"2024/05/02/velu-201000", "90\n"},
    {"2025/01/31/velu-060000", "30\n45\n60\n"},
    {"settings.ini", "speed 6\n"},
    {"programs.ini", "[calm]\n"},
};
const int kSourceCount = 8;

// Each file of a move is synced on its own, as every write of the store is;
// on a disk that takes milliseconds a file, so the trees are built in memory
// (/dev/shm) when the system has it: the order of the steps is under test
// here, not the disk.
class MoveTest : public DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        char tmpl[] = "/dev/shm/velumo-move-XXXXXX";
        if (mkdtemp(tmpl)) {
            disk_base = base;
            base = tmpl;
            setenv("XDG_DATA_HOME", base.c_str(), 1);
            data_reset_root_for_test();
            root = data_root_dir();
        }
        data_set_clock_for_test(fixed_clock);
        target = base + "/target";
    }
    void TearDown() override {
        if (!disk_base.empty()) {
            remove_tree(base);
            base = disk_base;
        }
        DataTest::TearDown();
    }
    std::string target, disk_base;
};

// ---- A table of targets ----

struct TargetCase {
    const char *name;
    Tree before;   // in the target before the move
    Tree expected; // in the target after it (the source's files added below)
    int copied, same, conflicts;
};

TEST_F(MoveTest, EveryKindOfTargetEndsWithEveryFileAndLosesNone) {
    const std::vector<TargetCase> cases = {
        {"empty", {}, {}, 8, 0, 0},
        {"same files", kSource, {}, 0, 8, 0},
        // The session kept twice takes its marks along under the same mark,
        // though the folder has no marks for its own session.
        {"differing files",
         {{"2024/05/01/velu-071502", "99\n"},
          {"2024/05/01/velu-071502.marks", "1 2\n"},
          {"settings.ini", "speed 3\n"},
          {"2024/05/02/velu-201000", "90\n"}},
         {{"2024/05/01/velu-071502", "99\n"},
          {"2024/05/01/velu-071502.moved-2026-06-09", "61\n75\n"},
          {"2024/05/01/cont-071502", ""},
          {"2024/05/01/cont-071502.moved-2026-06-09", "61 12\n75 -\n"},
          {"2024/05/01/velu-071502.marks", "1 2\n"},
          {"2024/05/01/velu-071502.marks.moved-2026-06-09", "12 40\n"},
          {"settings.ini", "speed 3\n"},
          {"settings.ini.moved-2026-06-09", "speed 6\n"}},
         7,
         1,
         4},
        {"a conflict name taken",
         {{"2024/05/01/velu-071502", "99\n"}, {"2024/05/01/velu-071502.moved-2026-06-09", "98\n"}},
         {{"2024/05/01/velu-071502", "99\n"},
          {"2024/05/01/velu-071502.moved-2026-06-09", "98\n"},
          {"2024/05/01/velu-071502.moved-2026-06-09-2", "61\n75\n"},
          {"2024/05/01/cont-071502", ""},
          {"2024/05/01/cont-071502.moved-2026-06-09-2", "61 12\n75 -\n"}},
         8,
         0,
         2},
    };
    for (const TargetCase &c : cases) {
        SCOPED_TRACE(c.name);
        remove_tree(target);
        remove_tree(root);
        data_reset_root_for_test();
        ASSERT_EQ(std::string(data_root_dir()), root);
        put_tree(root, kSource);
        ASSERT_EQ(ensure_dir(target.c_str()), 1);
        put_tree(target, c.before);

        int error = -1;
        ASSERT_EQ(data_move_check(root.c_str(), target.c_str(), &error), DATA_MOVE_OK);
        DataMoveProgress p;
        ASSERT_EQ(data_move(root.c_str(), target.c_str(), &p), 1);
        EXPECT_EQ(p.copied, c.copied);
        EXPECT_EQ(p.same, c.same);
        EXPECT_EQ(p.conflicts, c.conflicts);
        EXPECT_EQ(p.total.load(), kSourceCount);

        Tree expected = c.before;
        for (const auto &[rel, bytes] : kSource)
            if (!expected.count(rel)) expected[rel] = bytes;
        // An empty text in the table: no such file.
        for (const auto &[rel, bytes] : c.expected)
            if (bytes.empty())
                expected.erase(rel);
            else
                expected[rel] = bytes;
        EXPECT_EQ(data_files(target), expected);
        // The old folder keeps only the pointer, which names the new one.
        EXPECT_EQ(data_files(root), Tree{});
        EXPECT_EQ(read_text(root + "/" + DATA_POINTER_NAME).value_or(""), target + "\n");
        EXPECT_EQ(std::string(data_root_dir()), target);
        // The next start finds the same folder.
        data_reset_root_for_test();
        EXPECT_EQ(std::string(data_root_path()), target);
        const char *path = nullptr;
        EXPECT_EQ(data_root_notice(&path), DATA_ROOT_AS_CHOSEN);
    }
}

TEST_F(MoveTest, AnIncomingSessionThatDiffersIsShownAsAConflictOfThatSession) {
    put_tree(root, {{"2024/05/01/velu-071502", "61\n"}});
    put_tree(target, {{"2024/05/01/velu-071502", "62\n"}});
    ASSERT_EQ(data_move(root.c_str(), target.c_str(), nullptr), 1);
    int count = 0, conflicts = 0;
    long long bytes = 0;
    data_count_size_conflicts_at(target.c_str(), &count, &bytes, &conflicts);
    EXPECT_EQ(conflicts, 1);
    int h = 0, m = 0, s = 0;
    EXPECT_EQ(data_parse_conflict_name("velu-071502.moved-2026-06-09", &h, &m, &s), 1);
    EXPECT_EQ(h * 10000 + m * 100 + s, 71502);
}

struct Refusal {
    const char *name;
    std::string to; // below base; empty: the data root itself
    int expected;
};

TEST_F(MoveTest, FoldersThatCannotTakeTheDataAreRefusedAndNothingMoves) {
    put_tree(root, kSource);
    ASSERT_EQ(ensure_dir((root + "/inner").c_str()), 1);
    ASSERT_EQ(ensure_dir((base + "/plain").c_str()), 1);
    const std::vector<Refusal> cases = {
        {"source is the target", root, DATA_MOVE_SAME},
        {"the same folder by another way", root + "/inner/..", DATA_MOVE_BAD_PATH},
        {"a year of the source", root + "/2024", DATA_MOVE_INSIDE},
        {"a day of the source", root + "/2024/05/01", DATA_MOVE_INSIDE},
        // Not part of the tree that moves: the data gets there whole.
        {"a folder of its own inside the source", root + "/inner", DATA_MOVE_OK},
        // The folder above holds other things (the data folder among them):
        // the data would go into a folder of its own there, where it is.
        {"the folder above", base, DATA_MOVE_SAME},
        {"relative", "target", DATA_MOVE_BAD_PATH},
        {"missing", base + "/nowhere", DATA_MOVE_BAD_PATH},
        {"a file", root + "/settings.ini", DATA_MOVE_BAD_PATH},
        {"a usable one", base + "/plain", DATA_MOVE_OK},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.name);
        int error = 0;
        EXPECT_EQ(data_move_check(root.c_str(), c.to.c_str(), &error), c.expected);
    }
    // A link to the data folder is the data folder.
    ASSERT_EQ(symlink(root.c_str(), (base + "/link").c_str()), 0);
    EXPECT_EQ(data_move_check(root.c_str(), (base + "/link").c_str(), nullptr), DATA_MOVE_SAME);
    EXPECT_EQ(data_files(root), kSource);
}

TEST_F(MoveTest, AReadOnlyTargetIsRefusedAndAFailedCopyLeavesBothFoldersAsTheyWere) {
    put_tree(root, kSource);
    put_tree(target, {{"foreign.txt", "x"}});
    int error = 0;
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(target.c_str(), 0500), 0);
        EXPECT_EQ(data_move_check(root.c_str(), target.c_str(), &error), DATA_MOVE_NOT_WRITABLE);
        EXPECT_EQ(error, EACCES);
        ASSERT_EQ(chmod(target.c_str(), 0700), 0);
    } else {
        // Permissions do not bind root; the kernel's own folders are the system's.
        EXPECT_EQ(data_move_check(root.c_str(), "/sys/kernel", &error), DATA_MOVE_SYSTEM);
    }
    // A copy that fails half-way: after the first file, a file appears where
    // a year's folder must go.
    ASSERT_EQ(unlink((target + "/foreign.txt").c_str()), 0);
    static std::string g_target;
    g_target = target;
    data_move_set_hook_for_test([](int stage, int count) {
        if (stage != 0 || count != 1) return;
        for (const char *year : {"/2024", "/2025"})
            if (!exists(g_target + year)) write_text(g_target + year, "not a folder");
    });
    DataMoveProgress p;
    EXPECT_EQ(data_move(root.c_str(), target.c_str(), &p), 0);
    data_move_set_hook_for_test(nullptr);
    EXPECT_EQ(p.why.failure, DATA_FAIL_SYSTEM);
    EXPECT_EQ(data_files(root), kSource);
    Tree left = data_files(target);
    left.erase("2024");
    left.erase("2025");
    EXPECT_EQ(left, Tree{});
    EXPECT_FALSE(exists(root + "/" + DATA_POINTER_NAME));
    EXPECT_EQ(std::string(data_root_dir()), root);
}

TEST_F(MoveTest, TenYearsOfSessionsArriveByteForByte) {
    Tree source;
    const time_t day0 = 1500000000;
    for (int i = 0; i < 3650; ++i) {
        const time_t t = day0 + static_cast<time_t>(i) * 86400;
        struct tm tm;
        gmtime_r(&t, &tm);
        char rel[64];
        std::snprintf(rel, sizeof rel, "%04d/%02d/%02d/velu-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                      i % 24, (i * 7) % 60, (i * 13) % 60);
        source[rel] = std::to_string(30 + i % 90) + "\n" + std::to_string(60 + i % 120) + "\n";
    }
    source["settings.ini"] = "speed 6\n";
    put_tree(root, source);
    ASSERT_EQ(ensure_dir(target.c_str()), 1);
    DataMoveProgress p;
    ASSERT_EQ(data_move(root.c_str(), target.c_str(), &p), 1);
    EXPECT_EQ(p.done.load(), 3651);
    EXPECT_EQ(data_files(target), source);
    EXPECT_EQ(data_files(root), Tree{});
    EXPECT_EQ(data_count_sessions(), 3650);
}

// ---- The copy and the frame thread's finish ----

TEST_F(MoveTest, ChangesMadeWhileTheCopyRanFollowAtTheFinish) {
    put_tree(root, kSource);
    ASSERT_EQ(ensure_dir(target.c_str()), 1);
    DataMoveProgress p;
    DataMoveJob *job = data_move_begin(root.c_str(), target.c_str());
    ASSERT_EQ(data_move_copy(job, &p), 1);
    // Saved, rewritten and deleted in the old folder after the copy.
    put_tree(root, {{"2025/02/01/velu-080000", "77\n"}, {"2024/05/02/velu-201000", "91\n92\n"}});
    ASSERT_EQ(unlink((root + "/2025/01/31/velu-060000").c_str()), 0);
    ASSERT_EQ(data_move_finish(job, &p), 1);
    data_move_end(job);
    Tree expected = kSource;
    expected.erase("2025/01/31/velu-060000");
    expected["2025/02/01/velu-080000"] = "77\n";
    expected["2024/05/02/velu-201000"] = "91\n92\n";
    EXPECT_EQ(data_files(target), expected);
    EXPECT_EQ(data_files(root), Tree{});
}

// Another process starting while a move runs (a reminder's run, a second
// start) finds the journal held and leaves the move alone.
TEST_F(MoveTest, AMoveStillRunningIsNotSettledByAnotherStart) {
    put_tree(root, kSource);
    ASSERT_EQ(ensure_dir(target.c_str()), 1);
    DataMoveProgress p;
    DataMoveJob *job = data_move_begin(root.c_str(), target.c_str());
    ASSERT_EQ(data_move_copy(job, &p), 1);
    ASSERT_TRUE(exists(root + "/" + DATA_MOVE_JOURNAL_NAME));
    EXPECT_EQ(data_move_recover(), 0);
    data_reset_root_for_test();
    EXPECT_EQ(std::string(data_root_dir()), root);
    EXPECT_EQ(data_files(target), kSource) << "the copies stay";
    ASSERT_EQ(data_move_finish(job, &p), 1);
    data_move_end(job);
    EXPECT_EQ(data_files(target), kSource);
    EXPECT_EQ(data_files(root), Tree{});
    EXPECT_FALSE(exists(root + "/" + DATA_MOVE_JOURNAL_NAME));
}

TEST_F(MoveTest, AStoppedMoveTakesBackItsCopiesAndLeavesTheOldFolderTheDataFolder) {
    put_tree(root, kSource);
    put_tree(target, {{"2024/05/01/velu-071502", "61\n75\n"}, {"foreign.txt", "x"}});
    const Tree target_before = data_files(target);
    DataMoveProgress p;
    DataMoveJob *job = data_move_begin(root.c_str(), target.c_str());
    p.stop.store(true);
    EXPECT_EQ(data_move_copy(job, &p), 0);
    data_move_end(job);
    EXPECT_EQ(data_files(target), target_before);
    EXPECT_EQ(data_files(root), kSource);
    EXPECT_EQ(std::string(data_root_dir()), root);
    EXPECT_FALSE(exists(root + "/" + DATA_POINTER_NAME));
}

// Back home, the pointer goes; of the folder left, only what the move made
// goes (a folder of its own), never the folder the user chose.
TEST_F(MoveTest, MovingBackHomeRemovesThePointerAndOnlyTheFoldersTheMoveMade) {
    for (const bool foreign : {false, true}) {
        SCOPED_TRACE(foreign ? "a folder with other things" : "an empty folder");
        remove_tree(target);
        put_tree(root, kSource);
        ASSERT_EQ(ensure_dir(target.c_str()), 1);
        if (foreign) put_tree(target, {{"notes.txt", "mine"}});
        const std::string landed = foreign ? target + "/Velu" : target;
        EXPECT_EQ(data_move_destination(target.c_str()), landed);
        ASSERT_EQ(data_move(root.c_str(), target.c_str(), nullptr), 1);
        ASSERT_EQ(std::string(data_root_dir()), landed);
        ASSERT_TRUE(exists(root + "/" + DATA_POINTER_NAME));
        ASSERT_EQ(data_move(landed.c_str(), root.c_str(), nullptr), 1);
        EXPECT_FALSE(exists(root + "/" + DATA_POINTER_NAME));
        EXPECT_TRUE(exists(target));         // the user's
        EXPECT_EQ(exists(landed), !foreign); // the move's own, emptied
        const Tree users = foreign ? Tree{{"notes.txt", "mine"}} : Tree{};
        EXPECT_EQ(data_files(target), users);
        EXPECT_EQ(data_files(root), kSource);
        data_reset_root_for_test();
        EXPECT_EQ(std::string(data_root_path()), root);
    }
}

// ---- Where the next start looks ----

struct PointerCase {
    const char *name;
    std::string text; // the pointer's content ("" for none)
    bool folder_exists;
    int notice;
    bool uses_pointed;
};

TEST_F(MoveTest, APointerThatLeadsNowhereIsToldAndTheDefaultUsedMeanwhile) {
    const std::string chosen = base + "/chosen";
    const std::vector<PointerCase> cases = {
        {"none", "", false, DATA_ROOT_AS_CHOSEN, false},
        {"a folder", chosen + "\n", true, DATA_ROOT_AS_CHOSEN, true},
        {"without a line end", chosen, true, DATA_ROOT_AS_CHOSEN, true},
        {"a missing folder", chosen + "\n", false, DATA_ROOT_POINTER_MISSING, false},
        {"relative", "chosen\n", true, DATA_ROOT_POINTER_UNREADABLE, false},
        {"with ..", base + "/x/../chosen\n", true, DATA_ROOT_POINTER_UNREADABLE, false},
        {"empty", "\n", true, DATA_ROOT_POINTER_UNREADABLE, false},
    };
    for (const PointerCase &c : cases) {
        SCOPED_TRACE(c.name);
        remove_tree(chosen);
        unlink((root + "/" + DATA_POINTER_NAME).c_str());
        if (c.folder_exists) {
            ASSERT_EQ(ensure_dir(chosen.c_str()), 1);
        }
        if (!c.text.empty() || std::string(c.name) == "empty") {
            ASSERT_TRUE(write_text(root + "/" + DATA_POINTER_NAME, c.text));
        }
        data_reset_root_for_test();
        EXPECT_EQ(std::string(data_root_dir()), c.uses_pointed ? chosen : root);
        const char *path = nullptr;
        EXPECT_EQ(data_root_notice(&path), c.notice);
        if (c.notice == DATA_ROOT_POINTER_MISSING) {
            EXPECT_EQ(std::string(path), chosen);
        }
        // Nothing was made where the pointer leads.
        if (!c.folder_exists) {
            EXPECT_FALSE(exists(chosen));
        }
    }
}

TEST_F(MoveTest, AnUnreadablePointerIsTold) {
    const std::string pointer = root + "/" + DATA_POINTER_NAME;
    // A folder where the file should be reads as no file, for root too.
    ASSERT_EQ(ensure_dir(pointer.c_str()), 1);
    data_reset_root_for_test();
    EXPECT_EQ(std::string(data_root_dir()), root);
    EXPECT_EQ(data_root_notice(nullptr), DATA_ROOT_POINTER_UNREADABLE);
    ASSERT_EQ(rmdir(pointer.c_str()), 0);
    if (geteuid() == 0) return; // permissions do not bind root
    ASSERT_TRUE(write_text(pointer, base + "\n"));
    ASSERT_EQ(chmod(pointer.c_str(), 0), 0);
    data_reset_root_for_test();
    EXPECT_EQ(std::string(data_root_dir()), root);
    EXPECT_EQ(data_root_notice(nullptr), DATA_ROOT_POINTER_UNREADABLE);
}

struct OverrideCase {
    const char *name;
    std::string value;
    bool taken;
};

TEST_F(MoveTest, VelumoDataDirHoldsForOneRunAndOnlyAsAnAbsoluteFolder) {
    const std::string chosen = base + "/elsewhere";
    ASSERT_TRUE(write_text(base + "/a-file", "x"));
    const std::vector<OverrideCase> cases = {
        {"absolute", chosen, true},
        {"absolute with a slash at the end", chosen + "/", true},
        {"relative", "elsewhere", false},
        {"dot-dot", base + "/../" + base.substr(5) + "/elsewhere", false},
        {"a file", base + "/a-file", false},
        {"the whole file system", "/", false},
        {"a line break", chosen + "\nx", false},
        {"far too long", "/" + std::string(600, 'a'), false},
    };
    ASSERT_TRUE(write_text(root + "/" + DATA_POINTER_NAME, base + "/pointed\n"));
    ASSERT_EQ(ensure_dir((base + "/pointed").c_str()), 1);
    for (const OverrideCase &c : cases) {
        SCOPED_TRACE(c.name);
        setenv("VELUMO_DATA_DIR", c.value.c_str(), 1);
        data_reset_root_for_test();
        EXPECT_EQ(std::string(data_root_dir()), c.taken ? chosen : base + "/pointed");
        EXPECT_EQ(data_root_overridden(), c.taken ? 1 : 0);
        EXPECT_EQ(data_root_notice(nullptr), c.taken ? DATA_ROOT_AS_CHOSEN : DATA_ROOT_OVERRIDE_REFUSED);
        // No move points the program away from a folder chosen for one run.
        if (c.taken) {
            EXPECT_EQ(data_move_check(chosen.c_str(), base.c_str(), nullptr), DATA_MOVE_OVERRIDDEN);
        }
    }
    unsetenv("VELUMO_DATA_DIR");
    EXPECT_TRUE(exists(chosen)); // made, as the default root is
}

// ---- Killed at many moments ----

// The files of source (a tree of the program's files) that a folder must hold
// after a move, whole or kept twice beside a file with other bytes.
void expect_holds(const Tree &there, const Tree &source, const std::string &where) {
    for (const auto &[rel, bytes] : source) {
        auto it = there.find(rel);
        const bool whole = it != there.end() && it->second == bytes;
        const bool as_conflict = there.count(rel + ".moved-2026-06-09") && there.at(rel + ".moved-2026-06-09") == bytes;
        EXPECT_TRUE(whole || as_conflict) << rel << " in " << where;
    }
}

Tree kill_source() {
    Tree source;
    for (int i = 0; i < 120; ++i) {
        char rel[64];
        std::snprintf(rel, sizeof rel, "2025/%02d/%02d/velu-%02d%02d00", 1 + i % 12, 1 + i % 28, i % 24, i / 24);
        source[rel] = std::to_string(40 + i) + "\n";
        if (i % 3 == 0) source["2025/" + std::string(rel + 5, 6) + "cont-" + std::string(rel + 16)] = "m\n";
    }
    source["settings.ini"] = "speed 6\n";
    return source;
}

TEST_F(MoveTest, AMoveKilledAtAnyMomentLosesNothingAndTheNextStartFindsOneWholeFolder) {
    const Tree source = kill_source();
    const Tree foreign = {{"notes.txt", "mine"}, {"2025/01/readme", "mine too"}};
    // Shared with the child, so the parent can kill it at a chosen point.
    void *shared = mmap(nullptr, sizeof(DataMoveProgress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    std::mt19937 random(20261216);
    const int total = static_cast<int>(source.size());
    int killed_copying = 0, killed_later = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        remove_tree(root);
        remove_tree(target);
        put_tree(root, source);
        put_tree(root, foreign);
        ASSERT_EQ(ensure_dir(target.c_str()), 1);
        // Half the target already holds some of it, some with other bytes.
        if (round % 2) put_tree(target, {{"2025/01/01/velu-000000", "40\n"}, {"2025/02/02/velu-010000", "7\n"}});
        const Tree target_before = data_files(target);
        DataMoveProgress *p = new (shared) DataMoveProgress;
        // Killed after a random number of files, or at the finish.
        const int kill_at = static_cast<int>(random() % static_cast<unsigned>(total + 3));
        fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            data_reset_root_for_test();
            _exit(data_move(root.c_str(), target.c_str(), p) ? 0 : 1);
        }
        int status = 0;
        bool ended = false;
        while (!ended && p->done.load() < kill_at) {
            const pid_t r = waitpid(child, &status, WNOHANG);
            ended = r == child;
            if (!ended) sched_yield();
        }
        if (!ended) {
            kill(child, SIGKILL);
            ASSERT_EQ(waitpid(child, &status, 0), child);
            (p->done.load() < total ? killed_copying : killed_later)++;
        }
        p->~DataMoveProgress();

        // The next start settles the move first: one folder holds every
        // file, the other none of the copies or the originals.
        data_reset_root_for_test();
        const std::string now = data_root_dir();
        ASSERT_TRUE(now == root || now == target) << now;
        EXPECT_FALSE(exists(root + "/" + DATA_MOVE_JOURNAL_NAME));
        expect_holds(data_files(now), source, now);
        Tree old_left = data_files(root);
        if (now == root) {
            EXPECT_EQ(data_files(target), target_before);
        } else {
            Tree expected = foreign;
            EXPECT_EQ(old_left, expected);
        }
        for (const auto &[rel, bytes] : foreign) EXPECT_EQ(old_left[rel], bytes) << rel;
        EXPECT_EQ(data_root_notice(nullptr), DATA_ROOT_AS_CHOSEN);
    }
    munmap(shared, sizeof(DataMoveProgress));
    // Both sides of the pointer were hit.
    EXPECT_GT(killed_copying, 0);
    RecordProperty("killed_copying", killed_copying);
    RecordProperty("killed_later", killed_later);
}

// The child ends itself at an exact moment of either stage (as kill -9 would:
// no destructor, no flush); the next start settles the move, and the move
// is then made again after the user deleted one session and edited another:
// the deleted one never comes back, the edit is not kept twice, and nothing
// of the killed move is taken for another computer's data.
int g_kill_stage = -1, g_kill_count = 0;

TEST_F(MoveTest, KilledInTheCopyOrTheRemovalThenTriedAgainKeepsOnlyTheUsersData) {
    const Tree source = kill_source();
    const int total = static_cast<int>(source.size());
    const Tree other = {{"2025/01/01/velu-000000", "40\n"}, {"2025/02/02/velu-010000", "7\n"}};
    std::mt19937 random(20261218);
    int rounds[3] = {0, 0, 0};
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        remove_tree(root);
        remove_tree(target);
        unlink((root + "/" + DATA_POINTER_NAME).c_str());
        put_tree(root, source);
        put_tree(target, other); // another computer's data
        g_kill_stage = round % 3 == 0 ? 0 : round % 3 == 1 ? 2 : 1;
        g_kill_count = g_kill_stage == 1 ? 0 : 1 + static_cast<int>(random() % static_cast<unsigned>(total - 1));
        fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            data_reset_root_for_test();
            data_move_set_hook_for_test([](int stage, int count) {
                if (stage == g_kill_stage && count == g_kill_count) raise(SIGKILL);
            });
            _exit(data_move(root.c_str(), target.c_str(), nullptr) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed at " << g_kill_stage;
        rounds[g_kill_stage]++;

        data_reset_root_for_test();
        const std::string now = data_root_dir();
        EXPECT_FALSE(exists(root + "/" + DATA_MOVE_JOURNAL_NAME));
        if (g_kill_stage == 0) {
            // Taken back: the old folder is the data folder, the other
            // computer's data as it was.
            ASSERT_EQ(now, root);
            EXPECT_EQ(data_files(root), source);
            EXPECT_EQ(data_files(target), other);
            // The user goes on, then moves again.
            Tree edited = source;
            edited.erase("2025/01/01/velu-000000");
            ASSERT_EQ(unlink((root + "/2025/01/01/velu-000000").c_str()), 0);
            edited["2025/03/03/velu-020000"] = "99\n";
            put_tree(root, {{"2025/03/03/velu-020000", "99\n"}});
            DataMoveProgress p;
            ASSERT_EQ(data_move(root.c_str(), target.c_str(), &p), 1);
            Tree expected = edited;
            // The other computer's sessions stay; where they differ, ours is kept twice.
            expected["2025/01/01/velu-000000"] = "40\n";
            expected["2025/02/02/velu-010000"] = "7\n";
            expected["2025/02/02/velu-010000.moved-2026-06-09"] = source.at("2025/02/02/velu-010000");
            EXPECT_EQ(data_files(target), expected);
            EXPECT_EQ(p.conflicts, 1);
        } else {
            // Finished: the new folder holds it all, the old one nothing of it.
            ASSERT_EQ(now, target);
            expect_holds(data_files(target), source, target);
            EXPECT_EQ(data_files(root), Tree{});
            for (const auto &[rel, bytes] : other) EXPECT_EQ(data_files(target)[rel], bytes) << rel;
        }
    }
    EXPECT_GT(rounds[0], 0);
    EXPECT_GT(rounds[1], 0);
    EXPECT_GT(rounds[2], 0);
}

// ---- What is the program's, and where it goes ----

// The data was once put straight into a folder of the user's (a sync
// folder with notes, documents and the sync tool's own files). Moving on
// carries only the program's files; the user's stay, every folder with them.
TEST_F(MoveTest, OnlyTheProgramsFilesMoveAndNoFolderOfTheUsersIsRemoved) {
    const std::string sync = base + "/Sync";
    const Tree theirs = {
        {"notes.txt", "n"},
        {"Documents/report.odt", "r"},
        {"Photos/2019/img.jpg", "i"},
        {".stignore", "s"},
        {".stfolder/marker", ""},
        {"2024/notes.txt", "in a year folder"},
        {"2024/05/todo", "in a month folder"},
        {"2024/05/01/photo.jpg", "in a day folder"},
        {"2024/5/01/velu-071502", "a month without its zero"},
        {"12/10/velu-100000", "no year above it"},
        {"2024/05/01/sub/velu-100000", "below a day"},
        {"2024/05/01/velux-100000", "not a session's name"},
        {"settings.txt", "not the settings"},
    };
    put_tree(sync, kSource);
    put_tree(sync, theirs);
    ASSERT_EQ(ensure_dir((sync + "/Empty").c_str()), 1);
    ASSERT_TRUE(write_text(root + "/" + DATA_POINTER_NAME, sync + "\n"));
    data_reset_root_for_test();
    ASSERT_EQ(std::string(data_root_dir()), sync);

    const std::string disk = base + "/NewDisk";
    ASSERT_EQ(ensure_dir(disk.c_str()), 1);
    ASSERT_EQ(data_move_check(sync.c_str(), disk.c_str(), nullptr), DATA_MOVE_OK);
    DataMoveProgress p;
    ASSERT_EQ(data_move(sync.c_str(), disk.c_str(), &p), 1);
    EXPECT_EQ(data_files(disk), kSource);
    EXPECT_EQ(data_files(sync), theirs);
    for (const char *folder : {"", "/Empty", "/.stfolder", "/Documents", "/Photos/2019", "/2024/05/01"})
        EXPECT_TRUE(exists(sync + folder)) << folder;
    // Named to the user: entries as found (a folder of theirs counts once).
    EXPECT_EQ(p.left_behind, 14);
    EXPECT_NE(std::string(p.left_example), "");
    EXPECT_EQ(std::string(data_root_dir()), disk);
}

struct PlaceCase {
    const char *name;
    Tree before;       // in the chosen folder
    std::string lands; // below the chosen folder: "" for itself
};

TEST_F(MoveTest, AFolderWithOtherThingsGetsTheDataInAFolderOfItsOwn) {
    const std::string home = base + "/home";
    ASSERT_EQ(ensure_dir(home.c_str()), 1);
    const char *was = std::getenv("HOME");
    const std::string old_home = was ? was : "";
    setenv("HOME", home.c_str(), 1);
    const std::vector<PlaceCase> cases = {
        {"empty", {}, ""},
        {"another computer's data", {{"2023/01/02/velu-101010", "5\n"}, {"settings.ini", "x\n"}}, ""},
        {"a conflict copy of the settings", {{"settings.sync-conflict-20261218-ABC.ini", "y\n"}}, ""},
        {"the user's notes", {{"notes.txt", "n"}}, "/Velu"},
        {"a sync tool's folder", {{".stfolder/x", ""}}, "/Velu"},
        {"a folder of its own already there", {{"notes.txt", "n"}, {"Velu/2023/01/02/velu-101010", "5\n"}}, "/Velu"},
    };
    for (const PlaceCase &c : cases) {
        SCOPED_TRACE(c.name);
        remove_tree(target);
        remove_tree(root);
        data_reset_root_for_test();
        put_tree(root, kSource);
        ASSERT_EQ(ensure_dir(target.c_str()), 1);
        put_tree(target, c.before);
        ASSERT_EQ(data_move_check(root.c_str(), target.c_str(), nullptr), DATA_MOVE_OK);
        EXPECT_EQ(data_move_destination(target.c_str()), target + c.lands);
        ASSERT_EQ(data_move(root.c_str(), target.c_str(), nullptr), 1);
        EXPECT_EQ(std::string(data_root_dir()), target + c.lands);
        Tree there = data_files(target + c.lands);
        expect_holds(there, kSource, c.lands);
        // The user's files are where they were, untouched.
        for (const auto &[rel, bytes] : c.before)
            if (rel.compare(0, 5, "Velu/") != 0) {
                EXPECT_EQ(data_files(target)[rel], bytes) << rel;
            }
    }
    // Nothing to carry yet: the folder of its own is made all the same, so
    // the next start finds the folder the pointer names.
    remove_tree(target);
    remove_tree(root);
    data_reset_root_for_test();
    data_root_dir();
    put_tree(target, {{"notes.txt", "n"}});
    ASSERT_EQ(data_move(root.c_str(), target.c_str(), nullptr), 1);
    data_reset_root_for_test();
    EXPECT_EQ(std::string(data_root_dir()), target + "/Velu");
    EXPECT_EQ(data_root_notice(nullptr), DATA_ROOT_AS_CHOSEN);
    // The home folder itself never takes the data straight in, even empty.
    remove_tree(home);
    ASSERT_EQ(ensure_dir(home.c_str()), 1);
    EXPECT_EQ(data_move_destination(home.c_str()), home + "/Velu");
    setenv("HOME", old_home.c_str(), 1);
}

struct TreeRefusal {
    const char *name;
    std::string to;
    int expected;
    std::string tree; // the root named to the user
};

TEST_F(MoveTest, AFolderInsideAnotherDataTreeIsRefusedNamingTheTreesRoot) {
    put_tree(root, kSource);
    const std::string other = base + "/Sync/Velu";
    put_tree(other, {{"2026/12/10/velu-080000", "50\n"}, {"settings.ini", "s\n"}});
    // Into the folder above, the data lands beside the tree there, merged.
    EXPECT_EQ(data_move_destination((base + "/Sync").c_str()), other);
    const std::vector<TreeRefusal> cases = {
        {"its year", other + "/2026", DATA_MOVE_IN_TREE, other},
        {"its month", other + "/2026/12", DATA_MOVE_IN_TREE, other},
        {"its day", other + "/2026/12/10", DATA_MOVE_IN_TREE, other},
        {"the tree itself", other, DATA_MOVE_OK, ""},
        {"the folder above it", base + "/Sync", DATA_MOVE_OK, ""},
        {"a system folder", "/etc", DATA_MOVE_SYSTEM, ""},
        {"below a system folder", "/usr/share", DATA_MOVE_SYSTEM, ""},
        {"the kernel's", "/proc/self", DATA_MOVE_SYSTEM, ""},
    };
    for (const TreeRefusal &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(data_move_check(root.c_str(), c.to.c_str(), nullptr), c.expected);
        EXPECT_EQ(data_move_tree_root(root.c_str(), c.to.c_str()), c.tree);
    }
    ASSERT_EQ(ensure_dir((other + "/extra").c_str()), 1);
    EXPECT_EQ(data_move_check(root.c_str(), (other + "/extra").c_str(), nullptr), DATA_MOVE_IN_TREE);
    EXPECT_EQ(data_move_tree_root(root.c_str(), (other + "/extra").c_str()), other);
    EXPECT_EQ(data_files(root), kSource);
}

// ---- Every kind kept twice, under a name the history reads ----

TEST_F(MoveTest, EveryKindKeptTwiceIsAConflictCopyOfItsFileWithItsMarks) {
    const std::string day = "2026/06/01/";
    put_tree(root, {{day + "velu-071502", "61\n"},
                    {day + "cont-071502", "61 12\n"},
                    {day + "velu-090000", "30\n"},
                    {day + "cont-090000", "30 5\n"},
                    {day + "table-100000", "kind co2\nA\n"},
                    {day + "velu-071502.sync-conflict-20260601-1-AB", "5\n"},
                    {day + "moved-2026-01-01-velu-110000~", "7\n"}});
    put_tree(target, {{day + "velu-071502", "62\n"},
                      {day + "cont-071502", "62 20\n"},
                      {day + "velu-090000", "30\n"},
                      {day + "cont-090000", "30 9\n"},
                      {day + "table-100000", "kind co2\nB\n"},
                      {day + "velu-071502.sync-conflict-20260601-1-AB", "6\n"}});
    DataMoveProgress p;
    ASSERT_EQ(data_move(root.c_str(), target.c_str(), &p), 1);
    const std::string m = ".moved-2026-06-09";
    const Tree expected = {
        {day + "velu-071502", "62\n"},
        {day + "cont-071502", "62 20\n"},
        {day + "velu-071502" + m, "61\n"},
        {day + "cont-071502" + m, "61 12\n"}, // with its session, under the same mark
        {day + "velu-090000", "30\n"},
        {day + "cont-090000", "30 9\n"},
        {day + "cont-090000" + m, "30 5\n"},
        {day + "table-100000", "kind co2\nB\n"},
        {day + "table-100000" + m, "kind co2\nA\n"},
        {day + "velu-071502.sync-conflict-20260601-1-AB", "6\n"},
        {day + "velu-071502.sync-conflict-20260601-1-AB" + m, "5\n"},
        {day + "velu-110000~.moved-2026-01-01", "7\n"}, // an earlier build's form, put right
    };
    EXPECT_EQ(data_files(target), expected);
    EXPECT_EQ(p.conflicts, 5);
    // Each name read back as a copy of the file it differs from.
    int h = 0, mi = 0, se = 0;
    for (const char *name : {"velu-071502.moved-2026-06-09", "velu-071502.sync-conflict-20260601-1-AB.moved-2026-06-09",
                             "velu-110000~.moved-2026-01-01"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(data_parse_conflict_name(name, &h, &mi, &se), 1);
    }
    for (const auto &[rel, bytes] : expected) {
        const std::string name = rel.substr(day.size());
        // Never a mark in front: every name starts with its own kind.
        EXPECT_TRUE(name.compare(0, 5, "velu-") == 0 || name.compare(0, 5, "cont-") == 0 ||
                    name.compare(0, 6, "table-") == 0)
            << name;
    }
}

// ---- The folder goes away and comes back ----

TEST_F(MoveTest, SessionsSavedWhileTheFolderWasAwayAreBroughtInWhenItIsBack) {
    const std::string disk = base + "/disk";
    put_tree(root, kSource);
    ASSERT_EQ(ensure_dir(disk.c_str()), 1);
    ASSERT_EQ(data_move(root.c_str(), disk.c_str(), nullptr), 1);
    // Unplugged: the default folder is used meanwhile, and a session saved.
    ASSERT_EQ(rename(disk.c_str(), (disk + "-away").c_str()), 0);
    data_reset_root_for_test();
    ASSERT_EQ(std::string(data_root_dir()), root);
    EXPECT_EQ(data_root_notice(nullptr), DATA_ROOT_POINTER_MISSING);
    EXPECT_EQ(data_root_away(), 1);
    const int holds[] = {77};
    char saved[512];
    ASSERT_EQ(data_save_session(holds, 1, saved, sizeof saved), 1);
    EXPECT_EQ(data_root_look_again(), 0); // still away
    // Plugged back in.
    ASSERT_EQ(rename((disk + "-away").c_str(), disk.c_str()), 0);
    EXPECT_EQ(data_root_look_again(), 1);
    EXPECT_EQ(std::string(data_root_dir()), disk);
    EXPECT_EQ(data_root_away(), 0);
    std::string where;
    EXPECT_EQ(data_stranded_sessions(&where), 1);
    EXPECT_EQ(where, root);
    DataMoveProgress p;
    ASSERT_EQ(data_gather_stranded(&p), 1);
    EXPECT_EQ(data_stranded_sessions(nullptr), 0);
    const std::string rel = std::string(saved).substr(root.size() + 1);
    EXPECT_EQ(read_text(disk + "/" + rel).value_or(""), "77\n");
    EXPECT_FALSE(exists(saved));
    // The pointer stays; the chosen folder's own files are as they were.
    EXPECT_EQ(read_text(root + "/" + DATA_POINTER_NAME).value_or(""), disk + "\n");
    expect_holds(data_files(disk), kSource, disk);
}

// The default folder is a link to a disk that is not plugged in: told as
// missing, nothing written anywhere, and found again once it is back.
TEST_F(MoveTest, ALinkToAMissingFolderIsToldAndNothingIsWritten) {
    const std::string disk = base + "/disk/Velu";
    remove_tree(root);
    ASSERT_EQ(symlink(disk.c_str(), root.c_str()), 0);
    data_reset_root_for_test();
    EXPECT_EQ(std::string(data_root_dir()), root);
    const char *path = nullptr;
    EXPECT_EQ(data_root_notice(&path), DATA_ROOT_LINK_MISSING);
    EXPECT_EQ(std::string(path), disk);
    EXPECT_EQ(data_root_away(), 1);
    const int holds[] = {77};
    EXPECT_EQ(data_save_session(holds, 1, nullptr, 0), 0);
    EXPECT_FALSE(exists(base + "/disk"));
    EXPECT_EQ(data_root_look_again(), 0);
    // Back.
    put_tree(disk, kSource);
    EXPECT_EQ(data_root_look_again(), 1);
    EXPECT_EQ(data_root_notice(nullptr), DATA_ROOT_AS_CHOSEN);
    EXPECT_EQ(read_text(std::string(data_root_dir()) + "/settings.ini").value_or(""), "speed 6\n");
    unlink(root.c_str());
}

} // namespace
