// The kept session list staying true to the disk, with the kernel's change
// reports, with polling alone, and when the kernel runs out of watches: the program's own edits show at the next
// refresh, other programs' changes (new files, rewrites in place, removed
// days, new years) within a second of refreshes, and the list always equals
// a fresh scan.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "common/scratch_data_dir.h"
#include "data/data.h"
#include "history/history.h"
#include "history/progress_stats.h"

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

// A sync tool bringing sessions from another machine never writes a file in
// place: it writes a temporary name and renames it over the session, and a
// day, month or year it did not have yet arrives as a folder made elsewhere
// with the files already inside, renamed into the tree. Each shows within a
// second of refreshes (at the next refresh where the kernel reports), and the
// Progress figures move with it.
TEST_P(KeptListTest, SyncToolWritesShowWithoutARestart) {
    put("2026/12/01/velu-070000", "30\n");
    history_refresh();
    ASSERT_EQ(history_entries().size(), 1u);
    const std::string staging = root_ + "/../staging";
    struct Case {
        const char *what;
        void (*change)(const std::string &root, const std::string &staging);
        size_t sessions;
        int best;
    } cases[] = {
        {"a temporary file renamed into a known day",
         [](const std::string &r, const std::string &) {
             std::ofstream(r + "/2026/12/01/.syncthing.velu-080000.tmp") << "41\n";
             fs::rename(r + "/2026/12/01/.syncthing.velu-080000.tmp", r + "/2026/12/01/velu-080000");
         },
         2, 41},
        {"a temporary file renamed over a session",
         [](const std::string &r, const std::string &) {
             std::ofstream(r + "/2026/12/01/.velu-070000.Xa81b2") << "55\n";
             fs::rename(r + "/2026/12/01/.velu-070000.Xa81b2", r + "/2026/12/01/velu-070000");
         },
         2, 55},
        {"a day made elsewhere with its sessions, renamed in",
         [](const std::string &r, const std::string &s) {
             fs::create_directories(s + "/02");
             std::ofstream(s + "/02/velu-070000") << "60\n";
             std::ofstream(s + "/02/velu-090000") << "20\n";
             fs::rename(s + "/02", r + "/2026/12/02");
         },
         4, 60},
        {"a year made elsewhere with months and days, renamed in",
         [](const std::string &r, const std::string &s) {
             fs::create_directories(s + "/2027/01/03");
             std::ofstream(s + "/2027/01/03/velu-070000") << "70\n";
             fs::rename(s + "/2027", r + "/2027");
         },
         5, 70},
        {"a day folder made in place with a file at once",
         [](const std::string &r, const std::string &) {
             fs::create_directories(r + "/2027/01/04");
             std::ofstream(r + "/2027/01/04/.velu-070000.tmp") << "80\n";
             fs::rename(r + "/2027/01/04/.velu-070000.tmp", r + "/2027/01/04/velu-070000");
         },
         6, 80},
        {"a conflict copy renamed in beside its session",
         [](const std::string &r, const std::string &) {
             std::ofstream(r + "/2027/01/04/.tmp-copy") << "99\n";
             fs::rename(r + "/2027/01/04/.tmp-copy", r + "/2027/01/04/velu-070000.sync-conflict-20270104-1-ABCDEFG");
         },
         7, 80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const unsigned generation = history_generation();
        c.change(root_, staging);
        EXPECT_TRUE(settles());
        EXPECT_NE(history_generation(), generation);
        EXPECT_EQ(history_entries().size(), c.sessions);
        std::vector<ProgressSession> sessions;
        progress_sessions_from(history_entries(), &sessions);
        ProgressStats stats;
        progress_compute(sessions, progress_date_number(2027, 1, 5), &stats);
        EXPECT_EQ(stats.figures.best, c.best);
    }
    fs::remove_all(staging);
}

// Another program works on the tree in batches of random changes: new
// sessions, rewrites of the same size whose new file keeps the old
// modification time (a rename right after a write on a coarse clock), files
// removed, days, months and years removed and made again. After every batch
// the kept list equals a fresh scan within one refresh when the kernel
// reports changes and within the polling period otherwise; and a round edit
// made on a listed entry that is already stale starts from the file on disk.
TEST_P(KeptListTest, EqualsTheDiskAfterAnyOutsideChanges) {
    const int frames_allowed = GetParam() == 1 ? 1 : 61;
    for (unsigned seed : {1u, 7u, 2026u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        fs::remove_all(root_);
        fs::create_directories(root_);
        history_invalidate();
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
        auto day_rel = [&] {
            char rel[48];
            snprintf(rel, sizeof rel, "%d/%02d/%02d", 2025 + pick(2), 1 + pick(2), 1 + pick(3));
            return std::string(rel);
        };
        auto holds_text = [&](int rounds, int width) {
            std::string t;
            for (int i = 0; i < rounds; i++) t += std::to_string(width == 2 ? 10 + pick(90) : 100 + pick(900)) + "\n";
            return t;
        };
        // Every session file now on disk.
        auto files = [&] {
            std::vector<std::string> out;
            for (auto &e : fs::recursive_directory_iterator(root_))
                if (e.is_regular_file() && e.path().filename().string().rfind("velu-", 0) == 0)
                    out.push_back(e.path().string());
            std::sort(out.begin(), out.end());
            return out;
        };
        // Replaces a file by a new one of the same size and modification time.
        auto rewrite_same_size = [&](const std::string &path) {
            struct stat st;
            if (stat(path.c_str(), &st) != 0) return;
            std::string text;
            {
                std::ifstream in(path);
                std::stringstream ss;
                ss << in.rdbuf();
                text = ss.str();
            }
            for (char &c : text)
                if (c >= '1' && c <= '8') c = (char)(c + 1);
            std::string tmp = path + ".new";
            std::ofstream(tmp) << text;
            struct timespec times[2] = {st.st_atim, st.st_mtim};
            utimensat(AT_FDCWD, tmp.c_str(), times, 0);
            rename(tmp.c_str(), path.c_str());
        };
        history_refresh();
        for (int batch = 0; batch < 60; batch++) {
            int changes = 1 + pick(5);
            for (int c = 0; c < changes; c++) {
                std::vector<std::string> now = files();
                int op = pick(10);
                if (op <= 2 || now.empty()) {
                    char name[32];
                    snprintf(name, sizeof name, "/velu-%02d%02d00", pick(24), pick(60));
                    put(day_rel() + name, holds_text(1 + pick(4), 2 + pick(2)));
                } else if (op <= 5) {
                    rewrite_same_size(now[(size_t)pick((int)now.size())]);
                } else if (op == 6) {
                    fs::remove(now[(size_t)pick((int)now.size())]);
                } else {
                    // A day, month or year goes, and is sometimes made again at
                    // once with sessions of the same names and sizes.
                    std::string file = now[(size_t)pick((int)now.size())];
                    std::string rel = file.substr(root_.size() + 1);
                    size_t cut = rel.size();
                    for (int up = 0; up <= pick(3); up++) cut = rel.rfind('/', cut - 1);
                    std::string dir = root_ + "/" + rel.substr(0, cut);
                    std::vector<std::pair<std::string, std::string>> kept;
                    bool again = pick(2) == 0;
                    if (again)
                        for (const std::string &f : now)
                            if (f.compare(0, dir.size() + 1, dir + "/") == 0) {
                                std::ifstream in(f);
                                std::stringstream ss;
                                ss << in.rdbuf();
                                kept.emplace_back(f, ss.str());
                            }
                    fs::remove_all(dir);
                    for (auto &[f, text] : kept) {
                        fs::create_directories(fs::path(f).parent_path());
                        for (char &ch : text)
                            if (ch >= '1' && ch <= '8') ch = (char)(ch + 1);
                        std::ofstream(f) << text;
                    }
                }
            }
            // Now and then the user corrects a hold on an entry listed before
            // the batch: the edit keeps every other round as the file has it.
            if (pick(4) == 0 && !history_entries().empty()) {
                HistoryEntry stale = history_entries()[(size_t)pick((int)history_entries().size())];
                HistoryEntry disk{};
                history_read_session(stale.path, &disk);
                int round = pick(stale.hold_count);
                history_open_round_edit(app_, &stale, round);
                snprintf(app_->history.edit_text, sizeof app_->history.edit_text, "7");
                int ok = history_commit_edit(app_, &stale);
                if (disk.hold_count > round) {
                    EXPECT_EQ(ok, 1);
                    HistoryEntry after{};
                    history_read_session(stale.path, &after);
                    disk.holds[round] = 7;
                    ASSERT_EQ(after.hold_count, disk.hold_count);
                    for (int i = 0; i < disk.hold_count; i++) EXPECT_EQ(after.holds[i], disk.holds[i]) << i;
                } else {
                    EXPECT_EQ(ok, 0) << "an edit of a round the file no longer has";
                    history_close_edit(app_);
                }
            }
            std::vector<HistoryEntry> fresh;
            history_scan(fresh);
            bool equal = false;
            for (int frame = 0; frame < frames_allowed && !equal; frame++) {
                history_refresh();
                equal = same(history_entries(), fresh);
            }
            ASSERT_TRUE(equal) << "batch " << batch << ": kept " << history_entries().size() << " entries, disk has "
                               << fresh.size();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, KeptListTest, ::testing::Values(1, 0, 2), [](const ::testing::TestParamInfo<int> &i) {
    return i.param == 1 ? "Reported" : i.param == 0 ? "Polled" : "WatchesRunOut";
});

} // namespace
