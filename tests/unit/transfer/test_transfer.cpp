// The spreadsheet export, the archive summary shown before an import, the
// import's progress and stop, the names that never replace a file, and the
// paths taken from the desktop portal's answers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/read_file.h"
#include "common/scratch_data_dir.h"
#include "data/data.h"
#include "history/history.h"
#include "transfer/transfer.h"
#include "transfer/transfer_internal.h"

namespace fs = std::filesystem;

namespace {

void write_file(const std::string &path, const std::string &text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string root() { return data_root_dir(); }

void session(const std::string &date_dir, const std::string &name, const std::string &text) {
    write_file(root() + "/" + date_dir + "/" + name, text);
}

} // namespace

// ---- CSV ----

TEST(CsvField, QuotesOnlyWhatRfc4180Requires) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"2025-03-07", "2025-03-07"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"Zürich ブ", "Zürich ブ"}, // UTF-8 passes through untouched
    };
    for (const Case &c : cases) EXPECT_EQ(transfer_csv_field(c.in), c.out) << c.in;
}

TEST(SessionsCsv, EmptyStoreGivesJustTheHeader) {
    ScratchDataDir dir("csv-empty");
    EXPECT_EQ(transfer_sessions_csv(),
              "date,time,round,hold_seconds,first_contraction_seconds,kind,program,program_settings\r\n");
}

TEST(SessionsCsv, OneRowPerRoundInDateAndTimeOrder) {
    ScratchDataDir dir("csv-rows");
    // Written in an order the directory listing need not keep; a session just
    // after midnight belongs to the new day; a blank line and text after a
    // number are ignored as the store itself reads them.
    session("2025/03/07", "velu-213000", "90\n");
    session("2025/03/07", "velu-071502", "45\n\n60 s\n");
    session("2025/03/08", "velu-000510", "120\n");
    session("2024/12/31", "velu-235959", "30\n31\n32\n");
    session("2025/03/07", "velu-120000", ""); // empty: no rows
    const std::string expected =
        "date,time,round,hold_seconds,first_contraction_seconds,kind,program,program_settings\r\n"
        "2024-12-31,23:59:59,1,30,,breathing,,\r\n"
        "2024-12-31,23:59:59,2,31,,breathing,,\r\n"
        "2024-12-31,23:59:59,3,32,,breathing,,\r\n"
        "2025-03-07,07:15:02,1,45,,breathing,,\r\n"
        "2025-03-07,07:15:02,2,60,,breathing,,\r\n"
        "2025-03-07,21:30:00,1,90,,breathing,,\r\n"
        "2025-03-08,00:05:10,1,120,,breathing,,\r\n";
    EXPECT_EQ(transfer_sessions_csv(), expected);
}

// The first contraction of a round goes in a column of its own at the end
// of its row, empty where none was marked; a mark whose hold no longer
// matches the session's is not the round's.
TEST(SessionsCsv, FirstContractionsInTheLastColumn) {
    ScratchDataDir dir("csv-marks");
    session("2025/03/07", "velu-071502", "45\n60\n70\n");
    session("2025/03/07", "cont-071502", "45 20\n61 30\n70 -\n");
    session("2025/03/07", "velu-080000", "50\n");
    session("2025/03/07", "cont-080000", "50 33\n");
    EXPECT_EQ(transfer_sessions_csv(),
              "date,time,round,hold_seconds,first_contraction_seconds,kind,program,program_settings\r\n"
              "2025-03-07,07:15:02,1,45,20,breathing,,\r\n"
              "2025-03-07,07:15:02,2,60,,breathing,,\r\n"
              "2025-03-07,07:15:02,3,70,,breathing,,\r\n"
              "2025-03-07,08:00:00,1,50,33,breathing,,\r\n");
}

