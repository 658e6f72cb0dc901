// Export and import archives: a full round trip between two data directories,
// and a set of small hand-built archives, each wrong in one way, that must be
// refused with their log line while the sessions already stored stay as they are.

#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <zip.h>

#include "common/make_zip.h"
#include "data_fixture.h"

using namespace data_test;

namespace {

using Entries = ZipEntries;

// Installed as the store's clock in SetUp, so the Export Date line of an exported archive is a
// constant the round-trip test can compare in full.
time_t export_moment() { return 1741331702; } // 2025-03-07 07:15:02 UTC

// Four non-empty lines, as the importer needs. The count of 1 is also used with archives of five
// and sixty sessions that import well, so it is not held against the entries.
const std::string GOOD_METADATA =
    "Velumo Data Export\nVersion: 1.2.6\nExport Date: 2025-03-07 07:15:02\nSession Count: 1\n";

// Entry names and contents of an archive, in archive order.
Entries read_zip(const std::string &path) {
    // An archive that cannot be opened gives an empty list, so a caller's check of the number of
    // entries fails before it indexes into the list.
    Entries out;
    int err = 0;
    zip_t *za = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!za) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        // The buffer takes the uncompressed size from the entry's record, so one read can fill it.
        std::string content(static_cast<size_t>(st.size), '\0');
        zip_file_t *f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        zip_fread(f, content.data(), st.size);
        zip_fclose(f);
        // Also checks that the entry was stored without compression. EXPECT, not ASSERT, records a
        // mismatch and lets the loop read on, and ASSERT could not be used in a function that
        // returns a value.
        EXPECT_EQ(st.comp_method, ZIP_CM_STORE) << st.name;
        out.emplace_back(st.name, content);
    }
    // Closes the handle without writing anything back, as fits an archive opened for reading.
    zip_discard(za);
    return out;
}

// Adds a folder outside the data directory and a fixed clock to DataTest. Because archives lie
// outside the data root, a snapshot of the root holds no archive, and a snapshot of work shows any
// file an export leaves behind.
class ArchiveTest : public DataTest {
  protected:
    std::string work; // archives live here, outside the data directory

    // DataTest::SetUp has to run first, since work is built from base and mkdir makes one level
    // only. If the ASSERT fails, the test body does not run.
    void SetUp() override {
        DataTest::SetUp();
        work = base + "/work";
        ASSERT_EQ(mkdir(work.c_str(), 0777), 0);
        data_set_clock_for_test(export_moment);
    }
};

} // namespace

TEST_F(ArchiveTest, ExportRefusesAnEmptyPathAndAnEmptyStore) {
    EXPECT_EQ(data_export_archive(""), 0);
    EXPECT_TRUE(logged("[ERROR] DATA: export path is empty"));
    EXPECT_EQ(data_export_archive(nullptr), 0);
    // Nothing has been put in the store yet, so a good path still ends in a refusal: a warning
    // this time, not an error, and no file under the chosen name.
    std::string zip = work + "/out.zip";
    EXPECT_EQ(data_export_archive(zip.c_str()), 0);
    EXPECT_TRUE(logged("[WARNING] DATA: no data to export"));
    EXPECT_FALSE(exists(zip));
}

