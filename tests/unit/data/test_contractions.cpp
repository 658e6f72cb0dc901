// First-contraction marks beside their sessions: the file's text both ways,
// the name no session walk takes, and the marks following their session
// through rewrite, rename, deletion, export and import.

#include <string>
#include <vector>

#include "common/make_zip.h"
#include "data_fixture.h"

using namespace data_test;

namespace {

constexpr int NONE = DATA_NO_CONTRACTION;

std::string format(const std::vector<int> &holds, const std::vector<int> &marks) {
    char out[256];
    data_format_contractions(holds.data(), marks.data(), static_cast<int>(holds.size()), out, sizeof out);
    return out;
}

std::vector<int> parse(const char *text, const std::vector<int> &holds) {
    std::vector<int> marks(holds.size(), 123);
    data_parse_contractions(text, holds.data(), static_cast<int>(holds.size()), marks.data());
    return marks;
}

class ContractionStoreTest : public DataTest {
  protected:
    std::string marks_of(const std::string &session) {
        char path[512];
        EXPECT_EQ(data_contraction_path(session.c_str(), path, sizeof path), 1);
        return path;
    }
};

} // namespace

TEST(ContractionText, WritesOneLinePerHoldAndNothingWithoutAMark) {
    struct Case {
        std::vector<int> holds, marks;
        const char *text;
    } cases[] = {
        {{95, 110}, {41, NONE}, "95 41\n110 -\n"},
        {{95, 110}, {NONE, 0}, "95 -\n110 0\n"},
        {{95}, {95}, "95 95\n"},       // at the hold's very end
        {{95, 110}, {NONE, NONE}, ""}, // nothing to keep: no file
        {{95}, {96}, ""},              // later than the hold ended: no mark
        {{30, 40, 50}, {-7, 12, 49}, "30 -\n40 12\n50 49\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(format(c.holds, c.marks), c.text) << c.text;
}

TEST(ContractionText, ReadsAMarkOnlyForTheHoldItWasMadeIn) {
    struct Case {
        const char *text;
        std::vector<int> holds, marks;
    } cases[] = {
        {"95 41\n110 -\n", {95, 110}, {41, NONE}},
        // An older build deleted the first hold: the line no longer matches.
        {"95 41\n110 52\n", {110}, {NONE}},
        // An older build changed a hold's seconds: that mark is not read.
        {"95 41\n110 52\n", {95, 111}, {41, NONE}},
        // A hold was added after the marks were written.
        {"95 41\n", {95, 80}, {41, NONE}},
        {"95 200\n", {95}, {NONE}}, // after the hold's end
        {"95\n", {95}, {NONE}},
        {"95 x\n", {95}, {NONE}},
        {"", {95}, {NONE}},
        {"95 -\n\n110 3\n", {95, 110}, {NONE, NONE}}, // a blank line shifts nothing onto another hold
    };
    for (const Case &c : cases) EXPECT_EQ(parse(c.text, c.holds), c.marks) << c.text;
}

TEST(ContractionText, AnArchivedFileIsCheckedOnItsOwn) {
    struct Case {
        const char *text;
        int count;
    } cases[] = {
        {"95 41\n110 -\n", 2},
        {"95 41", 1},
        {"\n95 0\r\n\n", 1},
        {"95 -\n", -1}, // no mark at all
        {"95 96\n", -1},
        {"0 0\n", -1},
        {"1000 3\n", -1},
        {"95\n", -1},
        {"95 4 5\n", -1},
        {"95 -4\n", -1},
        {"x 1\n", -1},
        {"", -1},
        {"1 1\n1 1\n1 1\n1 1\n1 1\n1 1\n1 1\n1 1\n1 1\n1 1\n1 1\n1 1\n1 1\n", -1}, // thirteen holds
    };
    for (const Case &c : cases) {
        int holds[12], marks[12];
        EXPECT_EQ(data_parse_contraction_lines(c.text, holds, marks, 12), c.count) << c.text;
    }
}

// The marks file's name is neither a session nor a sync tool's copy of one
// (a name starting with a session's name), so no listing or walk takes it
// for either; and only a session's own name has a marks file.
TEST(ContractionNames, NoWalkTakesTheMarksForASession) {
    EXPECT_EQ(data_parse_contraction_name("cont-071502", nullptr, nullptr, nullptr), 1);
    for (const char *name : {"cont-071502", "cont-071502.orig"}) {
        EXPECT_EQ(data_parse_session_name(name, nullptr, nullptr, nullptr), 0) << name;
        EXPECT_EQ(data_parse_conflict_name(name, nullptr, nullptr, nullptr), 0) << name;
    }
    for (const char *name : {"cont-246000", "cont-07150", "cont-0715020", "velu-071502", "cont-07150x"})
        EXPECT_EQ(data_parse_contraction_name(name, nullptr, nullptr, nullptr), 0) << name;
    char path[512];
    EXPECT_EQ(data_contraction_path("/d/2025/03/07/velu-071502", path, sizeof path), 1);
    EXPECT_STREQ(path, "/d/2025/03/07/cont-071502");
    // A sync tool's copy of a session has its marks beside it too, under the
    // copy's own tail (their own copy of the session's marks).
    EXPECT_EQ(data_contraction_path("/d/velu-071502.orig", path, sizeof path), 1);
    EXPECT_STREQ(path, "/d/cont-071502.orig");
    for (const char *session : {"/d/cont-071502", "/d/cont-071502.orig", "/d/notes.txt", ""})
        EXPECT_EQ(data_contraction_path(session, path, sizeof path), 0) << session;
}

TEST_F(ContractionStoreTest, WrittenBesideTheSessionAndReadBack) {
    std::string session = put("2025/03/07/velu-071502", "95\n110\n");
    const int holds[] = {95, 110};
    const int marks[] = {41, NONE};
    ASSERT_EQ(data_write_contractions(session.c_str(), holds, marks, 2), 1);
    EXPECT_EQ(read_text(marks_of(session)), "95 41\n110 -\n");
    EXPECT_EQ(read_text(session), "95\n110\n"); // the session's lines stay exactly
    int back[2];
    EXPECT_EQ(data_read_contractions(session.c_str(), holds, 2, back), 1);
    EXPECT_EQ(back[0], 41);
    EXPECT_EQ(back[1], NONE);

    // The walks count, size and export sessions only.
    EXPECT_EQ(data_count_sessions(), 1);
    EXPECT_EQ(data_total_size(), 7);

    // Marks taken away: the file goes.
    const int none[] = {NONE, NONE};
    ASSERT_EQ(data_write_contractions(session.c_str(), holds, none, 2), 1);
    EXPECT_FALSE(exists(marks_of(session)));
    EXPECT_EQ(data_read_contractions(session.c_str(), holds, 2, back), 0);
}

TEST_F(ContractionStoreTest, MarksFollowTheirSessionsChanges) {
    const int holds[] = {95, 110};
    const int marks[] = {41, 52};
    std::string a = put("2025/03/07/velu-071502", "95\n110\n");
    std::string b = root + "/2025/03/07/velu-081502";
    ASSERT_EQ(data_write_contractions(a.c_str(), holds, marks, 2), 1);

    // A new time for the session: its marks go along.
    ASSERT_EQ(data_rename_session(a.c_str(), b.c_str()), 1);
    EXPECT_FALSE(exists(marks_of(a)));
    EXPECT_EQ(read_text(marks_of(b)), "95 41\n110 52\n");

    // The session deleted: its marks with it.
    ASSERT_EQ(data_delete_session(b.c_str()), 1);
    EXPECT_FALSE(exists(marks_of(b)));

    // A rewrite with no hold left deletes the session and its marks.
    put("2025/03/07/velu-091502", "95\n");
    std::string c = root + "/2025/03/07/velu-091502";
    ASSERT_EQ(data_write_contractions(c.c_str(), holds, marks, 1), 1);
    const int zero[] = {0};
    ASSERT_EQ(data_replace_session(c.c_str(), zero, 1), 1);
    EXPECT_FALSE(exists(c));
    EXPECT_FALSE(exists(marks_of(c)));

    // Marks an older build left when it deleted a session are not handed
    // to the next session saved in that second.
    data_set_clock_for_test([] { return static_cast<time_t>(1741331702); }); // 2025-03-07 07:15:02 UTC
    put("2025/03/07/cont-071502", "95 41\n");
    char saved[512];
    ASSERT_EQ(data_save_session(holds, 2, saved, sizeof saved), 1);
    EXPECT_EQ(std::string(saved), a);
    EXPECT_FALSE(exists(marks_of(a)));

    // A sync tool's copy kept as a session of its own starts without marks,
    // whatever a deleted session left at its new name.
    put("2025/03/07/velu-071503", "95\n");
    put("2025/03/07/velu-071504", "95\n");
    put("2025/03/07/cont-071505", "95 41\n");
    const std::string copy = put("2025/03/07/velu-071502.sync-conflict-1", "95\n");
    char kept[512];
    ASSERT_EQ(data_resolve_conflict(copy.c_str(), DATA_CONFLICT_KEEP_BOTH, kept, sizeof kept), 1);
    EXPECT_EQ(std::string(kept), root + "/2025/03/07/velu-071505");
    EXPECT_FALSE(exists(marks_of(kept)));

    // Delete-all takes the marks too.
    ASSERT_EQ(data_write_contractions(a.c_str(), holds, marks, 2), 1);
    EXPECT_EQ(data_delete_all_sessions(), 4);
    EXPECT_FALSE(exists(marks_of(a)));
}

// The archive carries the marks in a folder an older import passes over, and
// an export imported into an empty data folder gives the same tree, byte for
// byte.
TEST_F(ContractionStoreTest, ArchiveRoundTripKeepsEveryByte) {
    data_set_clock_for_test([] { return static_cast<time_t>(1741331702); });
    put("2025/03/07/velu-071502", "95\n110\n");
    put("2025/03/07/cont-071502", "95 41\n110 -\n");
    put("2025/03/08/velu-090000", "120\n");
    put("2025/03/09/velu-100000", "60\n70\n80\n");
    put("2025/03/09/cont-100000", "60 30\n70 31\n80 40\n");
    std::map<std::string, std::string> original = tree_files(root);
    original.erase("settings.ini");
    const std::string zip = base + "/export.zip";
    ASSERT_EQ(data_export_archive(zip.c_str()), 1);
    EXPECT_TRUE(logged("[INFO] DATA: exported 3 sessions to " + zip));

    setenv("XDG_DATA_HOME", (base + "/other").c_str(), 1);
    data_reset_root_for_test();
    const std::string other = data_root_dir();
    DataImportProgress progress;
    ASSERT_EQ(data_import_archive_with(zip.c_str(), &progress), 1);
    EXPECT_EQ(progress.imported, 3);
    EXPECT_EQ(progress.failed, 0);
    std::map<std::string, std::string> restored = tree_files(other);
    restored.erase("settings.ini");
    EXPECT_EQ(restored, original);
    DataArchiveSummary summary{};
    ASSERT_EQ(data_archive_summary(zip.c_str(), &summary), 1);
    EXPECT_EQ(summary.sessions, 3); // marks are no sessions of their own
    EXPECT_EQ(summary.unreadable, 0);
}

TEST_F(ContractionStoreTest, ImportChecksMarksAsStrictlyAsSessions) {
    const std::string zip = base + "/marks.zip";
    make_zip(zip, {
                      {"runel-data/metadata.txt", "a\nb\nc\nSession Count: 1\n"},
                      {"runel-data/sessions/2025/02/03/velu-101010", "45\n60\n"},
                      {"runel-data/contractions/2025/02/03/cont-101010", "45 20\r\n60 -\r\n"},
                      {"runel-data/contractions/2025/02/03/cont-111111", "45 99\n"},    // after its hold
                      {"runel-data/contractions/2025/02/30/cont-101010", "45 20\n"},    // no such day
                      {"runel-data/contractions/2025/02/03/velu-101010", "45 20\n"},    // a session's name
                      {"runel-data/contractions/2025/02/03/../cont-101010", "45 20\n"}, // outside its day
                  });
    DataImportProgress progress;
    ASSERT_EQ(data_import_archive_with(zip.c_str(), &progress), 1);
    EXPECT_EQ(progress.imported, 1);
    EXPECT_EQ(progress.failed, 4);
    EXPECT_EQ(read_text(root + "/2025/02/03/cont-101010"), "45 20\n60 -\n");
    EXPECT_FALSE(exists(root + "/2025/02/03/cont-111111"));
    EXPECT_FALSE(exists(root + "/2025/02/30"));
}
