// Automatic backups on a temporary tree: one a day in the data folder's own
// backups folder, the rotation to seven daily and eight weekly archives over
// two months of days (the store's clock moved through its test hook), the
// archive names of computers and sync tools, two data folders side by side,
// two computers in one folder, leftovers of killed backups, the older
// builds' folder, a move, a restore that brings the tree back, a failure
// that is reported, and the worker.
#include <dirent.h>
#include <sys/time.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "data_fixture.h"

using namespace data_test;

namespace {

time_t g_clock = 0;
time_t fake_clock() { return g_clock; }

std::vector<std::string> backups_in(const std::string &dir) {
    std::vector<std::string> out;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d))
            if (std::string(e->d_name).rfind("velu-backup-", 0) == 0) out.push_back(e->d_name);
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string date_of(time_t t) {
    struct tm tm;
    gmtime_r(&t, &tm);
    char buf[16];
    strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

class BackupTest : public DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        data_backup_set_dir(nullptr);
        data_set_clock_for_test(fake_clock);
        dir = data_backup_dir();
    }
    void TearDown() override {
        data_backup_poll(nullptr, true);
        data_backup_set_dir(nullptr);
        DataTest::TearDown();
    }
    std::string dir;
};

std::string own_name(time_t t) { return "velu-backup-" + data_backup_computer() + "-" + date_of(t) + ".zip"; }

TEST_F(BackupTest, EachDataFolderHasAFolderOfItsOwnInThisComputersPlace) {
    // Under the default data location, named for the data folder.
    EXPECT_EQ(dir.rfind(base + "/Velu-backups/Velu-", 0), 0u) << dir;
    EXPECT_EQ(data_backup_dir_for(root.c_str()), dir);
    // Two data folders with one parent: two folders, both apart from the data.
    const std::string a = data_backup_dir_for((base + "/Sync/Velu").c_str());
    const std::string b = data_backup_dir_for((base + "/Sync/Velu2").c_str());
    const std::string c = data_backup_dir_for((base + "/Other/Velu").c_str());
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a.rfind(base + "/Velu-backups/Velu-", 0), 0u) << a;
    EXPECT_EQ(data_backup_dir_for((base + "/Sync/Velu/").c_str()), a);
    // A folder the user chose holds one folder per data folder too.
    data_backup_set_dir((base + "/Chosen").c_str());
    EXPECT_EQ(data_backup_dir().rfind(base + "/Chosen/Velu-", 0), 0u) << data_backup_dir();
    EXPECT_EQ(data_backup_legacy_dir(), base + "/Chosen");
    data_backup_set_dir(nullptr);
    EXPECT_EQ(data_backup_legacy_dir(), base + "/Velu-backups");
}

TEST_F(BackupTest, ArchiveNamesTellTheComputerTheDayAndACopy) {
    struct Case {
        const char *name;
        int ok;
        const char *computer;
        const char *date;
        int copy;
    };
    const Case cases[] = {
        {"velu-backup-2026-03-01.zip", 1, "", "2026-03-01", 0},
        {"velu-backup-laptop-a1b2c3-2026-03-01.zip", 1, "laptop-a1b2c3", "2026-03-01", 0},
        {"velu-backup-my-box-2-a1b2c3-2024-02-29.zip", 1, "my-box-2-a1b2c3", "2024-02-29", 0},
        {"velu-backup-laptop-a1b2c3-2026-03-01.sync-conflict-20260301-101010-ABCDEFG.zip", 1, "laptop-a1b2c3",
         "2026-03-01", 1},
        {"velu-backup-2026-03-01.sync-conflict-20260301-101010-ABCDEFG.zip", 1, "", "2026-03-01", 1},
        {"velu-backup-laptop-a1b2c3-2026-03-01 (conflicted copy 2026-03-02).zip", 1, "laptop-a1b2c3", "2026-03-01", 1},
        {"velu-backup-laptop-a1b2c3-2026-03-01.zip~", 1, "laptop-a1b2c3", "2026-03-01", 1},
        {"velu-backup-2025-02-29.zip", 0, "", "", 0},       // no such day
        {"velu-backup-2026-03-01.zip.txt", 0, "", "", 0},   // something else
        {"velu-backup-2026-03-01.tar", 0, "", "", 0},       // not an archive of ours
        {".velu-backup-2026-03-01.zip.part", 0, "", "", 0}, // a write under way
        {"velu-backup-lap top-2026-03-01.zip", 0, "", "", 0},
        {"velu-backup--2026-03-01.zip", 0, "", "", 0},
        {"notes.zip", 0, "", "", 0},
    };
    for (const Case &c : cases) {
        char computer[64] = "?";
        long day = -1;
        int copy = -1;
        ASSERT_EQ(data_parse_backup_name(c.name, computer, sizeof computer, &day, &copy), c.ok) << c.name;
        if (!c.ok) continue;
        EXPECT_STREQ(computer, c.computer) << c.name;
        EXPECT_EQ(date_of((time_t)day * 86400), c.date) << c.name;
        EXPECT_EQ(copy, c.copy) << c.name;
    }
    // This computer's own name reads back as its own.
    char computer[64];
    ASSERT_EQ(data_parse_backup_name(own_name(1767225600).c_str(), computer, sizeof computer, nullptr, nullptr), 1);
    EXPECT_EQ(computer, data_backup_computer());
}