// The program a session ran, from the file beside it, in two columns after
// the kind; a session of an older build has none. A name with a comma is
// quoted.
TEST(SessionsCsv, TheProgramInTheLastTwoColumns) {
    ScratchDataDir dir("csv-program");
    session("2025/03/07", "velu-071502", "45\n60\n");
    session("2025/03/07", "prog-071502",
            "name Slow, long\nspeed 4\nrounds 2\nbreaths 40\npause 3\nprogressive 0\n"
            "start_speed 1\n");
    session("2025/03/07", "velu-080000", "50\n");
    EXPECT_EQ(transfer_sessions_csv(),
              "date,time,round,hold_seconds,first_contraction_seconds,kind,program,program_settings\r\n"
              "2025-03-07,07:15:02,1,45,,breathing,\"Slow, long\",speed=4 rounds=2 breaths=40 pause=3 progressive=0 "
              "start_speed=1\r\n"
              "2025-03-07,07:15:02,2,60,,breathing,\"Slow, long\",speed=4 rounds=2 breaths=40 pause=3 progressive=0 "
              "start_speed=1\r\n"
              "2025-03-07,08:00:00,1,50,,breathing,,\r\n");
}

// A hand-edited file gives the rows the history lists for it: both read the
// text with the store's one reader. A name that names no time of day gives
// no time rather than an hour 99.
TEST(SessionsCsv, HandEditedFilesGiveTheRoundsTheHistoryShows) {
    ScratchDataDir dir("csv-hand");
    struct Case {
        const char *name, *text;
    } cases[] = {
        {"velu-080000", "17 18"},       {"velu-080100", "17,18;19\n"}, {"velu-080200", "0\n-5\n40\n"},
        {"velu-080300", "45 sec 60\n"}, {"velu-080400", "1000\n2\n"},  {"velu-080500", "  \t7\r\n\r\n8"},
    };
    for (const Case &c : cases) session("2025/03/07", c.name, c.text);
    session("2025/03/08", "velu-999999", "30\n");
    const std::string csv = transfer_sessions_csv();
    for (const Case &c : cases) {
        HistoryEntry entry{};
        history_read_session((root() + "/2025/03/07/" + c.name).c_str(), &entry);
        std::string time =
            std::string(c.name + 5, 2) + ":" + std::string(c.name + 7, 2) + ":" + std::string(c.name + 9, 2);
        std::string rows;
        for (int i = 0; i < entry.hold_count; ++i)
            rows += "2025-03-07," + time + "," + std::to_string(i + 1) + "," + std::to_string(entry.holds[i]) +
                    ",,breathing,,\r\n";
        EXPECT_GT(entry.hold_count, 0) << c.text;
        EXPECT_NE(csv.find(rows), std::string::npos) << c.text << "\n" << csv;
        // No more rows for that session than the history shows.
        std::string next = "2025-03-07," + time + "," + std::to_string(entry.hold_count + 1) + ",";
        EXPECT_EQ(csv.find(next), std::string::npos) << c.text;
    }
    EXPECT_NE(csv.find("2025-03-08,,1,30,,breathing,,\r\n"), std::string::npos) << csv;
}

// A copy a sync tool or a move left is no session until settled: no rows.
// Tables come in with their kind, one row per hold practised, in time order
// among the sessions; their copies stay out as the sessions' do.
TEST(SessionsCsv, CopiesStayOutTablesComeInWithTheirKind) {
    ScratchDataDir dir("csv-kinds");
    session("2025/03/07", "velu-071502", "45\n");
    session("2025/03/07", "velu-071502.sync-conflict-20250307-071503-ABCDEFG", "46\n");
    session("2025/03/07", "velu-071502~", "47\n");
    session("2025/03/07", "velu-071502.moved-2025-03-09", "48\n");
    session("2025/03/07", "table-080000",
            "kind co2\nbest 90\nfinished 1\nstep 120 120 45 45 full 30\nstep 105 105 0 0 stopped -\n"
            "step 90 90 45 38 stopped -\n");
    session("2025/03/07", "table-080000.sync-conflict-20250307-080001-ABCDEFG",
            "kind co2\nbest 90\nfinished 1\nstep 120 120 45 44 full -\n");
    session("2025/03/07", "table-090000", "kind max\nbest 130\nfinished 1\nstep 60 60 0 130 stopped 70\n");
    session("2025/03/07", "table-100000", "not a table\n");
    EXPECT_EQ(transfer_sessions_csv(),
              "date,time,round,hold_seconds,first_contraction_seconds,kind,program,program_settings\r\n"
              "2025-03-07,07:15:02,1,45,,breathing,,\r\n"
              "2025-03-07,08:00:00,1,45,30,co2,,\r\n"
              "2025-03-07,08:00:00,2,38,,co2,,\r\n"
              "2025-03-07,09:00:00,1,130,70,max,,\r\n");
}

