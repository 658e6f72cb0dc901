// The kept session list staying true to the disk, with the kernel's change
// reports, with polling alone, and when the kernel runs out of watches: the program's own edits show at the next
// refresh, other programs' changes (new files, rewrites in place, removed
// days, new years) within a second of refreshes, and the list always equals
// a fresh scan.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/scratch_data_dir.h"
#include "data/data.h"
#include "history/history.h"

namespace fs = std::filesystem;

namespace {

class KeptListTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        root_ = data_root_dir();
        history_set_notify_for_test(GetParam());
        app_ = new AppState{};
        history_init(app_);
    }
    void TearDown() override {
        delete app_;
        history_set_notify_for_test(1);
    }
    std::string put(const std::string &rel, const std::string &text) {
        fs::path p = fs::path(root_) / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p.string();
    }
    // The kept list, after at most a second of refreshes, equals a fresh scan.
    ::testing::AssertionResult settles() {
        std::vector<HistoryEntry> fresh;
        history_scan(fresh);
        for (int frame = 0; frame <= 61; frame++) {
            history_refresh();
            if (same(history_entries(), fresh)) return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "kept " << history_entries().size() << " entries, disk has " << fresh.size();
    }
    static bool same(const std::vector<HistoryEntry> &a, const std::vector<HistoryEntry> &b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); i++)
            if (memcmp(&a[i], &b[i], sizeof a[i]) != 0) return false;
        return true;
    }
    ScratchDataDir scratch_{"history-list"};
    std::string root_;
    AppState *app_ = nullptr;
};

TEST_P(KeptListTest, ReportsMatchTheKernelsOffer) {
    put("2026/12/01/velu-070000", "45\n");
    put("2026/12/02/velu-070000", "45\n");
    history_refresh();
    EXPECT_EQ(history_entries().size(), 2u);
#ifdef __linux__
    EXPECT_EQ(history_uses_notify(), GetParam() == 1 ? 1 : 0);
#else
    EXPECT_EQ(history_uses_notify(), 0);
#endif
}

TEST_P(KeptListTest, OwnEditsShowAtTheNextRefresh) {
    std::string a = put("2026/12/01/velu-070000", "45\n50\n");
    put("2026/12/01/velu-090000", "33\n");
    put("2026/11/30/velu-070000", "20\n");
    history_refresh();
    ASSERT_EQ(history_entries().size(), 3u);

    // A hold corrected through the editor's rules.
    const HistoryEntry *e = history_find_entry(a.c_str());
    ASSERT_NE(e, nullptr);
    history_open_round_edit(app_, e, 1);
    snprintf(app_->history.edit_text, sizeof app_->history.edit_text, "61");
    ASSERT_EQ(history_commit_edit(app_, e), 1);
    history_refresh();
    e = history_find_entry(a.c_str());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->holds[1], 61);

    // A new time moves the session within its day's order at once.
    history_open_time_edit(app_, e);
    snprintf(app_->history.edit_text, sizeof app_->history.edit_text, "10:00");
    ASSERT_EQ(history_commit_edit(app_, e), 1);
    history_refresh();
    ASSERT_EQ(history_entries().size(), 3u);
    EXPECT_STREQ(history_entries()[0].path, (root_ + "/2026/12/01/velu-100000").c_str());
    EXPECT_EQ(history_find_entry(a.c_str()), nullptr);

    // The last round of a day's only other session goes with its file.
    const HistoryEntry *other = history_find_entry((root_ + "/2026/11/30/velu-070000").c_str());
    ASSERT_NE(other, nullptr);
    history_request_delete(app_, other, HISTORY_DELETE_ROUND, 0);
    ASSERT_EQ(history_confirm_delete(app_), 1);
    history_refresh();
    EXPECT_EQ(history_entries().size(), 2u);
    EXPECT_TRUE(settles());
}

TEST_P(KeptListTest, OutsideChangesShowWithinASecond) {
    for (int d = 1; d <= 20; d++) {
        char rel[64];
        snprintf(rel, sizeof rel, "2026/12/%02d/velu-070000", d);
        put(rel, "30\n");
    }
    history_refresh();
    ASSERT_EQ(history_entries().size(), 20u);

    struct Case {
        const char *what;
        void (*change)(const std::string &root);
    } cases[] = {
        {"a new session in a known day",
         [](const std::string &r) { std::ofstream(r + "/2026/12/05/velu-080000") << "31\n"; }},
        {"a rewrite in place",
         [](const std::string &r) {
             usleep(20000); // a new modification time even on coarse clocks
             std::ofstream(r + "/2026/12/07/velu-070000") << "77\n";
         }},
        {"a new day",
         [](const std::string &r) {
             fs::create_directories(r + "/2026/12/24");
             std::ofstream(r + "/2026/12/24/velu-070000") << "12\n";
         }},
        {"a new year",
         [](const std::string &r) {
             fs::create_directories(r + "/2027/01/01");
             std::ofstream(r + "/2027/01/01/velu-070000") << "13\n";
         }},
        {"a day removed and made again",
         [](const std::string &r) {
             fs::remove_all(r + "/2026/12/06");
             fs::create_directories(r + "/2026/12/06");
             std::ofstream(r + "/2026/12/06/velu-090000") << "44\n";
         }},
        {"a session added to the day made again",
         [](const std::string &r) { std::ofstream(r + "/2026/12/06/velu-100000") << "45\n"; }},
        {"a removed day", [](const std::string &r) { fs::remove_all(r + "/2026/12/03"); }},
        {"a removed month", [](const std::string &r) { fs::remove_all(r + "/2026/12"); }},
        {"a file emptied",
         [](const std::string &r) {
             usleep(20000);
             std::ofstream(r + "/2027/01/01/velu-070000", std::ios::trunc);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.change(root_);
        EXPECT_TRUE(settles());
    }
    EXPECT_TRUE(history_entries().empty());
}

TEST_P(KeptListTest, ManyDaysChangedAtOnce) {
    for (int d = 1; d <= 28; d++)
        for (int m : {1, 2}) {
            char rel[64];
            snprintf(rel, sizeof rel, "2026/%02d/%02d/velu-070000", m, d);
            put(rel, "30\n");
        }
    history_refresh();
    ASSERT_EQ(history_entries().size(), 56u);
    // Another program rewrites every file (a restored backup).
    usleep(20000);
    for (int d = 1; d <= 28; d++)
        for (int m : {1, 2}) {
            char rel[64];
            snprintf(rel, sizeof rel, "2026/%02d/%02d/velu-070000", m, d);
            put(rel, "31\n32\n");
        }
    EXPECT_TRUE(settles());
    // The store deletes everything: the very next refresh shows it.
    EXPECT_EQ(data_delete_all_sessions(), 56);
    history_refresh();
    EXPECT_TRUE(history_entries().empty());
}

TEST_P(KeptListTest, SavesOfTheStoreShowAtTheNextRefresh) {
    history_refresh();
    int holds[2] = {40, 41};
    ASSERT_EQ(data_save_session(holds, 2, nullptr, 0), 1);
    history_refresh();
    ASSERT_EQ(history_entries().size(), 1u);
    EXPECT_EQ(history_entries()[0].holds[1], 41);
    // Writes beside the years (the settings file) change nothing.
    std::ofstream(root_ + "/settings.ini") << "theme 1\n";
    EXPECT_TRUE(settles());
    EXPECT_EQ(history_entries().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Modes, KeptListTest, ::testing::Values(1, 0, 2), [](const ::testing::TestParamInfo<int> &i) {
    return i.param == 1 ? "Reported" : i.param == 0 ? "Polled" : "WatchesRunOut";
});

} // namespace
