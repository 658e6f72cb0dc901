// The history's reading, selection, editing and deletion rules on a real
// temporary data tree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "common/scratch_data_dir.h"
#include "data/data.h"
#include "history/history.h"
#include "history/progress_stats.h"

namespace fs = std::filesystem;

namespace {

// The time the history sees as now. It lives at file scope because the clock hook is given a plain
// function, which cannot carry a test's own state.
long long g_now = 0;
long long fake_clock() { return g_now; }

// Turns a calendar date into local time through mktime, which wants years counted from 1900 and
// months from zero, so December 2026 goes in as 126 and 11. The negative daylight saving flag
// leaves that choice to the library. The default hour of noon keeps the result well inside the
// wanted day.
time_t local_time(int y, int mo, int d, int h = 12, int mi = 0) {
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_isdst = -1;
    return mktime(&t);
}

// Gives each test its own data tree, a new AppState and a clock standing at noon on 15 December
// 2026. The kept list and the clock hook are reached through free functions and outlive a fixture,
// so both are reset on the way in and on the way out.
class HistoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = data_root_dir();
        // Drops whatever list an earlier test left behind, since that one described another tree.
        history_invalidate();
        g_now = local_time(2026, 12, 15);
        history_set_clock_for_test(fake_clock);
        app_ = new AppState{};
        history_init(app_);
    }
    void TearDown() override {
        delete app_;
        history_set_clock_for_test(nullptr);
        history_invalidate();
    }
    // Writes root/<rel> with the given text, creating its directories.
    std::string put(const std::string &rel, const std::string &text) {
        // The returned path is the root joined with rel, the same form that listed entries carry,
        // so tests can hand it straight to history_find_entry. The unnamed stream closes at the
        // end of its statement, so the text is written out before the path is returned. An
        // existing file is replaced.
        fs::path p = fs::path(root_) / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p.string();
    }
    // Returns the whole file as text. A file that cannot be opened reads as an empty string, so a
    // test that cares about existence has to check that separately.
    std::string read(const std::string &path) {
        std::ifstream f(path);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // As a member it is built before SetUp asks for the data root and destroyed only after
    // TearDown has run.
    ScratchDataDir scratch_{"history"};
    std::string root_;
    AppState *app_ = nullptr;
};

// Of the nine files written, three may be listed: two from 1 December 2026 and the one from 2025.
// The others fail on their content, their file name or their directory name.
TEST_F(HistoryTest, ScanListsOnlyWellFormedSessionsWithPositiveHolds) {
    put("2026/12/01/velu-070000", "45\n62\n");
    put("2026/12/01/velu-080000", "");            // empty: not listed
    put("2026/12/01/velu-090000", "0\n0\n");      // only zeros: not listed
    put("2026/12/01/velu-100000", "45\nx\n60\n"); // stops at the first non-number
    put("2026/12/01/velu-x", "45\n");             // no time in the name
    put("2026/12/01/.velu-110000", "45\n");       // hidden
    put("2026/3/01/velu-070000", "45\n");         // month must have two digits
    put("2026/13/02/velu-070000", "30\n");        // no month 13: the store's walk (export, counts) skips it too
    // Holds of 1 to 14, one more each round, so the value at an index tells which round it came
    // from. The entry keeps the first twelve, hence a count of 12 with 12 in the last place.
    std::string fourteen;
    for (int i = 1; i <= 14; i++) fourteen += std::to_string(i) + "\n";
    put("2025/01/05/velu-060000", fourteen);

    std::vector<HistoryEntry> list;
    history_scan(list);
    ASSERT_EQ(list.size(), 3u);
    // Newest first.
    EXPECT_EQ(list[0].hour, 10);
    // Reading ends at the x, so the 60 after it is lost although it is a valid number, and the
    // session still counts with its one good round.
    EXPECT_EQ(list[0].hold_count, 1);
    EXPECT_EQ(list[0].holds[0], 45);
    EXPECT_EQ(list[1].hour, 7);
    // The sum is 107, and integer division gives 53.
    EXPECT_EQ(list[1].average_hold, (45 + 62) / 2);
    EXPECT_EQ(list[2].year, 2025);
    EXPECT_EQ(list[2].hold_count, 12);
    EXPECT_EQ(list[2].holds[11], 12);
}