// The days a rotation promises to keep of consecutive daily backups ending on
// last: the seven newest, then the newest of each of the eight weeks (Monday
// to Sunday) before the week the oldest of those lies in.
std::set<std::string> promised(long first, long last) {
    std::set<std::string> out;
    for (long d = last; d > last - 7; d--) out.insert(date_of((time_t)d * 86400));
    const long oldest = last - 6;
    // Monday of the oldest daily's week; 1970-01-01 was a Thursday.
    const long monday = oldest - ((oldest + 3) % 7);
    for (int w = 1; w <= 8; w++) {
        const long sunday = monday - 7 * (w - 1) - 1;
        if (sunday >= first) out.insert(date_of((time_t)sunday * 86400));
    }
    return out;
}

TEST_F(BackupTest, SixtyDaysRotateToSevenDailyAndEightWeekly) {
    if (!data_zip_available()) GTEST_SKIP() << "no ZIP library";
    put("2026/01/01/velu-070000", "45\n");
    // Every weekday the sixty days may end on.
    for (int shift = 0; shift < 7; shift++) {
        remove_tree(dir);
        const long first = 1767225600 / 86400 + shift; // 2026-01-01 a Thursday, then the days after
        std::set<std::string> names;
        for (long day = first; day < first + 60; day++) {
            g_clock = (time_t)day * 86400 + 7 * 3600;
            ASSERT_EQ(data_backup_due(dir.c_str(), g_clock), 1) << day;
            DataFailureInfo why;
            ASSERT_EQ(data_backup_write(dir.c_str(), g_clock, &why), 1) << day;
            // At most one a day.
            g_clock += 3 * 3600;
            EXPECT_EQ(data_backup_due(dir.c_str(), g_clock), 0) << day;
        }
        std::set<std::string> want;
        for (const std::string &d : promised(first, first + 59))
            want.insert("velu-backup-" + data_backup_computer() + "-" + d + ".zip");
        const std::vector<std::string> kept = backups_in(dir);
        EXPECT_EQ(std::set<std::string>(kept.begin(), kept.end()), want) << "ending " << date_of(g_clock);
        // Seven dailies and seven or eight weeks (the eighth lies before the
        // first day when the dailies' week began early in it).
        EXPECT_GE(want.size(), 14u);
        // Nothing else was left behind.
        EXPECT_EQ(tree_files(dir).size(), want.size());
    }
}