// ---- Archive summary, progress and stop ----

class ArchiveSummaryTest : public ::testing::Test {
  protected:
    ScratchDataDir dir{"summary"};
    std::string archive = dir.dir() + "/export.zip";

    void SetUp() override {
        session("2025/03/07", "velu-071502", "45\n60\n");
        session("2025/03/07", "velu-213000", "90\n");
        session("2025/03/08", "velu-000510", "120\n");
        ASSERT_EQ(data_export_archive(archive.c_str()), 1);
    }
};

TEST_F(ArchiveSummaryTest, CountsNewAndReplacedSessions) {
    struct Case {
        const char *what;
        std::vector<std::string> remove; // sessions gone before the summary
        int fresh, replace;
    } cases[] = {
        {"all present", {}, 0, 3},
        {"one deleted", {"2025/03/07/velu-213000"}, 1, 2},
        {"all deleted", {"2025/03/07/velu-071502", "2025/03/07/velu-213000", "2025/03/08/velu-000510"}, 3, 0},
    };
    for (const Case &c : cases) {
        for (const std::string &r : c.remove) fs::remove(root() + "/" + r);
        session("2026/01/01", "velu-101010", "50\n"); // not in the archive: counts nowhere
        DataArchiveSummary s{};
        ASSERT_EQ(data_archive_summary(archive.c_str(), &s), 1) << c.what;
        EXPECT_EQ(s.sessions, 3) << c.what;
        EXPECT_EQ(s.fresh, c.fresh) << c.what;
        EXPECT_EQ(s.replace, c.replace) << c.what;
        EXPECT_EQ(s.unreadable, 0) << c.what;
        // Nothing was written by the summary.
        for (const std::string &r : c.remove) EXPECT_FALSE(fs::exists(root() + "/" + r)) << c.what;
    }
}

TEST_F(ArchiveSummaryTest, OtherFilesAreNoArchive) {
    const std::string text = dir.dir() + "/notes.zip";
    write_file(text, "just some text, not a zip\n");
    const std::string empty = dir.dir() + "/empty.zip";
    write_file(empty, "");
    for (const std::string &path : {text, empty, dir.dir() + "/missing.zip", dir.dir()}) {
        DataArchiveSummary s{1, 1, 1, 1, 1, 1};
        EXPECT_EQ(data_archive_summary(path.c_str(), &s), 0) << path;
        EXPECT_EQ(s.sessions + s.fresh + s.replace, 0) << path;
    }
}

TEST_F(ArchiveSummaryTest, ImportReportsProgressAndStopsBetweenSessions) {
    fs::remove_all(root() + "/2025");
    {
        DataImportProgress stopped;
        stopped.stop = true;
        EXPECT_EQ(data_import_archive_with(archive.c_str(), &stopped), 0);
        EXPECT_EQ(stopped.imported, 0);
        EXPECT_FALSE(fs::exists(root() + "/2025/03/07/velu-071502"));
    }
    DataImportProgress p;
    EXPECT_EQ(data_import_archive_with(archive.c_str(), &p), 1);
    EXPECT_EQ(p.imported, 3);
    EXPECT_EQ(p.failed, 0);
    EXPECT_GT(p.total.load(), 0);
    EXPECT_EQ(p.done.load(), p.total.load());
    EXPECT_EQ(read_file(root() + "/2025/03/07/velu-071502"), "45\n60\n");
}

// ---- Names that never replace ----