// Spaces and carriage returns separate numbers as well as plain newlines do. The second file shows
// the truncation: 10 and 11 add up to 21, and half of that is stored as 10.
TEST_F(HistoryTest, AveragesTruncate) {
    HistoryEntry e{};
    history_read_session(put("2026/01/01/velu-010101", "10 11 12").c_str(), &e);
    EXPECT_EQ(e.average_hold, 11);
    history_read_session(put("2026/01/01/velu-010102", "10\r\n11\r\n").c_str(), &e);
    EXPECT_EQ(e.average_hold, 10);
    // The entry still holds two rounds from the read before, so a count of zero shows that a
    // failed read clears the old result.
    history_read_session("/nonexistent/velu-000000", &e);
    EXPECT_EQ(e.hold_count, 0);
}

TEST_F(HistoryTest, EverySessionIsListedNotOnlyTheFirstFortyEight) {
    // Sixty days of sessions: today's must be in the list whatever order the
    // directory returns.
    for (int d = 1; d <= 30; d++) {
        char rel[64];
        snprintf(rel, sizeof rel, "2026/11/%02d/velu-070000", d);
        put(rel, "40\n");
        snprintf(rel, sizeof rel, "2026/12/%02d/velu-070000", d);
        put(rel, "50\n");
    }
    history_refresh();
    const auto &list = history_entries();
    ASSERT_EQ(list.size(), 60u);
    EXPECT_STREQ(list[0].path, (root_ + "/2026/12/30/velu-070000").c_str());
    // Years, months, days and times are written with fixed widths, so comparing paths as text
    // compares them by date. The strict comparison also rules out the same path appearing twice.
    for (size_t i = 1; i < list.size(); i++) EXPECT_GT(strcmp(list[i - 1].path, list[i].path), 0);
}

TEST_F(HistoryTest, ChangesShowAtOnceFromTheStoreAndSoonFromOutside) {
    std::string a = put("2026/12/01/velu-070000", "45\n");
    history_refresh();
    ASSERT_EQ(history_entries().size(), 1u);

    // A change through the data store shows in the next refresh.
    int holds[] = {45, 46};
    // This goes through the data store, so a single refresh has to be enough, unlike the writes
    // further down that bypass it.
    ASSERT_EQ(data_replace_session(a.c_str(), holds, 2), 1);
    history_refresh();
    EXPECT_EQ(history_entries()[0].hold_count, 2);

    // A file added by another program shows within a second of frames.
    for (int d = 2; d <= 20; d++) {
        char rel[64];
        snprintf(rel, sizeof rel, "2026/12/%02d/velu-070000", d);
        put(rel, "30\n");
    }
    // Takes in the nineteen added days, making 20 sessions. The file written next is then the only
    // thing that can bring the count to 21.
    history_refresh();
    put("2026/12/05/velu-080000", "31\n");
    bool seen = false;
    // Sixty-one refreshes stand for about a second of frames. The loop stops as soon as the change
    // is seen, so it sets an upper limit and not an exact delay.
    for (int frame = 0; frame < 61 && !seen; frame++) {
        history_refresh();
        seen = history_entries().size() == 21u;
    }
    EXPECT_TRUE(seen);

    // A rewrite in place from outside (same size, new content) is seen too.
    std::string b = root_ + "/2026/12/05/velu-080000";
    struct stat before;
    stat(b.c_str(), &before);
    // Old and new text are both three bytes long, so the size gives nothing away. The pause lets
    // the modification time move on even where file times are coarse.
    usleep(20000);
    { std::ofstream(b) << "77\n"; }
    seen = false;
    for (int frame = 0; frame < 61 && !seen; frame++) {
        history_refresh();
        // The entry is looked up again after each refresh instead of keeping a pointer into a list
        // that may have been rebuilt. The null check covers a frame in which the path is not
        // listed.
        const HistoryEntry *e = history_find_entry(b.c_str());
        seen = e && e->holds[0] == 77;
    }
    EXPECT_TRUE(seen);
}