TEST_F(BackupTest, TwoComputersInOneChosenFolderNeverTouchEachOthersArchives) {
    if (!data_zip_available()) GTEST_SKIP() << "no ZIP library";
    put("2026/01/01/velu-070000", "45\n");
    data_backup_set_dir((base + "/Sync/Backups").c_str());
    const std::string shared = data_backup_dir();
    const long first = 1767225600 / 86400;
    // Both write every day of a month into one folder.
    for (long day = first; day < first + 30; day++) {
        g_clock = (time_t)day * 86400 + 8 * 3600;
        for (const char *computer : {"alpha-111111", "beta-222222"}) {
            data_backup_set_computer_for_test(computer);
            ASSERT_EQ(data_backup_due(shared.c_str(), g_clock), 1) << computer << day;
            ASSERT_EQ(data_backup_write(shared.c_str(), g_clock, nullptr), 1) << computer << day;
        }
        // A sync tool's copy of one of alpha's, made on its third day.
        if (day == first + 2) {
            const std::string copy =
                "velu-backup-alpha-111111-" + date_of(g_clock) + ".sync-conflict-20260103-101010-ABCDEFG.zip";
            ASSERT_TRUE(write_text(shared + "/" + copy, "PK"));
        }
    }
    // Another program's file in the folder.
    ASSERT_TRUE(write_text(shared + "/velu-backup-notes.txt", "mine"));
    data_backup_set_computer_for_test("beta-222222");
    data_backup_rotate(shared.c_str());
    int alpha = 0, beta = 0, copies = 0;
    for (const std::string &n : backups_in(shared)) {
        alpha += n.find("alpha-") != std::string::npos;
        beta += n.find("beta-") != std::string::npos;
        copies += n.find("sync-conflict") != std::string::npos;
    }
    // alpha rotated its own archives (the copy of an old day went with them);
    // beta's rotation left alpha's alone, and both kept the promised set.
    EXPECT_EQ(beta, 7 + 3) << "beta keeps 7 dailies and the 3 full weeks before";
    EXPECT_EQ(alpha, 7 + 3);
    EXPECT_EQ(copies, 0);
    EXPECT_TRUE(exists(shared + "/velu-backup-notes.txt"));
    data_backup_set_computer_for_test(nullptr);
}

TEST_F(BackupTest, TwoDataFoldersWithOneParentBackUpApart) {
    if (!data_zip_available()) GTEST_SKIP() << "no ZIP library";
    g_clock = 1767225600 + 9 * 3600;
    std::map<std::string, std::string> folders = {{"first", "45\n"}, {"second", "61\n62\n"}};
    std::map<std::string, std::string> archives;
    for (const auto &[name, holds] : folders) {
        const std::string data = base + "/Sync/" + name;
        setenv("VELUMO_DATA_DIR", data.c_str(), 1);
        data_reset_root_for_test();
        ASSERT_EQ(std::string(data_root_dir()), data);
        root = data;
        put("2026/01/01/velu-070000", holds);
        ASSERT_EQ(data_backup_start(), 1) << name;
        ASSERT_EQ(data_backup_poll(nullptr, true), 1) << name;
        const std::vector<std::string> kept = backups_in(data_backup_dir());
        ASSERT_EQ(kept.size(), 1u) << name;
        EXPECT_EQ(data_backup_restore_dir(), data_backup_dir());
        archives[name] = data_backup_dir() + "/" + kept[0];
    }
    EXPECT_NE(archives["first"], archives["second"]);
    // Each archive restores its own folder's session.
    for (const auto &[name, holds] : folders) {
        const std::string data = base + "/Sync/" + name;
        setenv("VELUMO_DATA_DIR", data.c_str(), 1);
        data_reset_root_for_test();
        root = data_root_dir();
        ASSERT_EQ(data_delete_all_sessions(), 1);
        ASSERT_EQ(data_import_archive(archives[name].c_str()), 1);
        EXPECT_EQ(read_text(data + "/2026/01/01/velu-070000"), holds) << name;
    }
    unsetenv("VELUMO_DATA_DIR");
}

