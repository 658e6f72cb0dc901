// What the history shows is what an archive gives back, and every copy a
// sync tool or a move leaves is shown and settled with its marks: the file
// shapes a hand or another program writes, read once by the store's reader,
// through an export and an import into a fresh tree; copies of tables and of
// marks listed beside their records and kept out of the figures; each
// settling choice with the marks of both sides.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/scratch_data_dir.h"
#include "data/data.h"
#include "history/history.h"
#include "history/progress_stats.h"

namespace fs = std::filesystem;

namespace {

// Each test works on real files below root_ and then asks the history what it sees there. Since
// scratch_ is a member, it is built before SetUp asks for the data root and destroyed after
// TearDown. The history keeps state outside the fixture, so it is invalidated at both ends of a
// test.
class HistoryCopiesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = data_root_dir();
        history_invalidate();
        app_ = new AppState{};
        history_init(app_);
    }
    void TearDown() override {
        delete app_;
        history_invalidate();
    }
    // Writes the text byte for byte, so a NUL or a carriage return lands in the file as given. The
    // temporary stream closes at the end of its statement, so the file is complete before the path
    // goes back. That path is absolute, the form history_find_entry is given.
    std::string put(const std::string &rel, const std::string &text) {
        fs::path p = fs::path(root_) / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    static std::string slurp(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Every file of one day folder with its bytes.
    std::map<std::string, std::string> day_files(const std::string &day) {
        // Keyed by bare file name, so the result can be compared with a literal map and stays
        // comparable after the root moves. A file left behind or missing makes the maps differ, as
        // a changed byte does. The day folder must exist, or the iterator throws.
        std::map<std::string, std::string> out;
        for (const auto &f : fs::directory_iterator(root_ + "/" + day)) out[f.path().filename()] = slurp(f.path());
        return out;
    }
    // What the history lists, by path below the root: holds, marks, whether a copy.
    struct Shown {
        // The two lists run in parallel, both hold_count long: marks[i] belongs to holds[i].
        std::vector<int> holds, marks;
        int conflict, table_kind;
        bool operator==(const Shown &) const = default;
    };
    // Scans the disk into a list of its own. Cutting root_ and the slash after it off each path
    // leaves keys like "2026/12/01/velu-070000", which is what lets a listing from before
    // round_trip equal one from the new root.
    std::map<std::string, Shown> shown() {
        std::vector<HistoryEntry> list;
        history_scan(list);
        std::map<std::string, Shown> out;
        for (const HistoryEntry &e : list)
            out[std::string(e.path).substr(root_.size() + 1)] =
                Shown{std::vector<int>(e.holds, e.holds + e.hold_count),
                      std::vector<int>(e.contractions, e.contractions + e.hold_count), e.conflict, e.table_kind};
        return out;
    }
    // Exports the tree, then imports the archive into a fresh data folder,
    // which becomes the root.
    void round_trip() {
        // The archive is written while the first tree is still the root; it lies in the scratch
        // folder, beside the new data home and not inside it.
        const std::string zip = scratch_.dir() + "/out.zip";
        ASSERT_EQ(data_export_archive(zip.c_str()), 1);
        // The order matters: the variable changes first, then the remembered root is dropped, and
        // only then is the root asked for again. root_ has to follow, because put, day_files and
        // shown all build on it.
        setenv("XDG_DATA_HOME", (scratch_.dir() + "/other").c_str(), 1);
        data_reset_root_for_test();
        root_ = data_root_dir();
        ASSERT_TRUE(data_import_archive(zip.c_str()));
        history_invalidate();
    }
    ScratchDataDir scratch_{"history-copies"};
    std::string root_;
    AppState *app_ = nullptr;
};

// Shared by a table and its copies, so that they differ in name alone.
const char *const CO2 = "kind co2\nbest 90\nfinished 1\nstep 120 120 45 45 full 30\nstep 105 105 45 38 stopped -\n";

} // namespace