TEST_F(HistoryTest, OpeningSelectsTodayOrTheNewestMonth) {
    put("2026/10/03/velu-070000", "45\n");
    put("2026/12/15/velu-070000", "45\n");
    put("2027/01/01/velu-070000", "45\n"); // newer than today

    // Today, the 15th, has a session, so it wins over the later one in January 2027.
    history_open(app_);
    EXPECT_EQ(app_->session.screen, SCREEN_HISTORY);
    EXPECT_EQ(app_->history.level, HISTORY_LEVEL_MONTH);
    EXPECT_EQ(app_->history.selected_year, 2026);
    EXPECT_EQ(app_->history.selected_month, 12);
    EXPECT_EQ(app_->history.selected_day, 15);

    // The 16th has no session, so opening falls back to the newest month in the list, even though
    // that month lies in the future.
    g_now = local_time(2026, 12, 16);
    history_open(app_);
    EXPECT_EQ(app_->history.selected_year, 2027);
    EXPECT_EQ(app_->history.selected_month, 1);

    fs::remove_all(root_ + "/2026");
    fs::remove_all(root_ + "/2027");
    // The directories were removed behind the store's back, so the list is dropped by hand instead
    // of waiting for the change to be noticed. With nothing left to select, the day falls back to
    // today's, the 16th.
    history_invalidate();
    history_open(app_);
    EXPECT_EQ(app_->history.level, HISTORY_LEVEL_NONE);
    EXPECT_EQ(app_->history.selected_day, 16);
}

TEST_F(HistoryTest, SelectionCheckRecoversWhenTheOpenDayIsGone) {
    put("2026/10/03/velu-070000", "45\n");
    std::string last = put("2026/11/04/velu-070000", "45\n");
    history_open(app_);
    // Steps into the day by hand. Opening had chosen November, the newest month, because today has
    // no session. The first check must leave this valid selection alone.
    app_->history.level = HISTORY_LEVEL_DAY;
    app_->history.selected_day = 4;
    history_check_selection(app_);
    EXPECT_EQ(app_->history.level, HISTORY_LEVEL_DAY);

    ASSERT_EQ(data_delete_session(last.c_str()), 1);
    // The refresh has to come before the check, so that the selection is judged against a list
    // without the deleted session. November is then empty, and the selection moves to 3 October
    // and up to the month level.
    history_refresh();
    history_check_selection(app_);
    EXPECT_EQ(app_->history.level, HISTORY_LEVEL_MONTH);
    EXPECT_EQ(app_->history.selected_month, 10);
    EXPECT_EQ(app_->history.selected_day, 3);
}

// The entry names a file that does not exist: opening a time edit fills the text from the hour and
// minute fields and puts the caret after the last character. Each step back undoes one layer, and
// at the day level the function returns 0 to say it had nothing to undo.
TEST_F(HistoryTest, BackClosesAnEditThenLeavesTheDayEditor) {
    HistoryEntry e{};
    snprintf(e.path, sizeof e.path, "%s", "/x/velu-081500");
    e.hour = 8;
    e.minute = 15;
    app_->history.level = HISTORY_LEVEL_EDIT;
    history_open_time_edit(app_, &e);
    EXPECT_TRUE(history_is_editing(app_));
    EXPECT_STREQ(app_->history.edit_text, "08:15");
    EXPECT_EQ(app_->history.edit_cursor, 5);
    EXPECT_EQ(history_back(app_), 1);
    EXPECT_FALSE(history_is_editing(app_));
    EXPECT_EQ(app_->history.level, HISTORY_LEVEL_EDIT);
    EXPECT_EQ(history_back(app_), 1);
    EXPECT_EQ(app_->history.level, HISTORY_LEVEL_DAY);
    EXPECT_EQ(history_back(app_), 0);
}

// One typing run: the field's kind, its text and caret before, the keys typed, and the text and
// caret expected afterwards.
struct TypingCase {
    int kind;
    const char *start;
    int cursor;
    const char *typed;
    const char *text;
    int end_cursor;
};