TEST_F(ArchiveTest, RoundTripRestoresTheSameTreeInAnotherDataDirectory) {
    put("2024/12/31/velu-235900", "40\n");
    put("2025/01/02/velu-080000", "45\n62\n");
    put("2025/01/02/velu-x", "7\n");
    put("2025/03/07/velu-071502", "999\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n");
    put("2025/03/08/velu-090000", ""); // unreadable as a session: left out, still counted
    // Snapshot of what should come back. The empty session and settings.ini are taken out because
    // neither is among the exported entries.
    std::map<std::string, std::string> original = tree_files(root);
    original.erase("2025/03/08/velu-090000");
    original.erase("settings.ini");

    std::string zip = work + "/backup.zip";
    // The log and the metadata say 5, counting the empty session, while the archive has five
    // entries in total: the metadata and the four sessions with content.
    ASSERT_EQ(data_export_archive(zip.c_str()), 1);
    EXPECT_TRUE(logged("[INFO] DATA: exported 5 sessions to " + zip));
    EXPECT_EQ(tree_files(work).size(), 1u); // no temporary file beside it

    Entries entries = read_zip(zip);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].first, "runel-data/metadata.txt");
    EXPECT_EQ(entries[0].second,
              "Velumo Data Export\nVersion: 1.2.6\nExport Date: 2025-03-07 07:15:02\nSession Count: 5\n");
    EXPECT_EQ(entries[1].first, "runel-data/sessions/2024/12/31/velu-235900");
    // Entries follow date and name order, so index 4 is the fourth session, after 2024/12/31 and
    // the two of 2025/01/02. Its twelve numbers must come through uncut.
    EXPECT_EQ(entries[4], (std::pair<std::string, std::string>{"runel-data/sessions/2025/03/07/velu-071502",
                                                               "999\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n"}));

    // Into a fresh, empty data directory.
    std::string other = base + "/other";
    setenv("XDG_DATA_HOME", other.c_str(), 1);
    // The variable is set before the reset, so the root asked for next is worked out from the new
    // location. The fixture's root still names the old tree, which is why other_root is used from
    // here on.
    data_reset_root_for_test();
    std::string other_root = data_root_dir();
    unsigned before = data_change_counter();
    ASSERT_EQ(data_import_archive(zip.c_str()), 1);
    // Asks for a different value, not for one more, so the import may raise the counter once or
    // several times.
    EXPECT_NE(data_change_counter(), before);
    EXPECT_TRUE(logged("[INFO] DATA: metadata validated, expecting 5 sessions"));
    EXPECT_TRUE(logged("[DEBUG] DATA: imported session: " + other_root + "/2025/01/02/velu-080000 (2 rounds)"));
    // A name the program never gives a session (velu-x, put there by hand)
    // goes out with the rest but is not taken back in.
    EXPECT_TRUE(logged("[INFO] DATA: import completed: 3 imported, 1 failed"));
    // velu-x was exported but refused on import, so it leaves the expected tree only now. Three
    // imported and one failed make four, although the metadata announced five.
    original.erase("2025/01/02/velu-x");
    EXPECT_EQ(tree_files(other_root), original);

    // Importing again replaces every session with the same content.
    captured_logs().clear();
    // The log was emptied just before, so the replacing line below can come only from this second
    // run.
    ASSERT_EQ(data_import_archive(zip.c_str()), 1);
    EXPECT_TRUE(logged("[DEBUG] DATA: replacing existing imported session: " + other_root + "/2024/12/31/velu-235900"));
    EXPECT_EQ(tree_files(other_root), original);
}

TEST_F(ArchiveTest, FailedExportLeavesNothingUnderTheChosenName) {
    put("2025/01/02/velu-080000", "45\n");
    std::string missing_dir = work + "/no/such/dir/out.zip";
    EXPECT_EQ(data_export_archive(missing_dir.c_str()), 0);
    EXPECT_TRUE(logged("[ERROR] DATA: failed to open export file: " + missing_dir));

    // The chosen name is taken by a directory: nothing is written, the
    // directory stays and no temporary file is left.
    std::string taken = work + "/taken";
    // The path is relative to the data root and climbs out of it into work, which makes taken a
    // folder with a file in it.
    put("../work/taken/keep", "k");
    EXPECT_EQ(data_export_archive(taken.c_str()), 0);
    EXPECT_TRUE(logged("[ERROR] DATA: failed to open export file: " + taken));
    // Comparing the whole of work also covers the first export, whose missing folders must not
    // have been created.
    EXPECT_EQ(tree_files(work), (std::map<std::string, std::string>{{"taken/keep", "k"}}));
}

