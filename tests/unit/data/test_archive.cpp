// Export and import archives: a full round trip between two data directories,
// and a set of small hand-built archives, each wrong in one way, that must be
// refused with their log line while the sessions already stored stay as they are.

#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <zip.h>

#include "data_fixture.h"

using namespace data_test;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

time_t export_moment() { return 1741331702; } // 2025-03-07 07:15:02 UTC

const std::string GOOD_METADATA =
    "Velumo Data Export\nVersion: 1.2.6\nExport Date: 2025-03-07 07:15:02\nSession Count: 1\n";

// Writes a stored (uncompressed) archive holding the entries in order.
void make_zip(const std::string &path, const Entries &entries) {
    int err = 0;
    zip_t *za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto &[name, content] : entries) {
        zip_source_t *src = zip_source_buffer(za, content.data(), content.size(), 0);
        ASSERT_NE(src, nullptr);
        zip_int64_t i = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(i, 0) << name;
        zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(za), 0);
}

// Entry names and contents of an archive, in archive order.
Entries read_zip(const std::string &path) {
    Entries out;
    int err = 0;
    zip_t *za = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!za) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        std::string content(static_cast<size_t>(st.size), '\0');
        zip_file_t *f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        zip_fread(f, content.data(), st.size);
        zip_fclose(f);
        EXPECT_EQ(st.comp_method, ZIP_CM_STORE) << st.name;
        out.emplace_back(st.name, content);
    }
    zip_discard(za);
    return out;
}

class ArchiveTest : public DataTest {
  protected:
    std::string work; // archives live here, outside the data directory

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
    std::map<std::string, std::string> original = tree_files(root);
    original.erase("2025/03/08/velu-090000");
    original.erase("settings.ini");

    std::string zip = work + "/backup.zip";
    ASSERT_EQ(data_export_archive(zip.c_str()), 1);
    EXPECT_TRUE(logged("[INFO] DATA: exported 5 sessions to " + zip));
    EXPECT_EQ(tree_files(work).size(), 1u); // no temporary file beside it

    Entries entries = read_zip(zip);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].first, "runel-data/metadata.txt");
    EXPECT_EQ(entries[0].second,
              "Velumo Data Export\nVersion: 1.2.6\nExport Date: 2025-03-07 07:15:02\nSession Count: 5\n");
    EXPECT_EQ(entries[1].first, "runel-data/sessions/2024/12/31/velu-235900");
    EXPECT_EQ(entries[4], (std::pair<std::string, std::string>{"runel-data/sessions/2025/03/07/velu-071502",
                                                               "999\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n"}));

    // Into a fresh, empty data directory.
    std::string other = base + "/other";
    setenv("XDG_DATA_HOME", other.c_str(), 1);
    data_reset_root_for_test();
    std::string other_root = data_root_dir();
    unsigned before = data_change_counter();
    ASSERT_EQ(data_import_archive(zip.c_str()), 1);
    EXPECT_NE(data_change_counter(), before);
    EXPECT_TRUE(logged("[INFO] DATA: metadata validated, expecting 5 sessions"));
    EXPECT_TRUE(logged("[INFO] DATA: imported session: " + other_root + "/2025/01/02/velu-080000 (2 rounds)"));
    EXPECT_TRUE(logged("[INFO] DATA: import completed: 4 imported, 0 failed"));
    EXPECT_EQ(tree_files(other_root), original);

    // Importing again replaces every session with the same content.
    captured_logs().clear();
    ASSERT_EQ(data_import_archive(zip.c_str()), 1);
    EXPECT_TRUE(logged("[INFO] DATA: replacing existing imported session: " + other_root + "/2024/12/31/velu-235900"));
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
    put("../work/taken/keep", "k");
    EXPECT_EQ(data_export_archive(taken.c_str()), 0);
    EXPECT_TRUE(logged("[ERROR] DATA: failed to open export file: " + taken));
    EXPECT_EQ(tree_files(work), (std::map<std::string, std::string>{{"taken/keep", "k"}}));
}