// A full field overtypes while one with room inserts. In 08:15 with the caret at 2, a 9 skips the
// colon to position 3 and replaces the 1, giving 08:95. In 08:1 the same move finds room, so the 3
// goes in before the 1. Nothing checks here whether the result is a real time; that is left to the
// commit.
TEST_F(HistoryTest, TypingFollowsTheCaretRules) {
    const TypingCase cases[] = {
        {HISTORY_EDIT_TIME, "08:15", 2, "9", "08:95", 4}, // steps over the colon, overtypes
        {HISTORY_EDIT_TIME, "08:1", 2, "3", "08:31", 4},  // steps over the colon, inserts
        {HISTORY_EDIT_TIME, "08:15", 5, "7", "08:15", 5}, // full, caret at the end
        {HISTORY_EDIT_TIME, "0815", 4, "9", "08159", 5},
        {HISTORY_EDIT_TIME, "", 0, "0730", "0730", 4},
        {HISTORY_EDIT_ROUND, "45", 2, "6", "456", 3},
        {HISTORY_EDIT_ROUND, "456", 3, "7", "456", 3}, // no fourth digit
        {HISTORY_EDIT_ROUND, "456", 0, "9", "956", 1}, // overtype from the front
        {HISTORY_EDIT_ROUND, "45", 9, "1", "451", 3},  // caret clamped first
    };
    for (const TypingCase &c : cases) {
        SCOPED_TRACE(std::string(c.start) + " + " + c.typed);
        // The edit state is written directly instead of opening an edit, which allows starting
        // points such as a caret at 9 in a text of two characters.
        HistoryState &h = app_->history;
        h.edit_active = 1;
        h.edit_kind = c.kind;
        snprintf(h.edit_text, sizeof h.edit_text, "%s", c.start);
        h.edit_cursor = c.cursor;
        // Keys go in one at a time, so each one starts from the text and caret the one before it
        // left.
        for (const char *p = c.typed; *p; p++) history_insert_char(app_, *p);
        EXPECT_STREQ(h.edit_text, c.text);
        EXPECT_EQ(h.edit_cursor, c.end_cursor);
    }
}

// Backspace removes the character before the caret and moves the caret back by one, while forward
// delete removes the one after it and leaves the caret in place.
TEST_F(HistoryTest, BackspaceAndDeleteAroundTheCaret) {
    HistoryState &h = app_->history;
    h.edit_active = 1;
    h.edit_kind = HISTORY_EDIT_ROUND;
    snprintf(h.edit_text, sizeof h.edit_text, "456");
    h.edit_cursor = 2;
    history_backspace(app_);
    EXPECT_STREQ(h.edit_text, "46");
    EXPECT_EQ(h.edit_cursor, 1);
    history_delete_forward(app_);
    EXPECT_STREQ(h.edit_text, "4");
    EXPECT_EQ(h.edit_cursor, 1);
    history_delete_forward(app_); // at the end: nothing
    EXPECT_STREQ(h.edit_text, "4");
    h.edit_cursor = 0;
    history_backspace(app_); // at the start: nothing
    EXPECT_STREQ(h.edit_text, "4");
}