TEST_F(ArchiveTest, ImportTakesValidEntriesAndCountsTheRest) {
    std::string zip = work + "/mixed.zip";
    // Without its blank lines the metadata has four lines, the least accepted here, since three
    // are refused further down. The 17 is found in the fourth line although its label is not the
    // one an export writes.
    make_zip(zip, {
                      {"runel-data/metadata.txt", "\nheader\n\nversion\r\ndate\n  Count: 17 sessions\n"},
                      {"runel-data/sessions/", ""},        // directory: skipped
                      {"runel-data/other.txt", "ignored"}, // outside sessions/: skipped
                      {"runel-data/sessions/2025/02/03/velu-101010", "45\n\n60\n"},
                      {"runel-data/sessions/2025/02/03/velu-111111", "\t 45 sec\r\n30\r\n"},
                      {"runel-data/sessions/2025/02/30/velu-121212", "0\n"},
                  });
    // One failed entry does not fail the import. Of the five entries after the metadata, two are
    // imported and 30 February fails; the directory and other.txt count as neither.
    ASSERT_EQ(data_import_archive(zip.c_str()), 1);
    EXPECT_TRUE(logged("[INFO] DATA: metadata validated, expecting 17 sessions"));
    EXPECT_TRUE(logged("[INFO] DATA: import completed: 2 imported, 1 failed"));
    // The content is written anew from the holds that were read, so the blank line between 45 and
    // 60 is gone.
    EXPECT_EQ(read_text(root + "/2025/02/03/velu-101010"), "45\n60\n");
    // Read as the history reads it: the word ends the holds.
    EXPECT_EQ(read_text(root + "/2025/02/03/velu-111111"), "45\n");
    // The date is refused before a folder is made for it.
    EXPECT_FALSE(exists(root + "/2025/02/30"));
}

// One archive and the line its refusal must log. Where the line has a "%s", the offending entry
// must come last in entries, because the test fills in the name of the last one.
struct RefusedCase {
    const char *what;
    Entries entries;
    const char *log; // expected line; "%s" stands for the last entry's name or the archive path
};