// Gives each shape a file at its own second, checks the reader's result against the table, and
// only then sends the tree through the archive and compares the full listings.
TEST_F(HistoryCopiesTest, AnArchiveGivesBackEveryFileShapeAsTheHistoryShowedIt) {
    // These two strings sit on either side of the limit of twelve holds: twelve lines are all
    // kept, and of thirteen the last is dropped.
    std::string twelve_big, thirteen;
    for (int i = 1; i <= 12; ++i) twelve_big += "2147483647\n";
    for (int i = 1; i <= 13; ++i) thirteen += std::to_string(i) + "\n";
    const struct Shape {
        const char *what;
        // A string rather than a char pointer because one shape contains a NUL. Its explicit
        // length of 7 takes 60, newline, NUL, newline and 75; the reader stops at the NUL, so 75
        // is not shown.
        std::string text;
        // Values of zero or below are skipped and reading goes on, so "-5 60 0 +70" gives 60 and
        // 70, while a comma or a word ends the reading. A number too large for an int becomes
        // INT_MAX.
        std::vector<int> holds; // as the history shows them
    } shapes[] = {
        {"one a line", "60\n75\n80\n", {60, 75, 80}},
        {"three on one line", "60 75 80", {60, 75, 80}},
        {"longer than a save writes", "1200\n90\n", {1200, 90}},
        {"blank lines, carriage returns", "\n\n 60\r\n\t75\r\n\n", {60, 75}},
        {"a comma ends it", "60, 75\n", {60}},
        {"a word ends it", "45 sec\n30\n", {45}},
        {"signs, zero and below", "-5 60 0 +70\n", {60, 70}},
        {"beyond an int", "99999999999\n60\n", {INT_MAX, 60}},
        {"twelve of the largest", twelve_big, std::vector<int>(12, INT_MAX)},
        {"thirteen", thirteen, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"a NUL ends it", std::string("60\n\0\n75\n", 7), {60}},
        {"nothing first", "x60\n", {}},
    };
    int second = 0;
    std::map<std::string, std::vector<int>> expected;
    for (const Shape &s : shapes) {
        char rel[64];
        std::snprintf(rel, sizeof rel, "2026/12/01/velu-0700%02d", second++);
        put(rel, s.text);
        // A file without a single hold must not be listed at all, so it is left out here and would
        // show up as an extra key.
        if (!s.holds.empty()) expected[rel] = s.holds;
    }
    const auto before = shown();
    std::map<std::string, std::vector<int>> listed;
    for (const auto &[rel, e] : before) listed[rel] = e.holds;
    ASSERT_EQ(listed, expected);

    round_trip();
    EXPECT_EQ(shown(), before);
}

// The fixed records are one marked session and one table; the copies around them must appear in
// the list without raising either count.
TEST_F(HistoryCopiesTest, CopiesOfTablesAndMarksAreListedAndNeverCounted) {
    const std::string day = "2026/12/01/";
    put(day + "velu-080000", "60\n70\n");
    put(day + "cont-080000", "60 30\n70 -\n");
    put(day + "table-110723", CO2);
    struct Copy {
        const char *name;
        const char *text;
        bool listed;
    } copies[] = {
        {"table-110723.sync-conflict-20261201-110724-ABCDEFG", CO2, true},
        {"table-110723.moved-2026-12-18", CO2, true},
        {"table-110723.moved-2026-12-18-2", CO2, true},
        {"table-110723 (conflicted copy 2026-12-01)", CO2, true},
        // A marks copy with no session copy beside it stands alone.
        {"cont-080000.sync-conflict-20261201-080001-ABCDEFG", "60 20\n70 40\n", true},
        // One whose session copy is its twin is part of that copy.
        {"velu-090000.moved-2026-12-18", "50\n", true},
        {"cont-090000.moved-2026-12-18", "50 25\n", false},
        // A table copy that is no table shows nothing.
        {"table-120000~", "hello\n", false},
    };
    // All files are written before the one scan, because whether a marks copy is listed depends on
    // its session copy being there too.
    for (const Copy &c : copies) put(day + c.name, c.text);
    const auto list = shown();
    for (const Copy &c : copies) {
        SCOPED_TRACE(c.name);
        auto it = list.find(day + c.name);
        // Has to be an ASSERT: past it, a row with listed set is known to have a valid iterator to
        // read from.
        ASSERT_EQ(it != list.end(), c.listed);
        if (c.listed) {
            EXPECT_EQ(it->second.conflict, 1);
        }
    }
    // The checks below pick rows by index, 0 for the first table copy and 4 for the lone marks
    // copy, so a row added above them shifts what they look at.
    EXPECT_EQ(list.at(day + copies[0].name).table_kind, list.at(day + "table-110723").table_kind);
    // A lone marks copy supplies both columns itself: "60 20" and "70 40" become holds 60, 70 and
    // marks 20, 40.
    EXPECT_EQ(list.at(day + copies[4].name).holds, (std::vector<int>{60, 70}));
    EXPECT_EQ(list.at(day + copies[4].name).marks, (std::vector<int>{20, 40}));
    // The mark 25 comes from the cont- twin, which is how that file shows although it has no entry
    // of its own.
    EXPECT_EQ(list.at(day + "velu-090000.moved-2026-12-18").marks, (std::vector<int>{25}));

    // In no figure: the breathing figures count one session, the tables one table.
    std::vector<HistoryEntry> entries;
    history_scan(entries);
    std::vector<ProgressSession> sessions, tables;
    progress_sessions_from(entries, &sessions);
    // The last argument switches from breathing sessions to tables. One of each remains:
    // velu-080000 and table-110723.
    progress_sessions_from(entries, &tables, true);
    EXPECT_EQ(sessions.size(), 1u);
    EXPECT_EQ(tables.size(), 1u);
}