TEST(FreePath, TakesTheFirstNameNothingIsAt) {
    ScratchDataDir dir("names");
    const std::string d = dir.dir();
    struct Case {
        const char *what;
        std::vector<std::string> present;
        const char *name, *expected;
    } cases[] = {
        {"free", {}, "velumo-export-2025-03-07.zip", "velumo-export-2025-03-07.zip"},
        {"taken once",
         {"velumo-export-2025-03-07.zip"},
         "velumo-export-2025-03-07.zip",
         "velumo-export-2025-03-07 (2).zip"},
        {"taken twice",
         {"velumo-export-2025-03-07.zip", "velumo-export-2025-03-07 (2).zip"},
         "velumo-export-2025-03-07.zip",
         "velumo-export-2025-03-07 (3).zip"},
        {"a gap is used", {"a.csv", "a (3).csv"}, "a.csv", "a (2).csv"},
        {"no extension", {"notes"}, "notes", "notes (2)"},
        {"a directory counts", {"dir.zip/"}, "dir.zip", "dir (2).zip"},
    };
    for (const Case &c : cases) {
        const std::string sub = d + "/" + c.what;
        fs::create_directories(sub);
        for (const std::string &p : c.present) {
            if (p.back() == '/')
                fs::create_directories(sub + "/" + p);
            else
                write_file(sub + "/" + p, "x");
        }
        EXPECT_EQ(transfer_free_path(sub, c.name), sub + "/" + c.expected) << c.what;
    }
    // A dangling link is taken too: writing there would follow it.
    const std::string sub = d + "/link";
    fs::create_directories(sub);
    ASSERT_EQ(symlink((d + "/nowhere").c_str(), (sub + "/a.zip").c_str()), 0);
    EXPECT_EQ(transfer_free_path(sub, "a.zip"), sub + "/a (2).zip");
}

TEST(ExportName, DatedNames) {
    EXPECT_EQ(transfer_export_name(false, 2025, 3, 7), "velumo-export-2025-03-07.zip");
    EXPECT_EQ(transfer_export_name(true, 2026, 12, 31), "velumo-sessions-2026-12-31.csv");
    transfer_set_date_for_test(2024, 2, 29);
    EXPECT_EQ(transfer_export_name(true, 0, 0, 0), "velumo-sessions-2024-02-29.csv");
    transfer_set_date_for_test(0, 0, 0);
}

TEST(Places, DocumentsFolderFromTheEnvironmentOrUserDirs) {
    ScratchDataDir dir("places");
    const std::string home = dir.dir() + "/home";
    fs::create_directories(home + "/Dokumente");
    fs::create_directories(home + "/.config");
    write_file(home + "/.config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    const char *old_home = getenv("HOME");
    std::string saved_home = old_home ? old_home : "";
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(transfer_documents_dir(), home + "/Dokumente");
    setenv("XDG_DOCUMENTS_DIR", dir.dir().c_str(), 1);
    EXPECT_EQ(transfer_documents_dir(), dir.dir());
    setenv("XDG_DOCUMENTS_DIR", "relative/docs", 1); // not absolute: ignored
    EXPECT_EQ(transfer_documents_dir(), home + "/Dokumente");
    fs::remove(home + "/.config/user-dirs.dirs");
    EXPECT_EQ(transfer_documents_dir(), home); // no documents folder: home
    unsetenv("XDG_DOCUMENTS_DIR");
    if (old_home) setenv("HOME", saved_home.c_str(), 1);
}

TEST(Places, ZipFilesNewestFirst) {
    ScratchDataDir dir("zips");
    const std::string a = dir.dir() + "/a", b = dir.dir() + "/b";
    write_file(a + "/old.zip", "x");
    write_file(a + "/notes.txt", "x");
    write_file(b + "/new.ZIP", "x");
    write_file(b + "/.hidden.zip", "x");
    fs::create_directories(b + "/folder.zip");
    fs::last_write_time(a + "/old.zip", fs::file_time_type::clock::now() - std::chrono::hours(48));
    std::vector<std::string> found = transfer_zip_files({a, b, a, dir.dir() + "/missing"}, 6);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], b + "/new.ZIP");
    EXPECT_EQ(found[1], a + "/old.zip");
    EXPECT_EQ(transfer_zip_files({a, b}, 1).size(), 1u);
}

// ---- Portal answers ----