TEST_F(ArchiveTest, BadArchivesAreRefusedAndLeaveStoredSessionsUntouched) {
    const std::string s = "runel-data/sessions/";
    // 70003 bytes that begin with a valid hold, so size is the one thing wrong with it.
    std::string big = "45\n" + std::string(70000, ' ');
    const std::vector<RefusedCase> cases = {
        {"three metadata lines",
         {{"runel-data/metadata.txt", "a\nb\n\nc\n"}, {s + "2025/01/01/velu-1", "5\n"}},
         "[ERROR] DATA: invalid metadata format"},
        {"no metadata", {{s + "2025/01/01/velu-1", "5\n"}}, "[ERROR] DATA: failed to extract metadata from ZIP"},
        {"empty metadata", {{"runel-data/metadata.txt", ""}}, "[ERROR] DATA: failed to extract metadata from ZIP"},
        {"only metadata", {{"runel-data/metadata.txt", GOOD_METADATA}}, "[WARNING] DATA: no sessions imported"},
        {"year 2101",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2101/01/01/velu-080000", "5\n"}},
         "[WARNING] DATA: invalid session path: %s"},
        {"year 1969",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "1969/12/31/velu-080000", "5\n"}},
         "[WARNING] DATA: invalid session path: %s"},
        {"month 00",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/00/01/velu-080000", "5\n"}},
         "[WARNING] DATA: invalid session path: %s"},
        {"day 32",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/01/32/velu-080000", "5\n"}},
         "[WARNING] DATA: invalid session path: %s"},
        {"backslash",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/01/01/velu-a\\..\\b", "5\n"}},
         "[WARNING] DATA: invalid session path: %s"},
        {"extra level",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/01/01/velu-a/velu-b", "5\n"}},
         "[WARNING] DATA: invalid session path: %s"},
        {"climbing out",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/01/../../../../velu-a", "5\n"}},
         "[WARNING] DATA: invalid session path: %s"},
        {"not velu-",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/01/01/other-080000", "5\n"}},
         "[WARNING] DATA: invalid session path: %s"},
        {"year not digits",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "20x5/01/01/velu-080000", "5\n"}},
         "[WARNING] DATA: invalid session path: %s"},
        // Names the program never writes: no such day, no such time of day,
        // or not its session name form at all.
        {"31 February",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2024/02/31/velu-080000", "5\n"}},
         "[WARNING] DATA: invalid session path: %s"},
        {"29 February outside a leap year",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2023/02/29/velu-080000", "5\n"}},
         "[WARNING] DATA: invalid session path: %s"},
        {"29 February 2100",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2100/02/29/velu-080000", "5\n"}},
         "[WARNING] DATA: invalid session path: %s"},
        {"31 April",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/04/31/velu-080000", "5\n"}},
         "[WARNING] DATA: invalid session path: %s"},
        {"velu-.",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/01/01/velu-.", "5\n"}},
         "[WARNING] DATA: invalid session path: %s"},
        {"velu-..",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/01/01/velu-..", "5\n"}},
         "[WARNING] DATA: invalid session path: %s"},
        {"hour 99",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/01/01/velu-999999", "5\n"}},
         "[WARNING] DATA: invalid session path: %s"},
        {"hour 24",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/01/01/velu-240000", "5\n"}},
         "[WARNING] DATA: invalid session path: %s"},
        {"second 60",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/01/01/velu-125960", "5\n"}},
         "[WARNING] DATA: invalid session path: %s"},
        {"five digits",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/01/01/velu-12000", "5\n"}},
         "[WARNING] DATA: invalid session path: %s"},
        // Content the history reads holds ("45\nabc", "45\n1000", thirteen
        // numbers) comes back as the history shows it, and a name with more
        // after its time ("velu-1200000", "velu-120000.bak") as a copy, as
        // the history lists it: see the history's round-trip tests.
        {"no number",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/01/01/velu-080000", " \r\n\t\n"}},
         "[WARNING] DATA: invalid session content: %s"},
        {"empty entry",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/01/01/velu-080000", ""}},
         "[WARNING] DATA: failed to extract file from ZIP: %s"},
        // Valid content padded past any size a session file can have.
        {"oversized",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/01/01/velu-080000", big}},
         "[WARNING] DATA: failed to extract file from ZIP: %s"},
    };

    // Has the same path as the entries in the content cases, so a refused entry that still
    // replaced the stored session would show up in the tree.
    std::string existing = put("2025/01/01/velu-080000", "12\n34\n");
    put("2025/01/01/velu-090000", "56\n");
    // Taken once before the loop: each case must leave the same tree, so damage done by one case
    // cannot become the baseline of the next.
    const std::map<std::string, std::string> stored = tree_files(root);
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::string zip = work + "/refused.zip";
        make_zip(zip, c.entries);
        // Several cases expect the same text, such as the two about missing and empty metadata.
        // Without the clearing, an earlier case's line could satisfy a later one.
        captured_logs().clear();
        EXPECT_EQ(data_import_archive(zip.c_str()), 0);
        std::string line = c.log;
        // The "%s" is replaced by hand, two characters for the entry's name. Lines without it,
        // such as the metadata errors, are compared as they stand.
        size_t at = line.find("%s");
        if (at != std::string::npos) line.replace(at, 2, c.entries.back().first);
        EXPECT_TRUE(logged(line)) << line;
        EXPECT_EQ(tree_files(root), stored);
    }
}

