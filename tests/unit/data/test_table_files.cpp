// Breath-hold table files in the store: their names, that the sessions' walks
// and counts pass over them (as an older build does), that the tables' own
// walk finds them, and that export, import and delete-all carry them.
#include <zip.h>

#include "common/make_zip.h"
#include "data_fixture.h"

using namespace data_test;

namespace {

// A well-formed table: a kind line first, then best, finished and one line per step. The tests
// below use it wherever the text itself has to pass, so that a refusal can only come from the name
// or the path.
const std::string TABLE_TEXT =
    "kind co2\nbest 90\nfinished 1\nstep 120 120 45 45 full 30\nstep 105 105 45 20 stopped -\n";

// Adds nothing to DataTest; it only gives these tests a suite name of their own.
class TableFilesTest : public DataTest {};

} // namespace

// Each row gives a name, whether it parses, and the time expected. The bounds are those of a
// clock: 235959 passes, while 240000 fails on the hour and 126000 on the minute. Five or seven
// digits, a trailing character, a capital in the prefix, a letter among the digits and an empty
// name all fail too.
TEST(TableNames, OnlyTablePlusATimeOfDay) {
    struct Case {
        const char *name;
        int ok, h, m, s;
    } cases[] = {
        {"table-000000", 1, 0, 0, 0},
        {"table-235959", 1, 23, 59, 59},
        {"table-240000", 0, 0, 0, 0},
        {"table-126000", 0, 0, 0, 0},
        {"table-12000", 0, 0, 0, 0},
        {"table-1200000", 0, 0, 0, 0},
        {"table-120000~", 0, 0, 0, 0},
        {"velu-120000", 0, 0, 0, 0},
        {"tablE-120000", 0, 0, 0, 0},
        {"table-12a000", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Starting at -1 catches a parser that says yes without filling the time in: the sum below
        // would be -10101, which matches no row.
        int h = -1, m = -1, s = -1;
        EXPECT_EQ(data_parse_table_name(c.name, &h, &m, &s), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(h * 10000 + m * 100 + s, c.h * 10000 + c.m * 100 + c.s) << c.name;
        }
        // No table name is ever taken for a session or a sync copy of one.
        EXPECT_EQ(data_parse_session_name(c.name, nullptr, nullptr, nullptr) && c.ok, 0) << c.name;
        // The "&& c.ok" in both checks limits them to accepted table names. A row such as
        // velu-120000 may parse as a session, but its ok is 0, so the expression is 0 either way.
        EXPECT_EQ(data_parse_conflict_name(c.name, nullptr, nullptr, nullptr) && c.ok, 0) << c.name;
    }
}

TEST(TableNames, PlausibleTextIsShortPrintableAndOpensWithItsKind) {
    EXPECT_TRUE(data_table_text_plausible(TABLE_TEXT.data(), TABLE_TEXT.size()));
    // The length is given by hand: 9 bytes of "kind co2\n", the control byte and a newline make
    // 11. The opening is right, so only the control byte can get it refused.
    const std::string binary = std::string("kind co2\n\x01\n", 11);
    // 9 + 5000 = 5009 printable bytes with a proper opening, so length alone is the reason for
    // refusal.
    const std::string long_text = "kind co2\n" + std::string(5000, 'a');
    // The first text has no kind line, as a session's has none; the last is the bare word with no
    // value after it.
    for (const std::string &bad : {std::string("45\n60\n"), binary, long_text, std::string("kind")})
        EXPECT_FALSE(data_table_text_plausible(bad.data(), bad.size())) << bad.substr(0, 12);
}

TEST_F(TableFilesTest, SessionWalksAndCountsPassOverTables) {
    put("2025/03/07/velu-071502", "40\n");
    put("2025/03/07/table-080000", TABLE_TEXT);
    put("2025/03/08/table-090000", TABLE_TEXT);
    EXPECT_EQ(data_count_sessions(), 1);
    int count = 0, conflicts = 0;
    long long bytes = 0;
    data_count_size_conflicts_at(root.c_str(), &count, &bytes, &conflicts);
    EXPECT_EQ(count, 1);
    // Only the session's "40\n" is measured, 3 bytes; the two tables add nothing to the size
    // either.
    EXPECT_EQ(bytes, 3);
    EXPECT_EQ(conflicts, 0);
    std::vector<std::string> walked;
    // The callbacks are plain function pointers, so the lambdas can't capture; the vector travels
    // through the void pointer instead.
    data_walk_sessions(
        [](const char *path, void *u) {
            static_cast<std::vector<std::string> *>(u)->push_back(path);
            return 1;
        },
        &walked);
    EXPECT_EQ(walked, std::vector<std::string>{root + "/2025/03/07/velu-071502"});

    std::vector<std::string> tables;
    data_walk_tables_at(
        root.c_str(),
        [](const char *path, const char *, int, int, int, void *u) {
            static_cast<std::vector<std::string> *>(u)->push_back(path);
        },
        &tables);
    // Vectors compare in order, so this also requires the walk to go from the earlier day to the
    // later one, with full paths.
    EXPECT_EQ(tables, (std::vector<std::string>{root + "/2025/03/07/table-080000", root + "/2025/03/08/table-090000"}));
}

TEST_F(TableFilesTest, SavedUnderTheTimeInTheDayFolderNeverReplacing) {
    // The clock stands still for both saves, so the second finds its name taken and moves on by a
    // second: 071502, then 071503.
    data_set_clock_for_test([] { return (time_t)1741331702; }); // 2025-03-07 07:15:02 UTC
    char first[512] = "", second[512] = "";
    ASSERT_EQ(data_save_table(TABLE_TEXT.data(), TABLE_TEXT.size(), first, sizeof first), 1);
    ASSERT_EQ(data_save_table(TABLE_TEXT.data(), TABLE_TEXT.size(), second, sizeof second), 1);
    EXPECT_EQ(std::string(first), root + "/2025/03/07/table-071502");
    EXPECT_EQ(std::string(second), root + "/2025/03/07/table-071503");
    EXPECT_EQ(read_text(first), TABLE_TEXT);
    // Set to the success value first, so the check below passes only if the refused save writes
    // its reason.
    DataRefusal why = DATA_DONE;
    EXPECT_EQ(data_save_table("45\n", 3, nullptr, 0, &why), 0);
    EXPECT_EQ(why, DATA_REFUSED_INVALID);
}

TEST_F(TableFilesTest, ArchiveCarriesTablesByteForByte) {
    put("2025/01/02/velu-080000", "45\n62\n");
    put("2025/01/02/table-081000", TABLE_TEXT);
    put("2025/03/07/table-071502", "kind max\nbest 95\nfinished 1\nstep 60 60 0 95 stopped -\n");
    // Taken before the export as the reference for the restored tree. The settings file is left
    // out of both sides, since only the records are compared.
    std::map<std::string, std::string> original = tree_files(root);
    original.erase("settings.ini");
    const std::string zip = base + "/out.zip";
    ASSERT_EQ(data_export_archive(zip.c_str()), 1);
    // The metadata still counts the sessions only.
    EXPECT_TRUE(logged("[INFO] DATA: exported 1 sessions to " + zip));

    // The import goes into a second, separate data home, so the comparison can't be met by files
    // already there. The variable has to change before the root is reset and asked for again.
    setenv("XDG_DATA_HOME", (base + "/other").c_str(), 1);
    data_reset_root_for_test();
    const std::string other = data_root_dir();
    DataImportProgress progress;
    ASSERT_EQ(data_import_archive_with(zip.c_str(), &progress), 1);
    EXPECT_EQ(progress.imported, 1);
    EXPECT_EQ(progress.failed, 0);
    EXPECT_EQ(progress.tables, 2);
    std::map<std::string, std::string> restored = tree_files(other);
    restored.erase("settings.ini");
    EXPECT_EQ(restored, original);
}

TEST_F(TableFilesTest, ImportRefusesTableEntriesThatAreNoTables) {
    const std::string zip = base + "/hostile.zip";
    // One good session among four table entries to be refused: a session's text under a table
    // name, a 30 February, a path that climbs out of its day, and a session name in the tables
    // folder.
    make_zip(zip, {{"runel-data/metadata.txt", "Velumo Data Export\nV\nD\nSession Count: 1\n"},
                   {"runel-data/sessions/2025/01/02/velu-080000", "45\n"},
                   {"runel-data/tables/2025/01/02/table-081000", "45\n"},
                   {"runel-data/tables/2025/02/30/table-081000", TABLE_TEXT},
                   {"runel-data/tables/2025/01/02/../../../../x", TABLE_TEXT},
                   {"runel-data/tables/2025/01/02/velu-090000", TABLE_TEXT}});
    DataImportProgress progress;
    // Refused entries don't fail the import as a whole; it still returns 1 and brings in the
    // session.
    ASSERT_EQ(data_import_archive_with(zip.c_str(), &progress), 1);
    EXPECT_EQ(progress.imported, 1);
    EXPECT_EQ(progress.tables, 0);
    std::map<std::string, std::string> tree = tree_files(root);
    tree.erase("settings.ini");
    EXPECT_EQ(tree, (std::map<std::string, std::string>{{"2025/01/02/velu-080000", "45\n"}}));
}

TEST_F(TableFilesTest, DeleteAllTakesTheTablesToo) {
    put("2025/01/02/velu-080000", "45\n");
    put("2025/01/02/table-081000", TABLE_TEXT);
    // Despite its name, this call removes the tables along with the sessions.
    data_delete_all_sessions();
    std::map<std::string, std::string> tree = tree_files(root);
    tree.erase("settings.ini");
    EXPECT_TRUE(tree.empty());
}

TEST(RecordNames, EveryKindAndItsCopies) {
    struct Case {
        const char *name;
        int kind, copy;
    } cases[] = {
        {"velu-071502", DATA_RECORD_SESSION, 0},
        {"table-071502", DATA_RECORD_TABLE, 0},
        {"cont-071502", DATA_RECORD_MARKS, 0},
        {"velu-071502.sync-conflict-20261218-071503-ABCDEFG", DATA_RECORD_SESSION, 1},
        {"table-071502.sync-conflict-20261218-071503-ABCDEFG", DATA_RECORD_TABLE, 1},
        {"cont-071502.sync-conflict-20261218-071503-ABCDEFG", DATA_RECORD_MARKS, 1},
        {"table-071502.moved-2026-12-18", DATA_RECORD_TABLE, 1},
        {"table-071502.moved-2026-12-18-2", DATA_RECORD_TABLE, 1},
        {"cont-071502.moved-2026-12-18", DATA_RECORD_MARKS, 1},
        {"cont-071502.moved-2026-12-18-3", DATA_RECORD_MARKS, 1},
        {"velu-071502.moved-2026-12-18-2", DATA_RECORD_SESSION, 1},
        {"table-071502 (conflicted copy 2026-12-18)", DATA_RECORD_TABLE, 1},
        {"cont-071502~", DATA_RECORD_MARKS, 1},
        {"table-246000", DATA_RECORD_NONE, 0},
        {"table-0715", DATA_RECORD_NONE, 0},
        {"cont-07150x.moved-2026-12-18", DATA_RECORD_NONE, 0},
        {"tables-071502", DATA_RECORD_NONE, 0},
        {".table-071502", DATA_RECORD_NONE, 0},
    };
    for (const Case &c : cases) {
        int copy = -1, h = -1, m = -1, s = -1;
        EXPECT_EQ(data_parse_record_name(c.name, &copy, &h, &m, &s), c.kind) << c.name;
        // Rows of no kind expect copy 0, so the parser must write the flag even when it rejects a
        // name; the -1 above would show if it did not.
        EXPECT_EQ(copy, c.copy) << c.name;
        if (c.kind != DATA_RECORD_NONE) {
            // The time comes from the name's own stamp, not from the suffix:
            // velu-071502.sync-conflict-20261218-071503-ABCDEFG still gives 07:15:02.
            EXPECT_TRUE(h == 7 && m == 15 && s == 2) << c.name;
        }
    }
}

// Someone who practises tables only has data as much as anyone: the daily
// backup is written, the export made, and a restore gives back every file,
// the copies a sync tool left included, with nothing "could not be read".
TEST_F(TableFilesTest, ATreeOfTablesOnlyIsBackedUpExportedAndRestored) {
    if (!data_zip_available()) GTEST_SKIP() << "no ZIP library";
    put("2025/01/02/table-081000", TABLE_TEXT);
    // The copy has one step more than its original, so a restore that mixed up the two texts would
    // fail the comparison.
    put("2025/01/02/table-081000.sync-conflict-20250102-081001-ABCDEFG", TABLE_TEXT + "step 90 90 45 44 full -\n");
    put("2025/03/07/table-071502", "kind max\nbest 95\nfinished 1\nstep 60 60 0 95 stopped -\n");
    std::map<std::string, std::string> original = tree_files(root);
    original.erase("settings.ini");
    // The two questions differ here: there are no sessions, yet there are records, and the backup
    // and export below must still go ahead.
    EXPECT_EQ(data_has_sessions(), 0);
    EXPECT_EQ(data_has_records(), 1);

    const std::string backups = base + "/backups";
    data_backup_set_dir(backups.c_str());
    // A chosen folder holds one folder per data folder.
    const std::string written = data_backup_dir();
    ASSERT_EQ(data_backup_start(), 1);
    ASSERT_EQ(data_backup_poll(nullptr, true), 1);
    // The chosen folder is a setting that outlasts this call, so it is cleared once the backup is
    // done; the path kept in written still leads to the result.
    data_backup_set_dir(nullptr);
    EXPECT_NE(data_backup_last(written.c_str()), 0);
    const std::string zip = base + "/out.zip";
    ASSERT_EQ(data_export_archive(zip.c_str()), 1);

    // Emptied first, so that every file compared at the end must have come out of the archive.
    data_delete_all_sessions();
    std::map<std::string, std::string> emptied = tree_files(root);
    emptied.erase("settings.ini");
    EXPECT_TRUE(emptied.empty());
    EXPECT_EQ(data_has_records(), 0);

    DataArchiveSummary summary;
    ASSERT_EQ(data_archive_summary(zip.c_str(), &summary), 1);
    // Two tables and the sync copy of one: a table's copy counts as a table, here and in the
    // import's progress.
    EXPECT_EQ(summary.tables, 3);
    DataImportProgress progress;
    ASSERT_EQ(data_import_archive_with(zip.c_str(), &progress), 1);
    EXPECT_EQ(progress.failed, 0);
    EXPECT_EQ(progress.tables, 3);
    std::map<std::string, std::string> restored = tree_files(root);
    restored.erase("settings.ini");
    EXPECT_EQ(restored, original);
}

// A copy's name comes from outside: one that would leave its day folder is
// refused; the others come back as copies.
TEST_F(TableFilesTest, CopiesComeBackFromAnArchiveUnderTheirOwnSafeNames) {
    const std::string zip = base + "/copies.zip";
    const std::string s = "runel-data/sessions/2025/01/02/", t = "runel-data/tables/2025/01/02/",
                      c = "runel-data/contractions/2025/01/02/";
    // The first four entries have names that may come back. The last three carry a slash or a
    // backslash after the time, which would make the name a path.
    make_zip(zip, {{"runel-data/metadata.txt", "Velumo Data Export\nV\nD\nSession Count: 1\n"},
                   {s + "velu-080000", "45\n"},
                   {s + "velu-080000.sync-conflict-20250102-080001-ABCDEFG", "46\n"},
                   {c + "cont-080000.sync-conflict-20250102-080001-ABCDEFG", "46 20\n"},
                   {t + "table-081000.moved-2025-01-03", TABLE_TEXT},
                   {s + "velu-080000/../../../../x", "45\n"},
                   {t + "table-081000\\x", TABLE_TEXT},
                   {c + "cont-080000/x", "46 20\n"}});
    DataImportProgress progress;
    ASSERT_EQ(data_import_archive_with(zip.c_str(), &progress), 1);
    EXPECT_EQ(progress.imported, 1);
    EXPECT_EQ(progress.copies, 1);
    EXPECT_EQ(progress.tables, 1);
    // The counters don't add up to the entries: four files are restored but these show 1 + 1 + 1,
    // and three refused names give 2 failures. The tree below is what settles which files arrived.
    EXPECT_EQ(progress.failed, 2);
    std::map<std::string, std::string> tree = tree_files(root);
    tree.erase("settings.ini");
    // The archive keeps sessions, tables and contractions in separate folders; on disk all of them
    // land in the same day folder, told apart by their prefix.
    EXPECT_EQ(tree, (std::map<std::string, std::string>{
                        {"2025/01/02/velu-080000", "45\n"},
                        {"2025/01/02/velu-080000.sync-conflict-20250102-080001-ABCDEFG", "46\n"},
                        {"2025/01/02/cont-080000.sync-conflict-20250102-080001-ABCDEFG", "46 20\n"},
                        {"2025/01/02/table-081000.moved-2025-01-03", TABLE_TEXT},
                    }));
}