TEST_F(ArchiveTest, ImportTakesValidEntriesAndCountsTheRest) {
    std::string zip = work + "/mixed.zip";
    make_zip(zip, {
                      {"runel-data/metadata.txt", "\nheader\n\nversion\r\ndate\n  Count: 17 sessions\n"},
                      {"runel-data/sessions/", ""},        // directory: skipped
                      {"runel-data/other.txt", "ignored"}, // outside sessions/: skipped
                      {"runel-data/sessions/2025/02/03/velu-101010", "45\n\n60\n"},
                      {"runel-data/sessions/2025/02/03/velu-111111", "\t 45 sec\r\n30\r\n"},
                      {"runel-data/sessions/2025/02/30/velu-121212", "0\n"},
                  });
    ASSERT_EQ(data_import_archive(zip.c_str()), 1);
    EXPECT_TRUE(logged("[INFO] DATA: metadata validated, expecting 17 sessions"));
    EXPECT_TRUE(logged("[INFO] DATA: import completed: 2 imported, 1 failed"));
    EXPECT_EQ(read_text(root + "/2025/02/03/velu-101010"), "45\n60\n");
    EXPECT_EQ(read_text(root + "/2025/02/03/velu-111111"), "45\n30\n");
    EXPECT_FALSE(exists(root + "/2025/02/30"));
}

struct RefusedCase {
    const char *what;
    Entries entries;
    const char *log; // expected line; "%s" stands for the last entry's name or the archive path
};

TEST_F(ArchiveTest, BadArchivesAreRefusedAndLeaveStoredSessionsUntouched) {
    const std::string s = "runel-data/sessions/";
    std::string thirteen, big = "45\n" + std::string(70000, ' ');
    for (int i = 1; i <= 13; ++i) thirteen += std::to_string(i) + "\n";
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
        {"content 1000",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/01/01/velu-080000", "45\n1000\n"}},
         "[WARNING] DATA: invalid session content: %s"},
        {"content 0",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/01/01/velu-080000", "45\n0\n"}},
         "[WARNING] DATA: invalid session content: %s"},
        {"thirteen numbers",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/01/01/velu-080000", thirteen}},
         "[WARNING] DATA: invalid session content: %s"},
        {"no number",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/01/01/velu-080000", " \r\n\t\n"}},
         "[WARNING] DATA: invalid session content: %s"},
        {"words",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/01/01/velu-080000", "45\nabc\n"}},
         "[WARNING] DATA: invalid session content: %s"},
        {"empty entry",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/01/01/velu-080000", ""}},
         "[WARNING] DATA: failed to extract file from ZIP: %s"},
        // Valid content padded past any size a session file can have.
        {"oversized",
         {{"runel-data/metadata.txt", GOOD_METADATA}, {s + "2025/01/01/velu-080000", big}},
         "[WARNING] DATA: failed to extract file from ZIP: %s"},
    };

    std::string existing = put("2025/01/01/velu-080000", "12\n34\n");
    put("2025/01/01/velu-090000", "56\n");
    const std::map<std::string, std::string> stored = tree_files(root);
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::string zip = work + "/refused.zip";
        make_zip(zip, c.entries);
        captured_logs().clear();
        EXPECT_EQ(data_import_archive(zip.c_str()), 0);
        std::string line = c.log;
        size_t at = line.find("%s");
        if (at != std::string::npos) line.replace(at, 2, c.entries.back().first);
        EXPECT_TRUE(logged(line)) << line;
        EXPECT_EQ(tree_files(root), stored);
    }
}

TEST_F(ArchiveTest, DamagedEntryFailsItsChecksumAndIsNotImported) {
    std::string existing = put("2025/01/01/velu-080000", "12\n");
    std::string name = "runel-data/sessions/2025/01/01/velu-080000";
    std::string zip = work + "/damaged.zip";
    make_zip(zip, {{"runel-data/metadata.txt", GOOD_METADATA}, {name, "321\n654\n"}});
    // Entries are stored, so the content sits in the file as it is: change one digit.
    std::string bytes = *read_text(zip);
    size_t at = bytes.find("321\n654\n");
    ASSERT_NE(at, std::string::npos);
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
    write_text(text, "not an archive");
    EXPECT_EQ(data_import_archive(text.c_str()), 0);
    EXPECT_TRUE(logged("[ERROR] DATA: failed to open ZIP file: " + text));

    EXPECT_EQ(data_file_readable(nullptr), 0);
    EXPECT_EQ(data_file_readable(""), 0);
    EXPECT_EQ(data_file_readable(missing.c_str()), 0);
    EXPECT_EQ(data_file_readable(text.c_str()), 1);
}