TEST_F(ArchiveTest, RealDatesAndTimesAtTheirEdgesAreImported) {
    const std::string s = "runel-data/sessions/";
    const std::vector<std::string> names = {
        "2024/02/29/velu-000000", // a leap day
        "2000/02/29/velu-235959", // a leap day of a century year
        "2025/12/31/velu-120000", "1970/01/01/velu-000001", "2100/02/28/velu-075959",
    };
    Entries entries = {{"runel-data/metadata.txt", GOOD_METADATA}};
    for (const std::string &n : names) entries.emplace_back(s + n, "5\n");
    std::string zip = work + "/edges.zip";
    make_zip(zip, entries);
    ASSERT_EQ(data_import_archive(zip.c_str()), 1);
    // The import returns 1 even when some entries fail, so each session is read back by itself.
    for (const std::string &n : names) EXPECT_EQ(read_text(root + "/" + n), "5\n") << n;
}

// The log a user reads (INFO and above) gets the import's summary, not a line
// per session: one session or sixty, new or replacing, it says as much.
TEST_F(ArchiveTest, AnImportLogsTheSameFewLinesWhateverItsSize) {
    // Keeps lines that do not begin with a DEBUG or TRACE tag. It returns copies, so the result
    // outlives the next clearing of the captured log.
    auto info_lines = [](const std::vector<std::string> &logs) {
        std::vector<std::string> out;
        for (const std::string &l : logs)
            if (l.rfind("[DEBUG]", 0) != 0 && l.rfind("[TRACE]", 0) != 0) out.push_back(l);
        return out;
    };
    auto archive = [&](int sessions) {
        Entries entries = {{"runel-data/metadata.txt", GOOD_METADATA}};
        for (int i = 0; i < sessions; ++i) {
            char name[64];
            // Days stop at 28 so that they exist in each month, and the seconds differ for up to
            // 60 sessions. For example, i = 59 gives 2024/12/04/velu-080059.
            std::snprintf(name, sizeof name, "runel-data/sessions/2024/%02d/%02d/velu-0800%02d", 1 + i % 12, 1 + i % 28,
                          i % 60);
            entries.emplace_back(name, "45\n");
        }
        std::string zip = work + "/n" + std::to_string(sessions) + ".zip";
        make_zip(zip, entries);
        return zip;
    };
    const std::string one = archive(1), many = archive(60);
    captured_logs().clear();
    ASSERT_EQ(data_import_archive(one.c_str()), 1);
    const std::vector<std::string> small = info_lines(captured_logs());
    // The session of the small archive is also the first of the large one, so round one replaces
    // that one and adds 59, and round two replaces 60.
    for (int round = 0; round < 2; ++round) { // new sessions, then all replacing
        captured_logs().clear();
        ASSERT_EQ(data_import_archive(many.c_str()), 1);
        const std::vector<std::string> large = info_lines(captured_logs());
        // Compares the number of lines, not their text, since the counts and archive names in them
        // differ.
        EXPECT_EQ(large.size(), small.size()) << ::testing::PrintToString(large);
    }
}

