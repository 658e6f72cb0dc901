// Moving the data into a folder of the user's choice: the copy, its check and
// the merge with a folder that already holds data (a table of targets), the
// refusals, ten years of sessions compared byte for byte, changes made while
// the copy runs, a stop, the pointer the next start follows (and what it does
// when the pointer leads nowhere), VELUMO_DATA_DIR, and a move killed at many
// moments in a child process.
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
    {"2024/05/01/velu-071502.marks", "12 40\n"}, // a sidecar the program may keep beside a session
    {"2024/05/02/velu-201000", "90\n"},
    {"2025/01/31/velu-060000", "30\n45\n60\n"},
    {"settings.ini", "speed 6\n"},
    {"programs.ini", "[calm]\n"},
    {"notes/unknown.bin", std::string("\0\1\2", 3)},
};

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
        {"empty", {}, {}, 7, 0, 0},
        {"same files", kSource, {}, 0, 7, 0},
        {"differing files",
         {{"2024/05/01/velu-071502", "99\n"},
          {"2024/05/01/velu-071502.marks", "1 2\n"},
          {"settings.ini", "speed 3\n"},
          {"2024/05/02/velu-201000", "90\n"}},
         {{"2024/05/01/velu-071502", "99\n"},
          {"2024/05/01/velu-071502.moved-2026-06-09", "61\n75\n"},
          {"2024/05/01/velu-071502.marks", "1 2\n"},
          {"2024/05/01/moved-2026-06-09-velu-071502.marks", "12 40\n"},
          {"settings.ini", "speed 3\n"},
          {"settings.ini.moved-2026-06-09", "speed 6\n"}},
         6,
         1,
         3},
        {"a conflict name taken",
         {{"2024/05/01/velu-071502", "99\n"}, {"2024/05/01/velu-071502.moved-2026-06-09", "98\n"}},
         {{"2024/05/01/velu-071502", "99\n"},
          {"2024/05/01/velu-071502.moved-2026-06-09", "98\n"},
          {"2024/05/01/velu-071502.moved-2026-06-09-2", "61\n75\n"}},
         7,
         0,
         1},
        {"unknown files", {{"foreign.txt", "x"}, {"2024/05/01/other", "y"}, {".stfolder/id", "z"}}, {}, 7, 0, 0},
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
        EXPECT_EQ(p.total.load(), 7);

        Tree expected = c.before;
        for (const auto &[rel, bytes] : kSource)
            if (!expected.count(rel)) expected[rel] = bytes;
        for (const auto &[rel, bytes] : c.expected) expected[rel] = bytes;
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
        {"inside the source", root + "/inner", DATA_MOVE_INSIDE},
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
        // Permissions do not bind root; the kernel's own folders still refuse.
        EXPECT_EQ(data_move_check(root.c_str(), "/sys/kernel", &error), DATA_MOVE_NOT_WRITABLE);
        EXPECT_EQ(error, EACCES);
    }
    // A copy that fails half-way (a file where a year's folder must go).
    put_tree(target, {{"2025", "not a folder"}});
    const Tree target_before = data_files(target);
    DataMoveProgress p;
    EXPECT_EQ(data_move(root.c_str(), target.c_str(), &p), 0);
    EXPECT_EQ(p.why.failure, DATA_FAIL_SYSTEM);
    EXPECT_EQ(data_files(root), kSource);
    EXPECT_EQ(data_files(target), target_before);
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

TEST_F(MoveTest, MovingBackHomeRemovesThePointer) {
    put_tree(root, kSource);
    ASSERT_EQ(ensure_dir(target.c_str()), 1);
    ASSERT_EQ(data_move(root.c_str(), target.c_str(), nullptr), 1);
    ASSERT_TRUE(exists(root + "/" + DATA_POINTER_NAME));
    ASSERT_EQ(data_move(target.c_str(), root.c_str(), nullptr), 1);
    EXPECT_FALSE(exists(root + "/" + DATA_POINTER_NAME));
    EXPECT_FALSE(exists(target)); // emptied and removed
    EXPECT_EQ(data_files(root), kSource);
    data_reset_root_for_test();
    EXPECT_EQ(std::string(data_root_path()), root);
}

// The default folder (with the pointer) lies inside the tree once the data
// moved to the folder above it; moving on from there carries every file but
// the pointer, which must still name the data afterwards.
TEST_F(MoveTest, APointerInsideTheMovedTreeStaysAndNamesTheNewFolder) {
    put_tree(root, kSource);
    ASSERT_EQ(data_move(root.c_str(), base.c_str(), nullptr), 1);
    ASSERT_EQ(read_text(root + "/" + DATA_POINTER_NAME).value_or(""), base + "\n");
    const std::string other = base + "-other";
    ASSERT_EQ(ensure_dir(other.c_str()), 1);
    ASSERT_EQ(data_move(base.c_str(), other.c_str(), nullptr), 1);
    EXPECT_EQ(read_text(root + "/" + DATA_POINTER_NAME).value_or(""), other + "\n");
    EXPECT_EQ(data_files(other), kSource);
    data_reset_root_for_test();
    EXPECT_EQ(std::string(data_root_path()), other);
    remove_tree(other);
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

TEST_F(MoveTest, AMoveKilledAtAnyMomentLosesNothingAndTheNextStartFindsOneWholeFolder) {
    Tree source;
    for (int i = 0; i < 120; ++i) {
        char rel[64];
        std::snprintf(rel, sizeof rel, "2025/%02d/%02d/velu-%02d0000", 1 + i % 12, 1 + i % 28, i % 24);
        source[rel] = std::to_string(40 + i) + "\n";
        source[std::string(rel) + ".marks"] = "m" + std::to_string(i) + "\n";
    }
    source["settings.ini"] = "speed 6\n";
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
        ASSERT_EQ(ensure_dir(target.c_str()), 1);
        // Half the target already holds some of it, some with other bytes.
        if (round % 2) put_tree(target, {{"2025/01/01/velu-000000", "40\n"}, {"2025/02/02/velu-010000", "7\n"}});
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

        // The next start: one folder, holding every file with its bytes.
        data_reset_root_for_test();
        const std::string now = data_root_path();
        ASSERT_TRUE(now == root || now == target) << now;
        const Tree there = data_files(now);
        const Tree old_files = data_files(root), new_files = data_files(target);
        for (const auto &[rel, bytes] : source) {
            auto it = there.find(rel);
            const bool whole = it != there.end() && it->second == bytes;
            // Merged with other bytes: kept under the conflict name.
            const bool as_conflict =
                there.count(rel + ".moved-2026-06-09") && there.at(rel + ".moved-2026-06-09") == bytes;
            EXPECT_TRUE(whole || as_conflict) << rel << " in " << now;
            EXPECT_TRUE(old_files.count(rel) || new_files.count(rel)) << rel;
        }
        EXPECT_EQ(data_root_notice(nullptr), DATA_ROOT_AS_CHOSEN);
    }
    munmap(shared, sizeof(DataMoveProgress));
    // Both sides of the pointer were hit.
    EXPECT_GT(killed_copying, 0);
    RecordProperty("killed_copying", killed_copying);
    RecordProperty("killed_later", killed_later);
}

} // namespace