TEST_F(BackupTest, LeftoversOfAKilledBackupGoAndNothingElse) {
    const std::string day = "2026-01-01";
    const std::string own = "velu-backup-" + data_backup_computer() + "-" + day + ".zip";
    const std::string other = "velu-backup-beta-222222-" + day + ".zip";
    ASSERT_EQ(ensure_dir(dir.c_str()), 1);
    struct Case {
        std::string name;
        bool old;
        bool goes;
    };
    const std::vector<Case> cases = {
        {"." + std::string(".") + own + ".part.tmp-a1B2c3", true, true}, // killed in the write
        {"." + own + ".part", true, true},                               // killed before the rename
        {"." + own + ".tmp-Zz9yY8", true, true},
        {"..velu-backup-" + day + ".zip.part.tmp-q1w2e3", true, true}, // an older build's
        {"." + own + ".part.tmp-young1", false, false},                // may still be written
        {".." + other + ".part.tmp-a1B2c3", true, false},              // another computer's
        {".notes.txt.tmp-a1B2c3", true, false},                        // not a backup
        {".hidden", true, false},
        {"notes.txt", true, false},
        {own, true, false}, // the archive itself
    };
    const time_t old = std::time(nullptr) - 3600;
    for (const Case &c : cases) {
        ASSERT_TRUE(write_text(dir + "/" + c.name, "x")) << c.name;
        if (c.old) {
            struct utimbuf t {
                old, old
            };
            ASSERT_EQ(utime((dir + "/" + c.name).c_str(), &t), 0);
        }
    }
    EXPECT_EQ(data_backup_remove_stale_temps(dir.c_str()), 4);
    for (const Case &c : cases) EXPECT_EQ(exists(dir + "/" + c.name), !c.goes) << c.name;
}

TEST_F(BackupTest, OlderBuildsBackupsAreReadRotatedAndOffered) {
    if (!data_zip_available()) GTEST_SKIP() << "no ZIP library";
    put("2026/01/01/velu-070000", "45\n");
    // An older build kept twenty days of backups beside the data folder.
    const std::string legacy = data_backup_legacy_dir();
    ASSERT_EQ(ensure_dir(legacy.c_str()), 1);
    const long first = 1767225600 / 86400;
    for (long day = first; day < first + 20; day++)
        ASSERT_TRUE(write_text(legacy + "/velu-backup-" + date_of((time_t)day * 86400) + ".zip", "PK"));
    ASSERT_TRUE(write_text(legacy + "/velu-backup-beta-222222-2026-01-05.zip", "PK")); // not ours
    EXPECT_GT(data_backup_last(dir.c_str(), legacy.c_str()), 0);
    EXPECT_EQ(data_backup_restore_dir(), legacy);
    // Five more days in the new place: the old ones rotate with them.
    for (long day = first + 20; day < first + 25; day++) {
        g_clock = (time_t)day * 86400 + 7 * 3600;
        ASSERT_EQ(data_backup_write(dir.c_str(), g_clock, nullptr, legacy.c_str()), 1);
    }
    EXPECT_EQ(data_backup_restore_dir(), dir);
    const std::vector<std::string> old_kept = backups_in(legacy);
    // Dailies: 01-25..01-21 (new) and 01-20, 01-19 (old); 01-19 is a Monday,
    // so the weeks before keep their newest: 01-18, 01-11 and 01-04. Another
    // computer's archive stays.
    const std::set<std::string> want = {"velu-backup-2026-01-20.zip", "velu-backup-2026-01-19.zip",
                                        "velu-backup-2026-01-18.zip", "velu-backup-2026-01-11.zip",
                                        "velu-backup-2026-01-04.zip", "velu-backup-beta-222222-2026-01-05.zip"};
    EXPECT_EQ(std::set<std::string>(old_kept.begin(), old_kept.end()), want);
}