TEST(SessionNames, OnlyRealDaysAndTimesOfDay) {
    struct DateCase {
        int y, m, d, real;
    } dates[] = {{2024, 2, 29, 1}, {2023, 2, 29, 0},  {2000, 2, 29, 1},  {2100, 2, 29, 0}, {2024, 2, 31, 0},
                 {2025, 4, 30, 1}, {2025, 4, 31, 0},  {2025, 12, 31, 1}, {2025, 13, 1, 0}, {2025, 0, 1, 0},
                 {2025, 1, 0, 0},  {1969, 12, 31, 0}, {2101, 1, 1, 0},   {1970, 1, 1, 1}};
    // The table tries both sides of the accepted years: 1970 passes and 1969 fails, 2100 fails
    // only for its 29 February, and 2101 fails on any ordinary day.
    for (const DateCase &c : dates)
        EXPECT_EQ(data_is_real_date(c.y, c.m, c.d), c.real) << c.y << "-" << c.m << "-" << c.d;

    struct NameCase {
        const char *name;
        int ok, h, m, s;
    } names[] = {{"velu-071502", 1, 7, 15, 2}, {"velu-000000", 1, 0, 0, 0}, {"velu-235959", 1, 23, 59, 59},
                 {"velu-240000", 0, 0, 0, 0},  {"velu-126000", 0, 0, 0, 0}, {"velu-120060", 0, 0, 0, 0},
                 {"velu-999999", 0, 0, 0, 0},  {"velu-.", 0, 0, 0, 0},      {"velu-..", 0, 0, 0, 0},
                 {"velu-", 0, 0, 0, 0},        {"velu-12345", 0, 0, 0, 0},  {"velu-1234567", 0, 0, 0, 0},
                 {"velu-12345x", 0, 0, 0, 0},  {"Velu-120000", 0, 0, 0, 0}, {"velu-120000 ", 0, 0, 0, 0},
                 {"velu--12000", 0, 0, 0, 0}};
    for (const NameCase &c : names) {
        // -1 is no valid hour, minute or second, so a parser that accepts a name without filling
        // in an output is caught. For refused names the outputs are not looked at.
        int h = -1, m = -1, sec = -1;
        EXPECT_EQ(data_parse_session_name(c.name, &h, &m, &sec), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(h, c.h) << c.name;
            EXPECT_EQ(m, c.m) << c.name;
            EXPECT_EQ(sec, c.s) << c.name;
        }
    }
    EXPECT_EQ(data_parse_session_name(nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(ArchiveTest, DamagedEntryFailsItsChecksumAndIsNotImported) {
    std::string existing = put("2025/01/01/velu-080000", "12\n");
    std::string name = "runel-data/sessions/2025/01/01/velu-080000";
    std::string zip = work + "/damaged.zip";
    make_zip(zip, {{"runel-data/metadata.txt", GOOD_METADATA}, {name, "321\n654\n"}});
    // Entries are stored, so the content sits in the file as it is: change one digit.
    std::string bytes = *read_text(zip);
    size_t at = bytes.find("321\n654\n");
    // Must stop the test here, because indexing the bytes at npos would be out of range.
    ASSERT_NE(at, std::string::npos);
    // Turns 321 into 921: same length and still a number, so neither the archive's layout nor the
    // content's form gives the change away, only the checksum recorded for the old bytes.
    bytes[at] = '9';
    write_text(zip, bytes);

    EXPECT_EQ(data_import_archive(zip.c_str()), 0);
    EXPECT_TRUE(logged("[WARNING] DATA: failed to extract file from ZIP: " + name));
    EXPECT_EQ(read_text(existing), "12\n");
}

TEST_F(ArchiveTest, ImportRefusesPathsThatAreNotReadableArchives) {
    EXPECT_EQ(data_import_archive(""), 0);
    EXPECT_TRUE(logged("[ERROR] DATA: import path is empty"));
    std::string missing = work + "/missing.zip";
    EXPECT_EQ(data_import_archive(missing.c_str()), 0);
    EXPECT_TRUE(logged("[ERROR] DATA: import file validation failed: " + missing));
    std::string text = work + "/text.zip";
    // This file exists and can be read, so it passes the file check that stops the missing one and
    // fails later, when opened as a ZIP. Hence the two different log lines.
    write_text(text, "not an archive");
    EXPECT_EQ(data_import_archive(text.c_str()), 0);
    EXPECT_TRUE(logged("[ERROR] DATA: failed to open ZIP file: " + text));

    EXPECT_EQ(data_file_readable(nullptr), 0);
    EXPECT_EQ(data_file_readable(""), 0);
    EXPECT_EQ(data_file_readable(missing.c_str()), 0);
    // Readable says nothing about the format: the text file that was just refused as an archive
    // still gives 1.
    EXPECT_EQ(data_file_readable(text.c_str()), 1);
}
