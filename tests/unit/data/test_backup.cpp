// Automatic backups on a temporary tree: one a day beside the data, the
// rotation to seven daily and eight weekly archives over two months of days
// (the store's clock moved through its test hook), a restore that brings the
// tree back, a failure that is reported, and the worker.
#include <dirent.h>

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

TEST_F(BackupTest, TheFolderLiesBesideTheData) { EXPECT_EQ(dir, base + "/Velu-backups"); }

TEST_F(BackupTest, SixtyDaysRotateToSevenDailyAndEightWeekly) {
    if (!data_zip_available()) GTEST_SKIP() << "no ZIP library";
    const time_t first = 1767225600; // 2026-01-01 00:00 UTC, a Thursday
    std::vector<time_t> days;
    for (int i = 0; i < 60; i++) {
        g_clock = first + (time_t)i * 86400 + 7 * 3600;
        days.push_back(g_clock);
        put("2026/" + date_of(g_clock).substr(5, 2) + "/" + date_of(g_clock).substr(8, 2) + "/velu-070000", "45\n");
        ASSERT_EQ(data_backup_due(dir.c_str(), g_clock), 1) << i;
        DataFailureInfo why;
        ASSERT_EQ(data_backup_write(dir.c_str(), g_clock, &why), 1) << i;
        // At most one a day.
        g_clock += 3 * 3600;
        EXPECT_EQ(data_backup_due(dir.c_str(), g_clock), 0) << i;
    }
    std::vector<std::string> kept = backups_in(dir);
    ASSERT_EQ(kept.size(), 15u);
    // The newest seven are the last seven days.
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(kept[kept.size() - 1 - i], "velu-backup-" + date_of(days[days.size() - 1 - i]) + ".zip");
    // The eight before them lie in eight different weeks, each its week's newest.
    std::set<long> weeks;
    for (size_t i = 0; i + 7 < kept.size(); i++) {
        struct tm t {};
        ASSERT_EQ(sscanf(kept[i].c_str(), "velu-backup-%d-%d-%d", &t.tm_year, &t.tm_mon, &t.tm_mday), 3);
        t.tm_year -= 1900;
        t.tm_mon -= 1;
        const long day = (long)(timegm(&t) / 86400);
        weeks.insert((day + 3) / 7);
        EXPECT_EQ((day + 3) % 7, 6) << kept[i] << " is not a Sunday, its week's last backup";
    }
    EXPECT_EQ(weeks.size(), 8u);
    // Nothing else was left behind.
    EXPECT_EQ(tree_files(dir).size(), 15u);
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
    EXPECT_EQ(data_delete_all_sessions(), 3);
    EXPECT_EQ(data_import_archive((dir + "/" + kept[0]).c_str()), 1);
    EXPECT_EQ(tree_files(root), before);
}

TEST_F(BackupTest, AFailureIsReportedAndLeavesNoBackup) {
    if (!data_zip_available()) GTEST_SKIP() << "no ZIP library";
    g_clock = 1767225600;
    put("2026/01/01/velu-070000", "45\n");
    // A file where the folder should be.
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