TEST_F(BackupTest, BackupsFollowTheDataOnAMove) {
    if (!data_zip_available()) GTEST_SKIP() << "no ZIP library";
    put("2026/01/01/velu-070000", "45\n");
    g_clock = 1767225600 + 9 * 3600;
    ASSERT_EQ(data_backup_write(dir.c_str(), g_clock, nullptr), 1);
    // And one an older build left beside the data.
    const std::string legacy = data_backup_legacy_dir();
    ASSERT_TRUE(write_text(legacy + "/velu-backup-2025-12-31.zip", "PK"));
    // This computer's own settings stay where they are.
    ASSERT_TRUE(write_text(root + "/" + DATA_COMPUTER_FILE, "fullscreen 1\n"));
    const std::string target = base + "/Elsewhere/Velu";
    ASSERT_EQ(data_move(root.c_str(), target.c_str(), nullptr), 1);
    EXPECT_EQ(read_text(root + "/" + DATA_COMPUTER_FILE), "fullscreen 1\n");
    EXPECT_FALSE(exists(target + "/" + DATA_COMPUTER_FILE));
    const std::string moved = data_backup_dir();
    EXPECT_NE(moved, dir);
    EXPECT_EQ(moved, data_backup_dir_for(target.c_str()));
    const std::vector<std::string> kept = backups_in(moved);
    EXPECT_EQ(kept, (std::vector<std::string>{"velu-backup-2025-12-31.zip", own_name(g_clock)}));
    EXPECT_FALSE(exists(dir));
    EXPECT_EQ(data_backup_restore_dir(), moved);
    EXPECT_GT(data_backup_last(moved.c_str(), data_backup_legacy_dir().c_str()), 0);
}

TEST_F(BackupTest, RestoreBringsBackTheTree) {
    if (!data_zip_available()) GTEST_SKIP() << "no ZIP library";
    g_clock = 1767225600 + 12 * 3600;
    put("2025/12/31/velu-235959", "61\n62\n");
    put("2026/01/01/velu-070000", "45\n");
    put("2026/01/01/velu-070001", "46\n47\n48\n");
    const auto before = tree_files(root);
    ASSERT_EQ(data_backup_write(dir.c_str(), g_clock, nullptr), 1);
    const std::vector<std::string> kept = backups_in(dir);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], own_name(g_clock));
    EXPECT_EQ(data_delete_all_sessions(), 3);
    EXPECT_EQ(data_import_archive((dir + "/" + kept[0]).c_str()), 1);
    EXPECT_EQ(tree_files(root), before);
}

TEST_F(BackupTest, AFailureIsReportedAndLeavesNoBackup) {
    if (!data_zip_available()) GTEST_SKIP() << "no ZIP library";
    g_clock = 1767225600;
    put("2026/01/01/velu-070000", "45\n");
    // A file where the folder should be.
    ASSERT_EQ(ensure_dir(dir.substr(0, dir.rfind('/')).c_str()), 1);
    ASSERT_TRUE(write_text(dir, "not a folder"));
    DataFailureInfo why;
    EXPECT_EQ(data_backup_write(dir.c_str(), g_clock, &why), 0);
    EXPECT_NE(why.failure, DATA_FAIL_NONE);
    EXPECT_EQ(data_backup_due(dir.c_str(), g_clock), 1);
}

TEST_F(BackupTest, TheWorkerWritesOnceADay) {
    if (!data_zip_available()) GTEST_SKIP() << "no ZIP library";
    g_clock = 1767225600 + 9 * 3600;
    EXPECT_EQ(data_backup_start(), 0); // nothing to back up yet
    put("2026/01/01/velu-070000", "45\n");
    ASSERT_EQ(data_backup_start(), 1);
    EXPECT_EQ(data_backup_start(), 0); // one at a time
    EXPECT_EQ(data_backup_poll(nullptr, true), 1);
    EXPECT_EQ(data_backup_poll(nullptr, true), 0); // told once
    EXPECT_EQ(data_backup_start(), 0);             // today's is there
    g_clock += 86400;
    ASSERT_EQ(data_backup_start(), 1);
    EXPECT_EQ(data_backup_poll(nullptr, true), 1);
    EXPECT_EQ(backups_in(dir).size(), 2u);

    // A failed backup is reported once.
    g_clock += 86400;
    const std::string elsewhere = base + "/blocked";
    ASSERT_TRUE(write_text(elsewhere, "x"));
    data_backup_set_dir((elsewhere + "/inside").c_str());
    ASSERT_EQ(data_backup_start(), 1);
    DataFailureInfo why;
    EXPECT_EQ(data_backup_poll(&why, true), -1);
    EXPECT_EQ(data_backup_poll(&why, true), 0);
}

} // namespace