TEST(PortalUri, OnlyLocalFilesBecomePaths) {
    using transfer_detail::path_from_file_uri;
    struct Case {
        const char *uri, *path;
    } cases[] = {
        {"file:///home/me/export.zip", "/home/me/export.zip"},
        {"file:///home/me/My%20Files/a%2Cb.zip", "/home/me/My Files/a,b.zip"},
        {"file://localhost/tmp/x.zip", "/tmp/x.zip"},
        {"file:///tmp/%E3%83%96.zip", "/tmp/\xE3\x83\x96.zip"},
        {"file:///tmp/bad%2", ""},
        {"file:///tmp/bad%zz", ""},
        {"file:///tmp/nul%00.zip", ""},
        {"file://otherhost/tmp/x.zip", ""},
        {"https://example.org/x.zip", ""},
        {"/tmp/x.zip", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(path_from_file_uri(c.uri), c.path) << c.uri;
}

// ---- Opening folders and links ----

// Without a session bus the portal is not tried; then xdg-open decides: a
// system without it must say so (false), never pretend.
TEST(DesktopOpen, FallsBackToXdgOpenAndSaysWhenNothingCanOpen) {
    std::string dir = std::filesystem::temp_directory_path() / ("velumo-open-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir + "/bin");
    const std::string mark = dir + "/opened";
    {
        std::ofstream script(dir + "/bin/xdg-open");
        script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << mark << "'\n";
    }
    chmod((dir + "/bin/xdg-open").c_str(), 0755);
    const char *old_path = getenv("PATH");
    std::string saved_path = old_path ? old_path : "";
    const char *old_bus = getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string saved_bus = old_bus ? old_bus : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");

    setenv("PATH", (dir + "/empty").c_str(), 1);
    EXPECT_FALSE(desktop_open_folder(dir.c_str()));
    EXPECT_FALSE(desktop_open_uri("https://example.invalid/"));

    setenv("PATH", (dir + "/bin").c_str(), 1);
    EXPECT_FALSE(desktop_open_uri("file:///etc/passwd")) << "only web addresses";
    EXPECT_FALSE(desktop_open_folder("relative/folder"));
    EXPECT_TRUE(desktop_open_folder(dir.c_str()));
    for (int i = 0; i < 500 && read_file(mark) != dir; i++) usleep(10000);
    EXPECT_EQ(read_file(mark), dir);
    // It ended well: nothing to tell.
    for (int i = 0; i < 200; i++) {
        EXPECT_FALSE(transfer_take_open_failure());
        usleep(10000);
    }

    // xdg-open that starts but finds nothing to open with (its exit 3): the
    // start alone says yes, the exit status then says no, once.
    {
        std::ofstream script(dir + "/bin/xdg-open");
        script << "#!/bin/sh\nexit 3\n";
    }
    EXPECT_TRUE(desktop_open_folder(dir.c_str()));
    bool told = false;
    for (int i = 0; i < 3000 && !told; i++) {
        told = transfer_take_open_failure();
        if (!told) usleep(10000);
    }
    EXPECT_TRUE(told) << "the failed opening is told";
    EXPECT_FALSE(transfer_take_open_failure()) << "once";

    setenv("PATH", saved_path.c_str(), 1);
    if (!saved_bus.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", saved_bus.c_str(), 1);
    std::filesystem::remove_all(dir);
}

// The portal's answer: a local file is chosen, anything else the user picked
// (a network place) is told apart from a cancel, so it can be explained.
TEST(PortalUri, AnswersTellANonLocalChoiceFromACancel) {
    using namespace transfer_detail;
    struct Case {
        unsigned response;
        const char *uri;
        int state;
        const char *path;
    } cases[] = {
        {0, "file:///home/me/export.zip", DIALOG_CHOSEN, "/home/me/export.zip"},
        {0, "smb://nas/share/export.zip", DIALOG_NOT_LOCAL, ""},
        {0, "sftp://host/export.zip", DIALOG_NOT_LOCAL, ""},
        {0, "file://otherhost/tmp/x.zip", DIALOG_NOT_LOCAL, ""},
        {0, "", DIALOG_CANCELLED, ""},
        {1, "", DIALOG_CANCELLED, ""},
        {1, "file:///home/me/export.zip", DIALOG_CANCELLED, ""},
        {2, "smb://nas/share/export.zip", DIALOG_UNAVAILABLE, ""}, // the portal could not show its dialog
    };
    for (const Case &c : cases) {
        std::string path;
        EXPECT_EQ(portal_answer(c.response, c.uri, &path), c.state) << c.response << " " << c.uri;
        EXPECT_EQ(path, c.path) << c.uri;
    }
}