// For each row, builds a day with a session and a conflicting copy, settles it through the
// history, and compares the whole folder with the files expected.
TEST_F(HistoryCopiesTest, SettlingACopyTakesEachSidesMarksWithIt) {
    const std::string day = "2026/12/01/";
    const std::string tail = ".sync-conflict-20261201-080005-ABCDEFG";
    using Files = std::map<std::string, std::string>;
    struct Case {
        const char *what;
        // KEEP_THIS puts the copy in the session's place. KEEP_BOTH moves it to the next second,
        // 080000 to 080001, where a leftover "50 49" would otherwise give the new session a mark
        // that isn't its own.
        int choice;
        Files before; // besides the copy "velu-080000" + tail holding "50\n55\n"
        Files after;
    } cases[] = {
        {"this one, both marked: the copy's marks replace the session's",
         DATA_CONFLICT_KEEP_THIS,
         {{"velu-080000", "45\n"}, {"cont-080000", "45 20\n"}, {"cont-080000" + tail, "50 30\n55 -\n"}},
         {{"velu-080000", "50\n55\n"}, {"cont-080000", "50 30\n55 -\n"}}},
        {"this one, the copy unmarked: the session's marks go",
         DATA_CONFLICT_KEEP_THIS,
         {{"velu-080000", "50\n"}, {"cont-080000", "50 20\n"}},
         {{"velu-080000", "50\n55\n"}}},
        {"this one, the copy's marks under another tail, found by their holds",
         DATA_CONFLICT_KEEP_THIS,
         {{"velu-080000", "45\n"},
          {"cont-080000", "45 20\n"},
          {"cont-080000.sync-conflict-20261201-080006-ABCDEFG", "50 30\n55 -\n"}},
         {{"velu-080000", "50\n55\n"}, {"cont-080000", "50 30\n55 -\n"}}},
        {"both: each keeps its own marks",
         DATA_CONFLICT_KEEP_BOTH,
         {{"velu-080000", "45\n"}, {"cont-080000", "45 20\n"}, {"cont-080000" + tail, "50 30\n55 -\n"}},
         {{"velu-080000", "45\n"},
          {"cont-080000", "45 20\n"},
          {"velu-080001", "50\n55\n"},
          {"cont-080001", "50 30\n55 -\n"}}},
        {"both, the copy unmarked: marks a deleted session left at the new second go",
         DATA_CONFLICT_KEEP_BOTH,
         {{"velu-080000", "45\n"}, {"cont-080001", "50 49\n"}},
         {{"velu-080000", "45\n"}, {"velu-080001", "50\n55\n"}}},
        {"delete: the copy's marks go with it",
         DATA_CONFLICT_DELETE,
         {{"velu-080000", "45\n"}, {"cont-080000", "45 20\n"}, {"cont-080000" + tail, "50 30\n55 -\n"}},
         {{"velu-080000", "45\n"}, {"cont-080000", "45 20\n"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the tree so that no file of the previous row counts in this one; put makes the
        // day folder again.
        fs::remove_all(root_);
        for (const auto &[name, text] : c.before) put(day + name, text);
        const std::string copy = put(day + "velu-080000" + tail, "50\n55\n");
        // The files changed behind the history's back, so it must be read anew before the copy can
        // be looked up.
        history_invalidate();
        history_refresh();
        const HistoryEntry *e = history_find_entry(copy.c_str());
        ASSERT_NE(e, nullptr);
        // Deleting goes the way of an ordinary entry, a request and then its confirmation, instead
        // of through history_resolve_conflict.
        if (c.choice == DATA_CONFLICT_DELETE) {
            history_request_delete(app_, e, HISTORY_DELETE_SESSION, -1);
            ASSERT_EQ(history_confirm_delete(app_), 1);
        } else {
            ASSERT_EQ(history_resolve_conflict(app_, e, c.choice), 1);
        }
        EXPECT_EQ(day_files(day), c.after);
    }
}

// A session and a table share the second 110723 in each row, so the expected files also show that
// settling a copy of one kind leaves the other alone.
TEST_F(HistoryCopiesTest, CopiesOfTablesAndLoneMarksAreSettledLikeASessions) {
    const std::string day = "2026/12/01/";
    // Differs from CO2 in its text, so the folder shows which side was kept.
    const char *const CO2B = "kind co2\nbest 95\nfinished 0\nstep 120 120 45 40 stopped -\n";
    using Files = std::map<std::string, std::string>;
    struct Case {
        const char *what;
        const char *copy;
        const char *copy_text;
        int choice;
        // Marks kept as a session of their own yield two files: "44 12" gives velu-110724 with 44
        // and cont-110724 with the full line.
        Files after;
    } cases[] = {
        {"a table's copy kept",
         "table-110723.moved-2026-12-18",
         CO2B,
         DATA_CONFLICT_KEEP_THIS,
         {{"velu-110723", "45\n"}, {"table-110723", CO2B}}},
        {"a table's copy kept beside it",
         "table-110723~",
         CO2B,
         DATA_CONFLICT_KEEP_BOTH,
         {{"velu-110723", "45\n"}, {"table-110723", CO2}, {"table-110724", CO2B}}},
        {"a table's copy deleted",
         "table-110723~",
         CO2B,
         DATA_CONFLICT_DELETE,
         {{"velu-110723", "45\n"}, {"table-110723", CO2}}},
        {"lone marks kept for the session",
         "cont-110723.sync-conflict-x",
         "45 12\n",
         DATA_CONFLICT_KEEP_THIS,
         {{"velu-110723", "45\n"}, {"cont-110723", "45 12\n"}, {"table-110723", CO2}}},
        {"lone marks kept as a session of their own",
         "cont-110723.sync-conflict-x",
         "44 12\n",
         DATA_CONFLICT_KEEP_BOTH,
         {{"velu-110723", "45\n"}, {"table-110723", CO2}, {"velu-110724", "44\n"}, {"cont-110724", "44 12\n"}}},
        {"lone marks deleted",
         "cont-110723.sync-conflict-x",
         "45 12\n",
         DATA_CONFLICT_DELETE,
         {{"velu-110723", "45\n"}, {"table-110723", CO2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root_);
        put(day + "velu-110723", "45\n");
        put(day + "table-110723", CO2);
        const std::string copy = put(day + c.copy, c.copy_text);
        history_invalidate();
        history_refresh();
        const HistoryEntry *e = history_find_entry(copy.c_str());
        ASSERT_NE(e, nullptr);
        // Guards the rest of the row: the file must be recognised as a copy before settling it
        // means anything.
        ASSERT_EQ(e->conflict, 1);
        if (c.choice == DATA_CONFLICT_DELETE) {
            history_request_delete(app_, e, HISTORY_DELETE_SESSION, -1);
            ASSERT_EQ(history_confirm_delete(app_), 1);
        } else {
            ASSERT_EQ(history_resolve_conflict(app_, e, c.choice), 1);
        }
        EXPECT_EQ(day_files(day), c.after);
        history_refresh();
        // Whatever the choice, nothing may still be listed as a copy, including a record newly
        // made at 110724.
        for (const HistoryEntry &x : history_entries()) EXPECT_EQ(x.conflict, 0) << x.path;
    }
}

TEST_F(HistoryCopiesTest, ExportAndImportCarryEveryCopyAsACopy) {
    const std::string day = "2026/12/01/";
    put(day + "velu-080000", "60\n70\n");
    put(day + "cont-080000", "60 30\n70 -\n");
    put(day + "velu-080000.sync-conflict-20261201-080005-ABCDEFG", "61\n70\n");
    put(day + "cont-080000.sync-conflict-20261201-080005-ABCDEFG", "61 31\n70 -\n");
    put(day + "cont-080000.sync-conflict-20261201-080009-HIJKLMN", "60 29\n70 -\n");
    put(day + "table-110723", CO2);
    put(day + "table-110723.sync-conflict-20261201-110724-ABCDEFG", CO2);
    put(day + "velu-120000~", "90\n");
    const auto before = shown();
    const auto files = day_files(day);
    // Eight files give six entries: cont-080000 is part of its session, and the ABCDEFG marks are
    // part of the session copy with the same tail. The HIJKLMN marks have no such twin and stand
    // alone.
    ASSERT_EQ(before.size(), 6u);

    round_trip();
    // Bytes are compared as well as the listing, since marks folded into another entry have no
    // line of their own there.
    EXPECT_EQ(day_files(day), files);
    EXPECT_EQ(shown(), before);
}