// A time is exactly two digits for the hour and two for the minute, with a colon or nothing
// between them. Hours end at 23 and minutes at 59, and a missing leading zero is refused instead
// of filled in.
TEST(HistoryParse, Times) {
    struct {
        const char *text;
        int ok, hour, minute;
    } cases[] = {
        {"07:30", 1, 7, 30}, {"0730", 1, 7, 30},   {"7:30", 0, 0, 0},   {"24:00", 0, 0, 0},
        {"12:60", 0, 0, 0},  {"23:59", 1, 23, 59}, {"00:00", 1, 0, 0},  {"07-30", 0, 0, 0},
        {"", 0, 0, 0},       {"073", 0, 0, 0},     {"07:300", 0, 0, 0}, {"a7:30", 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from -1, which no valid time contains, shows that the parser really wrote both
        // values. They are looked at only when parsing succeeds.
        int h = -1, m = -1;
        EXPECT_EQ(history_parse_time(c.text, &h, &m), c.ok);
        if (c.ok) {
            EXPECT_EQ(h, c.hour);
            EXPECT_EQ(m, c.minute);
        }
    }
}

// A hold is one to three digits with a value from 1 to 999. Leading zeros are allowed, so 007
// reads as 7, but 000 is refused for its value. The eleven-digit case would not fit in a 32-bit
// integer and must be refused, not wrapped round.
TEST(HistoryParse, Holds) {
    struct {
        const char *text;
        int ok, value;
    } cases[] = {
        {"45", 1, 45}, {"007", 1, 7},  {"999", 1, 999}, {"0", 0, 0},  {"000", 0, 0},
        {"", 0, 0},    {"1000", 0, 0}, {"4a", 0, 0},    {"-4", 0, 0}, {"99999999999", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        int v = -1;
        EXPECT_EQ(history_parse_hold(c.text, &v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

// The field holds only hours and minutes, and the seconds come from the session being edited.
// Moving 07:15:30 to 08:00 therefore aims at velu-080030, which the other session already holds.
TEST_F(HistoryTest, TimeEditRenamesUnlessTheNewNameIsTaken) {
    std::string s = put("2026/12/15/velu-071530", "45\n");
    std::string other = put("2026/12/15/velu-080030", "50\n");
    history_refresh();
    const HistoryEntry *e = history_find_entry(s.c_str());
    ASSERT_NE(e, nullptr);
    history_open_time_edit(app_, e);
    snprintf(app_->history.edit_text, sizeof app_->history.edit_text, "08:00");
    EXPECT_EQ(history_commit_edit(app_, e), 0);
    EXPECT_TRUE(history_is_editing(app_)); // stays open to be corrected
    EXPECT_EQ(read(other), "50\n");

    // Moves the other session to another second, which frees the name. The edit is still open with
    // its text intact, so the same commit can simply be repeated.
    fs::rename(other, root_ + "/2026/12/15/velu-080010");
    EXPECT_EQ(history_commit_edit(app_, e), 1);
    EXPECT_FALSE(history_is_editing(app_));
    EXPECT_FALSE(fs::exists(s));
    EXPECT_TRUE(fs::exists(root_ + "/2026/12/15/velu-080030"));

    // An invalid time is refused and writes nothing.
    history_refresh();
    // The session now has a new path, so it must be found again under that path after the refresh.
    e = history_find_entry((root_ + "/2026/12/15/velu-080030").c_str());
    ASSERT_NE(e, nullptr);
    history_open_time_edit(app_, e);
    snprintf(app_->history.edit_text, sizeof app_->history.edit_text, "25:00");
    EXPECT_EQ(history_commit_edit(app_, e), 0);
}

TEST_F(HistoryTest, RoundEditRewritesTheFile) {
    std::string s = put("2026/12/15/velu-071530", "45\n62\n");
    history_refresh();
    const HistoryEntry *e = history_find_entry(s.c_str());
    ASSERT_NE(e, nullptr);
    history_open_round_edit(app_, e, 1);
    EXPECT_STREQ(app_->history.edit_text, "62");
    // Zero is outside the allowed holds. The refusal leaves the edit open on the same round, which
    // is why the next text can be set without opening it again.
    snprintf(app_->history.edit_text, sizeof app_->history.edit_text, "0");
    EXPECT_EQ(history_commit_edit(app_, e), 0);
    snprintf(app_->history.edit_text, sizeof app_->history.edit_text, "999");
    EXPECT_EQ(history_commit_edit(app_, e), 1);
    history_refresh();
    e = history_find_entry(s.c_str());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->holds[0], 45);
    EXPECT_EQ(e->holds[1], 999);

    // A round beyond the entry's count is refused.
    history_open_round_edit(app_, e, 1);
    // The text is still the valid 999 from opening the round, so the round number alone is what
    // causes the refusal.
    app_->history.edit_round = 5;
    EXPECT_EQ(history_commit_edit(app_, e), 0);
}

TEST_F(HistoryTest, DeletingRoundsDownToTheLastRemovesTheSession) {
    std::string s = put("2026/12/15/velu-071530", "45\n62\n");
    put("2026/11/02/velu-060000", "30\n");
    history_open(app_);
    app_->history.level = HISTORY_LEVEL_DAY;
    history_refresh();
    const HistoryEntry *e = history_find_entry(s.c_str());
    ASSERT_NE(e, nullptr);

    // Rounds are counted from zero, so this removes the 45 and the 62 moves up to take its place.
    history_request_delete(app_, e, HISTORY_DELETE_ROUND, 0);
    EXPECT_EQ(app_->dialog_open, 1);
    EXPECT_EQ(app_->dialog_kind, DIALOG_HISTORY_DELETE);
    EXPECT_EQ(history_confirm_delete(app_), 1);
    EXPECT_EQ(app_->dialog_open, 0);
    history_refresh();
    e = history_find_entry(s.c_str());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->hold_count, 1);
    EXPECT_EQ(e->holds[0], 62);

    // A round the file no longer has is refused and keeps the dialog.
    history_request_delete(app_, e, HISTORY_DELETE_ROUND, 3);
    EXPECT_EQ(history_confirm_delete(app_), 0);
    EXPECT_EQ(app_->dialog_open, 1);
    history_clear_delete(app_);
    EXPECT_EQ(app_->dialog_open, 0);

    // The session is down to a single round, and deleting it removes the file too, so no empty
    // session stays behind.
    history_request_delete(app_, e, HISTORY_DELETE_ROUND, 0);
    EXPECT_EQ(history_confirm_delete(app_), 1);
    EXPECT_FALSE(fs::exists(s));
    history_refresh();
    // The open day has lost its only session, so the selection moves to the newest month that
    // still has one and leaves the day level.
    history_check_selection(app_);
    EXPECT_EQ(app_->history.selected_month, 11);
    EXPECT_EQ(app_->history.level, HISTORY_LEVEL_MONTH);
}

TEST_F(HistoryTest, DeletingASession) {
    std::string s = put("2026/12/15/velu-071530", "45\n62\n");
    history_refresh();
    // The round number 7 means nothing when a whole session is deleted, and the request stores -1
    // in its place.
    history_request_delete(app_, history_find_entry(s.c_str()), HISTORY_DELETE_SESSION, 7);
    EXPECT_EQ(app_->history.delete_round, -1);
    EXPECT_EQ(history_confirm_delete(app_), 1);
    EXPECT_FALSE(fs::exists(s));
    history_refresh();
    EXPECT_TRUE(history_entries().empty());
}

} // namespace

namespace {

// The sync tools' conflict copies, and names that only look like sessions.
struct NameCase {
    const char *name;
    int listed;   // 1: in the list
    int conflict; // 1: listed as a conflict copy
};
// A name is listed when six digits forming a real time of day follow the prefix directly, and
// anything after those digits makes it a conflict copy. Every listed row uses 07:15:02, so the
// test can check one fixed time for all of them.
const NameCase kNames[] = {
    {"velu-071502", 1, 0},
    {"velu-071502.sync-conflict-20260101-120000-ABCDEFG", 1, 1},
    {"velu-071502 (conflicted copy 2026-01-01)", 1, 1},
    {"velu-071502~", 1, 1},
    {"velu-071502.orig", 1, 1},
    {"velu-071502 (1)", 1, 1},
    {"velu-0715021", 1, 1}, // seven digits: the first six name a time
    {"velu-x", 0, 0},       // no time in the name
    {"velu-07150", 0, 0},   // five digits
    {"velu-246000~", 0, 0}, // no time of day
    {"velu-07 15 02", 0, 0},
    {".velu-071502.tmp", 0, 0},
};

} // namespace

TEST_F(HistoryTest, ConflictCopiesAreListedMarkedAndNotCounted) {
    for (const NameCase &c : kNames) {
        SCOPED_TRACE(c.name);
        int h = -1, m = -1, s = -1;
        // A plain session name must fail here just as an unusable one does: the two parsers never
        // both accept a name.
        EXPECT_EQ(data_parse_conflict_name(c.name, &h, &m, &s), c.listed && c.conflict);
        if (c.listed && c.conflict) {
            EXPECT_TRUE(h == 7 && m == 15 && s == 2);
        }
        EXPECT_EQ(data_parse_session_name(c.name, nullptr, nullptr, nullptr), c.listed && !c.conflict);

        fs::remove_all(root_);
        // The hold of 300 is far above the 40 of the ordinary session, so a copy counted by
        // mistake would show in the best figure.
        put(std::string("2026/12/01/") + c.name, "300\n");
        put("2026/12/02/velu-070000", "40\n");
        std::vector<HistoryEntry> list;
        history_scan(list);
        ASSERT_EQ(list.size(), 1u + c.listed);
        if (!c.listed) continue;
        // The session of 2 December is newer and comes first, which puts the file under test
        // second.
        const HistoryEntry &e = list[1];
        EXPECT_EQ(e.conflict, c.conflict);
        EXPECT_TRUE(e.hour == 7 && e.minute == 15 && e.second == 2);

        // A conflict copy never raises the best nor makes a practice day.
        std::vector<ProgressSession> sessions;
        progress_sessions_from(list, &sessions);
        ProgressStats stats;
        // With 2 December as today, an ordinary name gives two practice days in a row and a best
        // of 300. A conflict copy leaves only the 40 and a streak of one.
        progress_compute(sessions, progress_date_number(2026, 12, 2), &stats);
        EXPECT_EQ(stats.figures.best, c.conflict ? 40 : 300);
        EXPECT_EQ(stats.figures.total_sessions, c.conflict ? 1 : 2);
        EXPECT_EQ(stats.figures.current_streak, c.conflict ? 1 : 2);
    }
}

// This walk counts more loosely than the list does: velu-x is included although the list leaves it
// out. Conflict copies are part of the total of 4, not added on top of it.
TEST_F(HistoryTest, ConflictCopiesCountedByTheDataTabWalk) {
    put("2026/12/01/velu-071502", "45\n");
    put("2026/12/01/velu-071502~", "46\n");
    put("2026/12/01/velu-071502.orig", "47\n");
    put("2026/12/01/velu-x", "47\n"); // counted as today, never a conflict
    int count = 0, conflicts = 0;
    long long bytes = 0;
    data_count_size_conflicts_at(root_.c_str(), &count, &bytes, &conflicts);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(conflicts, 2);
}

// Keeping the copy gives it the session's name and replaces that session if there is one. Keeping
// both moves the copy to the next free second: 07:15:02 and 07:15:03 are taken, so it lands on
// 07:15:04.
TEST_F(HistoryTest, ConflictChoicesKeepOneBothOrDeleteTheCopy) {
    const std::string day = "2026/12/01/";
    struct Case {
        int choice;
        const char *session;                      // the session beside the copy ("" for none)
        std::map<std::string, std::string> after; // the day's files afterwards
    } cases[] = {
        {DATA_CONFLICT_KEEP_THIS, "45\n", {{"velu-071502", "50\n"}}},
        {DATA_CONFLICT_KEEP_THIS, "", {{"velu-071502", "50\n"}}},
        {DATA_CONFLICT_KEEP_BOTH, "45\n", {{"velu-071502", "45\n"}, {"velu-071504", "50\n"}}},
        {DATA_CONFLICT_DELETE, "45\n", {{"velu-071502", "45\n"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.choice);
        fs::remove_all(root_);
        if (c.session[0]) put(day + "velu-071502", c.session);
        put(day + "velu-071503", "60\n"); // the next second is taken
        const std::string copy = put(day + "velu-071502.sync-conflict-20260101-120000-ABCDEFG", "50\n");
        // The tree was just replaced without going through the store, so the list from the case
        // before has to be dropped.
        history_invalidate();
        history_refresh();
        const HistoryEntry *e = history_find_entry(copy.c_str());
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->conflict, 1);
        // Deleting a copy takes the ordinary delete request and its confirmation, while the other
        // choices go through history_resolve_conflict.
        if (c.choice == DATA_CONFLICT_DELETE) {
            history_request_delete(app_, e, HISTORY_DELETE_SESSION, -1);
            ASSERT_EQ(history_confirm_delete(app_), 1);
        } else {
            ASSERT_EQ(history_resolve_conflict(app_, e, c.choice), 1);
        }
        // Collects names with their contents, so one comparison catches a lost file, an extra one
        // or swapped text. The neighbour at 07:15:03 is left out because it is no part of the
        // expected result.
        std::map<std::string, std::string> files;
        for (const auto &f : fs::directory_iterator(root_ + "/" + day))
            if (f.path().filename() != "velu-071503") files[f.path().filename()] = read(f.path());
        EXPECT_EQ(files, c.after);
        // The kept list follows at the next refresh, with no copy left.
        history_refresh();
        std::vector<HistoryEntry> fresh;
        history_scan(fresh);
        ASSERT_EQ(history_entries().size(), fresh.size());
        for (const HistoryEntry &x : history_entries()) EXPECT_EQ(x.conflict, 0);
    }
}
