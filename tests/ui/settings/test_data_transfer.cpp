// The Data tab's export and import on a desktop without file dialogs: files
// written into the documents folder without replacing anything, the list of
// archives to import from, the confirmation with its counts, the import in the
// background with its progress, and files dropped on the window; what the
// notice says when something cannot be done (an archive without sessions, no
// ZIP library, a target that cannot be written, a full disk). Also writes
// pictures of the confirmation and the progress bar in three languages.
#include <gtest/gtest.h>

#include <array>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <thread>
#include <zip.h>

#include "common/make_zip.h"
#include "data/zip_lib.h"

#include "settings/programs.h"
#include "settings/settings_pages.h"
#include "transfer/transfer.h"
#include "ui/settings/gallery.h"
#include "ui/settings/settings_driver.h"

namespace fs = std::filesystem;

namespace {

// Data tab at 320x560: Import 268, Export and Export CSV 316, Delete 364.
constexpr int IMPORT_Y = 268 + 18, EXPORT_Y = 316 + 18;
constexpr int EXPORT_X = st::COL_X + 30, CSV_X = st::COL_X + 150;
constexpr int DIALOG_Y = 326, DIALOG_LEFT_X = 104, DIALOG_RIGHT_X = 216;

using st::save_sessions;

std::string slurp(const std::string &path) { return ui::read_file(path); }

// A documents folder of its own for each test.
class DataTransferTest : public AppTest {
  protected:
    std::string docs;
    void SetUp() override {
        AppTest::SetUp();
        docs = ui::data_dir() + "/Documents";
        fs::create_directories(docs);
        setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
        setenv("XDG_DOWNLOAD_DIR", (ui::data_dir() + "/none").c_str(), 1);
        transfer_set_desktop_dialogs_for_test(0);
        transfer_set_date_for_test(2025, 3, 7);
    }
    void TearDown() override {
        transfer_shutdown();
        transfer_set_date_for_test(0, 0, 0);
        unsetenv("XDG_DOCUMENTS_DIR");
        unsetenv("XDG_DOWNLOAD_DIR");
        AppTest::TearDown();
    }
    // Frames until the import's worker has answered. The worker syncs every
    // session it writes, so how many frames that takes depends on the disk and
    // the machine's load: the bound is a minute of wall time, not a frame count.
    void run_until(bool (*done)(AppState *)) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done(ui::app()) && std::chrono::steady_clock::now() < deadline) {
            ui::run_frames(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
};

bool confirm_open(AppState *a) { return a->dialog_open && a->dialog_kind == DIALOG_IMPORT_CONFIRM; }
bool idle_with_notice(AppState *) { return !transfer_busy() && notice_current().line1[0]; }

TEST_F(DataTransferTest, ExportsLandInDocumentsWithoutReplacingAnything) {
    st::start_with(st::Config{});
    save_sessions(2);
    st::open_tab(2, 0);
    struct Case {
        int x;
        const char *file;
    } cases[] = {
        {EXPORT_X, "velumo-export-2025-03-07.zip"},
        {EXPORT_X, "velumo-export-2025-03-07 (2).zip"},
        {CSV_X, "velumo-sessions-2025-03-07.csv"},
        {CSV_X, "velumo-sessions-2025-03-07 (2).csv"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ui::click(c.x, EXPORT_Y);
        EXPECT_TRUE(fs::is_regular_file(docs + "/" + c.file));
        EXPECT_EQ(notice_current().kind, NOTICE_INFO);
        EXPECT_EQ(std::string(notice_current().line1), std::string("Saved as ") + c.file);
        EXPECT_STREQ(notice_current().folder, docs.c_str());
        EXPECT_FALSE(transfer_busy());
    }
    // The first of each was not touched by the second.
    EXPECT_EQ(slurp(docs + "/velumo-sessions-2025-03-07.csv"), slurp(docs + "/velumo-sessions-2025-03-07 (2).csv"));
    EXPECT_EQ(slurp(docs + "/velumo-sessions-2025-03-07.csv")
                  .rfind("date,time,round,hold_seconds,first_contraction_seconds,kind,program,program_settings\r\n", 0),
              0u);
    ui::run_frames(1);
    ui::save_screenshot("data_exported_en");
}

TEST_F(DataTransferTest, ImportFromTheListAfterConfirmation) {
    st::start_with(st::Config{});
    save_sessions(3);
    ASSERT_EQ(data_export_archive((docs + "/velumo-export-2025-03-07.zip").c_str()), 1);
    // One session gone since the export: one new, two replace.
    std::string gone;
    data_walk_sessions(
        [](const char *path, void *user) {
            *static_cast<std::string *>(user) = path;
            return 0;
        },
        &gone);
    ASSERT_TRUE(fs::remove(gone));
    st::open_tab(2, 0);
    ui::click(EXPORT_X, IMPORT_Y);
    ui::run_frames(1);
    ASSERT_EQ(app()->dialog_kind, DIALOG_IMPORT_PICK);
    ui::run_frames(1);
    ui::save_screenshot("data_import_list_en");
    // The one archive is the first row of the list (panel centred, rows from
    // its top + 48).
    const int rows_h = 16 + 24 + (36 + 8) + 8 + 36 + 16;
    const int row_y = (560 - rows_h) / 2 + 16 + 24 + 8 + 18;
    ui::click(160, row_y);
    run_until(confirm_open);
    ASSERT_TRUE(confirm_open(app()));
    char text[256];
    settings_import_summary_text(3, 1, 2, text, sizeof text);
    EXPECT_STREQ(text, "3 sessions: 1 new, 2 replacing ones you have");
    settings_import_summary_text(988, 988, 0, text, sizeof text);
    EXPECT_STREQ(text, "New sessions to add: 988");
    EXPECT_EQ(data_count_sessions(), 2) << "nothing is written before the answer";
    ui::run_frames(1);
    ui::save_screenshot("data_import_confirm_en");
    ui::click(DIALOG_RIGHT_X, DIALOG_Y);
    run_until(idle_with_notice);
    EXPECT_STREQ(notice_current().line1, "Imported 3 sessions");
    EXPECT_EQ(data_count_sessions(), 3);
    EXPECT_TRUE(fs::exists(gone));
}

// The program's own list (no desktop file dialog): a dialog like the others.
// Tab walks its own controls only, never the dimmed page behind; and with
// nothing to list, the line saying where it looked wraps inside the panel.
struct PanelProbe {
    bool covered = false, boxed = false;
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<std::array<int, 4>> outside;
};

void probe_panel(const KovraProbeItem &it, void *user) {
    PanelProbe &p = *static_cast<PanelProbe *>(user);
    if (it.kind == KOVRA_PROBE_COVER) {
        p = PanelProbe{};
        p.covered = true;
    } else if (it.kind == KOVRA_PROBE_PANEL && p.covered && !p.boxed) {
        p.boxed = true;
        p.x = it.x;
        p.y = it.y;
        p.w = it.w;
        p.h = it.h;
    } else if (it.kind == KOVRA_PROBE_TEXT && p.boxed) {
        if (it.x < p.x || it.y < p.y || it.x + it.w > p.x + p.w || it.y + it.h > p.y + p.h)
            p.outside.push_back({it.x, it.y, it.w, it.h});
    }
}

TEST_F(DataTransferTest, TheProgramsOwnListKeepsTheFocusAndItsText) {
    for (const char *lang : {"en", "de", "fr", "ja"}) {
        SCOPED_TRACE(lang);
        st::Config c;
        c.language = lang;
        st::start_with(c);
        st::open_tab(2, 0);
        ui::click(EXPORT_X, IMPORT_Y);
        ui::run_frames(2);
        ASSERT_EQ(app()->dialog_kind, DIALOG_IMPORT_PICK);
        PanelProbe p;
        kovra_set_probe(probe_panel, &p);
        ui::run_frames(1);
        kovra_set_probe(nullptr, nullptr);
        ASSERT_TRUE(p.boxed);
        ui::save_screenshot(("data_import_list_empty_" + std::string(lang)).c_str());
        EXPECT_TRUE(p.outside.empty()) << p.outside.size() << " texts leave the panel, the first at x "
                                       << (p.outside.empty() ? 0 : p.outside[0][0]) << " width "
                                       << (p.outside.empty() ? 0 : p.outside[0][2]);
        // Tab, over and over: only the list's own button.
        for (int i = 0; i < 6; i++) {
            ui::key_tap(plat::KEY_TAB);
            EXPECT_STREQ(kovra_focus_info().label, locale_get("cancel_button")) << "Tab " << i + 1;
        }
        ui::key_tap(plat::KEY_ENTER);
        ui::run_frames(1);
        EXPECT_EQ(app()->dialog_open, 0) << "Enter pressed Cancel";
        EXPECT_EQ(app()->session.screen, SCREEN_SETTINGS) << "the hidden Close was never pressed";
    }
}

TEST_F(DataTransferTest, DroppedFilesAskFirstAndRefuseOtherFiles) {
    st::start_with(st::Config{});
    save_sessions(2);
    const std::string archive = docs + "/mine.zip";
    ASSERT_EQ(data_export_archive(archive.c_str()), 1);
    const std::string text = docs + "/notes.zip";
    {
        std::FILE *f = std::fopen(text.c_str(), "w");
        std::fputs("not an archive\n", f);
        std::fclose(f);
    }
    ASSERT_EQ(data_delete_all_sessions(), 2);

    // Dropped on the home screen: the Data tab opens with the confirmation.
    ASSERT_EQ(app()->session.screen, SCREEN_HOME);
    plat::inject_file_drop(archive.c_str());
    run_until(confirm_open);
    ASSERT_TRUE(confirm_open(app()));
    EXPECT_EQ(app()->session.screen, SCREEN_SETTINGS);
    EXPECT_EQ(app()->settings_category, 2);
    EXPECT_EQ(app()->settings_tab, 0);
    // Cancel writes nothing.
    ui::click(DIALOG_LEFT_X, DIALOG_Y);
    EXPECT_EQ(app()->dialog_open, 0);
    EXPECT_STREQ(notice_current().line1, "Import cancelled");
    EXPECT_EQ(data_count_sessions(), 0);

    // The back key is a cancel too.
    plat::inject_file_drop(archive.c_str());
    run_until(confirm_open);
    ASSERT_TRUE(confirm_open(app()));
    ui::key_tap(plat::KEY_BACKSPACE);
    EXPECT_EQ(app()->dialog_open, 0);
    EXPECT_FALSE(transfer_busy());
    EXPECT_EQ(data_count_sessions(), 0);

    // Another file: a clear notice, nothing else.
    notice_clear();
    plat::inject_file_drop(text.c_str());
    run_until(idle_with_notice);
    EXPECT_STREQ(notice_current().line1, "Not a Velumo export file");
    EXPECT_STREQ(notice_current().line2, "notes.zip");
    EXPECT_EQ(app()->dialog_open, 0);

    // Confirmed, the dropped archive is imported.
    plat::inject_file_drop(archive.c_str());
    run_until(confirm_open);
    ASSERT_TRUE(confirm_open(app()));
    ui::click(DIALOG_RIGHT_X, DIALOG_Y);
    run_until(idle_with_notice);
    EXPECT_STREQ(notice_current().line1, "Imported 2 sessions");
    EXPECT_EQ(data_count_sessions(), 2);
}

TEST_F(DataTransferTest, DropsWaitForASessionOrAnOpenDialog) {
    st::start_with(st::Config{});
    save_sessions(1);
    const std::string archive = docs + "/mine.zip";
    ASSERT_EQ(data_export_archive(archive.c_str()), 1);
    st::open_tab(2, 0);
    // With the delete-all dialog open a drop is left alone.
    app()->dialog_open = 1;
    app()->dialog_kind = DIALOG_DELETE_ALL;
    plat::inject_file_drop(archive.c_str());
    ui::run_frames(5);
    EXPECT_FALSE(transfer_busy());
    EXPECT_EQ(app()->dialog_kind, DIALOG_DELETE_ALL);
    app()->dialog_open = 0;
    app()->dialog_kind = 0;
    // During a session too.
    app()->session.screen = SCREEN_SESSION;
    plat::inject_file_drop(archive.c_str());
    ui::run_frames(5);
    EXPECT_FALSE(transfer_busy());
    EXPECT_EQ(app()->session.screen, SCREEN_SESSION);
}

const char *const METADATA = "Velumo Data Export\nVersion: 1.2.6\nExport Date: 2025-03-07 07:15:02\nSession Count: 0\n";

TEST_F(DataTransferTest, ArchivesWithoutSessionsSaySoAndStaySaid) {
    st::start_with(st::Config{});
    std::vector<std::pair<std::string, std::string>> no_sessions = {{"runel-data/metadata.txt", METADATA}};
    for (int i = 0; i < 40; i++) {
        no_sessions.push_back({"runel-data/notes/note-" + std::to_string(i) + ".txt", "text"});
        no_sessions.push_back(
            {"runel-data/sessions/2025/03/" + std::to_string(10 + i % 20) + "/" + std::to_string(i) + "/", ""});
    }
    struct Case {
        const char *file;
        std::vector<std::pair<std::string, std::string>> entries;
    } cases[] = {
        {"only-metadata.zip", {{"runel-data/metadata.txt", METADATA}}},
        {"no-sessions.zip", no_sessions},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string archive = docs + "/" + c.file;
        make_zip(archive, c.entries);
        notice_clear();
        plat::inject_file_drop(archive.c_str());
        run_until(idle_with_notice);
        ui::run_frames(5);
        EXPECT_STREQ(notice_current().line1, "This export holds no sessions");
        EXPECT_STREQ(notice_current().line2, c.file);
        EXPECT_EQ(notice_current().kind, NOTICE_ERROR);
        EXPECT_EQ(app()->dialog_open, 0);
        EXPECT_FALSE(transfer_busy());
    }
}

TEST_F(DataTransferTest, WithoutTheZipLibraryTheNoticeNamesThePackage) {
    st::start_with(st::Config{});
    save_sessions(2);
    const std::string archive = docs + "/mine.zip";
    ASSERT_EQ(data_export_archive(archive.c_str()), 1);
    zip_lib_set_name_for_test("libvelumo-no-such-zip.so.4");
    st::open_tab(2, 0);

    notice_clear();
    plat::inject_file_drop(archive.c_str());
    run_until(idle_with_notice);
    EXPECT_STREQ(notice_current().line1, "Archives cannot be read: the ZIP library (libzip4) is missing");
    EXPECT_EQ(notice_current().kind, NOTICE_ERROR);

    notice_clear();
    ui::click(EXPORT_X, EXPORT_Y);
    run_until(idle_with_notice);
    EXPECT_STREQ(notice_current().line1, "Archives cannot be written: the ZIP library (libzip4) is missing");
    EXPECT_EQ(notice_current().kind, NOTICE_ERROR);
    EXPECT_FALSE(fs::exists(docs + "/velumo-export-2025-03-07.zip"));
    zip_lib_set_name_for_test(nullptr);
}

// A save dialog (a stand-in zenity on PATH) that answers a path which
// cannot be written: the notice says why, and where.
TEST_F(DataTransferTest, ExportFailuresSayWhyAndWhere) {
    st::start_with(st::Config{});
    save_sessions(2);
    const std::string bin = ui::data_dir() + "/bin", answer = ui::data_dir() + "/answer";
    fs::create_directories(bin);
    std::ofstream(bin + "/zenity") << "#!/bin/sh\ncat '" << answer << "'\n";
    fs::permissions(bin + "/zenity", fs::perms::owner_all);
    const std::string saved_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    transfer_set_desktop_dialogs_for_test(1);
    fs::create_directories(docs + "/a folder.zip");
    struct Case {
        int x; // Export or Export CSV
        std::string path;
        const char *notice;
    } cases[] = {
        {EXPORT_X, docs + "/missing/out.zip", "Could not save the export: the folder does not exist"},
        {EXPORT_X, docs + "/a folder.zip",
         "Could not save the export: that name belongs to a folder or a special file"},
        {EXPORT_X, docs + "/" + std::string(256, 'n') + ".zip", "Could not save the export: the file name is too long"},
        {CSV_X, docs + "/missing/out.csv", "Could not save the export: the folder does not exist"},
        {CSV_X, docs + "/a folder.zip", "Could not save the export: that name belongs to a folder or a special file"},
    };
    st::open_tab(2, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.notice);
        std::ofstream(answer) << c.path << "\n";
        notice_clear();
        ui::click(c.x, EXPORT_Y);
        run_until(idle_with_notice);
        EXPECT_STREQ(notice_current().line1, c.notice);
        // The path, or as much of its end as the line holds.
        char shown[512];
        settings_display_path(c.path.c_str(), shown, sizeof shown);
        std::string line2 = notice_current().line2;
        if (line2 != shown) {
            ASSERT_EQ(line2.rfind("...", 0), 0u) << line2;
            EXPECT_TRUE(std::string(shown).ends_with(line2.substr(3))) << line2;
        }
        EXPECT_EQ(notice_current().kind, NOTICE_ERROR);
    }
    ui::run_frames(1);
    ui::save_screenshot("data_export_failed_en");
    transfer_set_desktop_dialogs_for_test(0);
    setenv("PATH", saved_path.c_str(), 1);
}

// The data folder on a small file system of its own (a private mount
// namespace; skipped where none can be made): the archive is fine, the disk
// is not, and the notice says that in the error colour.
TEST_F(DataTransferTest, ImportOntoAFullDiskSaysTheDiskIsFull) {
    st::start_with(st::Config{});
    save_sessions(3);
    const std::string archive = docs + "/mine.zip";
    ASSERT_EQ(data_export_archive(archive.c_str()), 1);
    ASSERT_EQ(data_delete_all_sessions(), 3);
    const std::string root = data_root_dir();
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no private mounts here";
    struct Case {
        const char *what, *size;
        bool filled;
        const char *line1, *line2;
    } cases[] = {
        {"no room at all", "size=4k", true, "Import failed: the disk is full", ""},
        {"room for two", "size=8k", false, "Imported 2 sessions", "1 could not be saved: the disk is full"},
    };
    st::open_tab(2, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(mount("tmpfs", root.c_str(), "tmpfs", 0, c.size), 0) << strerror(errno);
        if (c.filled) std::ofstream(root + "/filler") << std::string(4096, 'f');
        notice_clear();
        plat::inject_file_drop(archive.c_str());
        run_until(confirm_open);
        ASSERT_TRUE(confirm_open(app()));
        ui::click(DIALOG_RIGHT_X, DIALOG_Y);
        run_until(idle_with_notice);
        EXPECT_STREQ(notice_current().line1, c.line1);
        EXPECT_STREQ(notice_current().line2, c.line2);
        EXPECT_EQ(notice_current().kind, NOTICE_ERROR);
        EXPECT_EQ(notice_current().line2_error, c.line2[0] ? 1 : 0);
        if (c.line2[0]) {
            ui::run_frames(1);
            ui::save_screenshot("data_import_disk_full_en");
        }
        ASSERT_EQ(umount2(root.c_str(), MNT_DETACH), 0);
    }
}

// A drop that is not taken says why, once: a few seconds of a message over
// whatever screen is up, not a line in the log only. The file is left alone.
TEST_F(DataTransferTest, RefusedDropsSayWhy) {
    st::start_with(st::Config{});
    save_sessions(1);
    const std::string archive = docs + "/mine.zip", other = docs + "/other.zip";
    ASSERT_EQ(data_export_archive(archive.c_str()), 1);
    ASSERT_EQ(data_export_archive(other.c_str()), 1);
    struct Case {
        const char *what;
        int screen;
        int dialog_kind; // 0: none open
        int files;
        const char *key;
    } cases[] = {
        {"two files at once", SCREEN_HOME, 0, 2, "drop_one_file"},
        {"three files on the history", SCREEN_HISTORY, 0, 3, "drop_one_file"},
        {"during a session", SCREEN_SESSION, 0, 1, "drop_during_session"},
        {"a dialog open", SCREEN_SETTINGS, DIALOG_DELETE_ALL, 1, "drop_during_dialog"},
        {"the tutorial", SCREEN_TUTORIAL, 0, 1, "drop_not_here"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        app()->session.screen = c.screen;
        app()->dialog_open = c.dialog_kind != 0;
        app()->dialog_kind = c.dialog_kind;
        app()->toast_key[0] = '\0';
        app()->toast_frames = 0;
        for (int i = 0; i < c.files; i++) plat::inject_file_drop((i % 2 ? other : archive).c_str());
        ui::run_frames(1);
        EXPECT_STREQ(app()->toast_key, c.key);
        EXPECT_GT(app()->toast_frames, 0);
        EXPECT_FALSE(transfer_busy());
        EXPECT_EQ(app()->session.screen, c.screen);
        EXPECT_EQ(app()->dialog_kind, c.dialog_kind);
        // It goes by itself and is not raised again.
        for (int i = 0; i < 10 * 60 && app()->toast_frames > 0; i++) ui::run_frames(1);
        EXPECT_EQ(app()->toast_frames, 0);
        ui::run_frames(3);
        EXPECT_EQ(app()->toast_frames, 0);
    }
    app()->dialog_open = 0;
    app()->dialog_kind = 0;
    EXPECT_EQ(data_count_sessions(), 1);
}

// ---- Moving the data to a folder of one's choice ----

// Tabs to the control called label on the current screen; false after a round without it.
bool tab_to(const char *label) {
    for (int i = 0; i < 60; i++) {
        ui::key_tap(plat::KEY_TAB);
        const KovraFocusInfo f = kovra_focus_info();
        if (f.label && std::string(f.label) == label) return true;
    }
    return false;
}

// The Data tab's "Move Data To..." taken from the keyboard (the button may lie
// below the fold at 320x560), the folder dialog answering with folder.
void move_through_tab(const std::string &folder) {
    transfer_set_folder_choice_for_test(folder.c_str());
    st::open_tab(2, 0);
    ASSERT_TRUE(tab_to(locale_get("move_data_button")));
    ui::key_tap(plat::KEY_ENTER);
}

bool session_named(const std::string &dir, const std::string &name) {
    for (const auto &e : fs::recursive_directory_iterator(dir))
        if (e.path().filename() == name) return true;
    return false;
}

class MoveDataTest : public DataTransferTest {
  protected:
    void TearDown() override {
        transfer_set_folder_choice_for_test(nullptr);
        data_backup_poll(nullptr, true);
        DataTransferTest::TearDown();
    }
};

TEST_F(MoveDataTest, TheChosenFolderIsMergedWithAndBecomesTheDataFolder) {
    st::start_with(st::Config{});
    save_sessions(3);
    const std::string old_root = data_root_dir();
    std::vector<std::string> sessions;
    data_walk_sessions(
        [](const char *path, void *user) {
            static_cast<std::vector<std::string> *>(user)->push_back(path);
            return 1;
        },
        &sessions);
    ASSERT_EQ(sessions.size(), 3u);
    // A sync folder made on another machine: one of the sessions with other
    // bytes.
    const std::string target = ui::data_dir() + "/Sync/Velu";
    const std::string rel = sessions[0].substr(old_root.size());
    fs::create_directories(fs::path(target + rel).parent_path());
    std::ofstream(target + rel) << "33\n";

    move_through_tab(target);
    run_until(idle_with_notice);
    EXPECT_EQ(notice_current().kind, NOTICE_INFO);
    EXPECT_NE(std::string(notice_current().line1).find("1 kept twice"), std::string::npos) << notice_current().line1;
    EXPECT_STREQ(notice_current().folder, target.c_str());
    EXPECT_EQ(std::string(data_root_dir()), target);
    // Every session there; the one that differed twice, as a conflict.
    EXPECT_EQ(data_count_sessions(), 4);
    EXPECT_EQ(slurp(target + rel), "33\n");
    const std::string name = fs::path(rel).filename().string();
    EXPECT_TRUE(session_named(
        target, name + ".moved-" + [] {
            char d[16];
            const time_t t = time(nullptr);
            struct tm tm;
            localtime_r(&t, &tm);
            strftime(d, sizeof d, "%Y-%m-%d", &tm);
            return std::string(d);
        }()));
    // The old folder keeps only the pointer; the tab shows the new place.
    EXPECT_EQ(slurp(old_root + "/" + DATA_POINTER_NAME), target + "\n");
    EXPECT_FALSE(fs::exists(old_root + rel));
    ui::run_frames(2);
    int count = 0, conflicts = 0;
    settings_data_figures_shown(&count, nullptr, &conflicts);
    EXPECT_EQ(count, 3); // the copy is no session of its own
    EXPECT_EQ(conflicts, 1);
    // A session saved now lands in the new folder.
    save_sessions(1);
    EXPECT_EQ(data_count_sessions(), 5);
}

TEST_F(MoveDataTest, RefusedFoldersAndACancelledDialogLeaveTheDataWhereItIs) {
    st::start_with(st::Config{});
    save_sessions(2);
    const std::string old_root = data_root_dir();
    fs::create_directories(old_root + "/2024");
    struct Case {
        std::string folder;
        const char *line1; // "" for no notice
    } cases[] = {
        {old_root, "Your data is already in that folder."},
        {old_root + "/2024", "That folder lies inside the data folder; choose one outside it."},
        {"/etc", "That folder belongs to the system; choose one of your own."},
        {"", ""}, // the dialog cancelled
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        notice_clear();
        move_through_tab(c.folder);
        run_until([](AppState *) { return !transfer_busy(); });
        ui::run_frames(1);
        EXPECT_STREQ(notice_current().line1, c.line1);
        EXPECT_EQ(std::string(data_root_dir()), old_root);
        EXPECT_EQ(data_count_sessions(), 2);
    }
}

// Closing the window after the copy but before the finish (held back here by
// a backup still being written) takes the copies back: the old folder stays
// the data folder, whole.
TEST_F(MoveDataTest, ClosingTheWindowBeforeTheMoveFinishedKeepsTheOldFolder) {
    if (!data_zip_available()) GTEST_SKIP() << "no ZIP library";
    st::start_with(st::Config{});
    save_sessions(3);
    const std::string old_root = data_root_dir();
    const std::string target = ui::data_dir() + "/Elsewhere";
    fs::create_directories(target);
    ASSERT_EQ(data_backup_start(), 1);
    move_through_tab(target);
    run_until([](AppState *) {
        const TransferProgress p = transfer_progress();
        return p.moving && p.total > 0 && p.done == p.total;
    });
    ASSERT_TRUE(transfer_busy());
    transfer_shutdown();
    EXPECT_EQ(std::string(data_root_dir()), old_root);
    EXPECT_EQ(data_count_sessions(), 3);
    EXPECT_FALSE(fs::exists(old_root + "/" + DATA_POINTER_NAME));
    int files = 0;
    for (const auto &e : fs::recursive_directory_iterator(target)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 0);
}

// The chosen folder away (an unplugged disk): the next start is no first
// start, the tab says the folder is missing and looks again on request; a
// session saved meanwhile lands in the default folder and, once the folder is
// back, is offered and brought into it.
TEST_F(MoveDataTest, AFolderAwayIsLookedForAgainAndWhatWasSavedMeanwhileBroughtIn) {
    st::start_with(st::Config{});
    save_sessions(2);
    const std::string home = data_root_dir();
    const std::string disk = ui::data_dir() + "/Disk";
    fs::create_directories(disk);
    ASSERT_EQ(data_move(home.c_str(), disk.c_str(), nullptr), 1);
    fs::rename(disk, disk + "-away");
    data_reset_root_for_test();
    kovra_widgets_reset();
    ui::restart_app();
    ui::run_frames(1);
    EXPECT_EQ(app()->session.screen, SCREEN_HOME) << "no language picker, no tutorial";
    EXPECT_EQ(std::string(data_root_dir()), home);
    save_sessions(1); // into the default folder meanwhile

    st::open_tab(2, 0);
    ASSERT_TRUE(tab_to(locale_get("look_again_button")));
    ui::key_tap(plat::KEY_ENTER);
    ui::run_frames(1);
    EXPECT_STREQ(notice_current().line1, "Your data folder is still missing.");
    fs::rename(disk + "-away", disk);
    ASSERT_TRUE(tab_to(locale_get("look_again_button")));
    ui::key_tap(plat::KEY_ENTER);
    ui::run_frames(1);
    EXPECT_STREQ(notice_current().line1, "Your data folder is back:");
    EXPECT_EQ(std::string(data_root_dir()), disk);
    EXPECT_EQ(data_count_sessions(), 2);

    // The session saved while it was away is offered, then brought in.
    ui::run_frames(1);
    ASSERT_TRUE(tab_to(locale_get("bring_sessions_button")));
    ui::key_tap(plat::KEY_ENTER);
    ui::run_frames(1);
    EXPECT_STREQ(notice_current().line1, "Brought 1 files into your data folder; 0 kept twice (shown as conflicts).");
    EXPECT_EQ(data_count_sessions(), 3);
    EXPECT_EQ(data_stranded_sessions(nullptr), 0);
    EXPECT_FALSE(tab_to(locale_get("bring_sessions_button")));
}

// The default folder is a link to a missing folder: said so, no first-run
// screens, nothing written; Look Again finds it once it is there.
TEST_F(MoveDataTest, ADanglingLinkIsAMissingFolderNotAFirstStart) {
    st::start_with(st::Config{});
    const std::string home = data_root_dir();
    const std::string disk = ui::data_dir() + "/Unplugged/Velu";
    fs::create_directories(disk);
    fs::rename(home + "/settings.ini", disk + "/settings.ini");
    fs::remove_all(home);
    fs::create_directory_symlink(disk, home);
    fs::rename(ui::data_dir() + "/Unplugged", ui::data_dir() + "/Away");
    data_reset_root_for_test();
    kovra_widgets_reset();
    ui::restart_app();
    ui::run_frames(1);
    EXPECT_EQ(app()->session.screen, SCREEN_HOME);
    EXPECT_EQ(data_root_notice(nullptr), DATA_ROOT_LINK_MISSING);
    st::open_tab(2, 0);
    ui::run_frames(1);
    EXPECT_FALSE(fs::exists(ui::data_dir() + "/Unplugged")) << "nothing made where the link leads";
    fs::rename(ui::data_dir() + "/Away", ui::data_dir() + "/Unplugged");
    ASSERT_TRUE(tab_to(locale_get("look_again_button")));
    ui::key_tap(plat::KEY_ENTER);
    ui::run_frames(1);
    EXPECT_STREQ(notice_current().line1, "Your data folder is back:");
    EXPECT_EQ(data_root_notice(nullptr), DATA_ROOT_AS_CHOSEN);
    fs::remove(home);
}

// A folder that holds the user's own files gets the data in a folder of its
// own, and the notice says so; another computer's programs are merged with
// these, both kept where their names meet.
TEST_F(MoveDataTest, AFolderWithOtherFilesGetsAFolderOfItsOwnAndProgramsAreMerged) {
    st::start_with(st::Config{});
    save_sessions(1);
    ASSERT_GE(programs_add_current(app(), "Mine-A"), 0);
    ASSERT_TRUE(programs_save(app()));
    const std::string sync = ui::data_dir() + "/Sync";
    fs::create_directories(sync + "/Velu");
    std::ofstream(sync + "/notes.txt") << "mine";
    std::ofstream(sync + "/Velu/programs.ini") << "[program]\nname Mine-B\nspeed 4\nrounds 3\nbreaths 30\n";
    move_through_tab(sync);
    run_until(idle_with_notice);
    EXPECT_EQ(notice_current().kind, NOTICE_INFO);
    EXPECT_NE(std::string(notice_current().line1).find("so your data is now in a folder of its own inside it"),
              std::string::npos)
        << notice_current().line1;
    EXPECT_EQ(std::string(data_root_dir()), sync + "/Velu");
    EXPECT_EQ(slurp(sync + "/notes.txt"), "mine");
    const std::string programs = slurp(sync + "/Velu/programs.ini");
    EXPECT_NE(programs.find("name Mine-A"), std::string::npos) << programs;
    EXPECT_NE(programs.find("name Mine-B"), std::string::npos) << programs;
    for (const auto &e : fs::directory_iterator(sync + "/Velu"))
        EXPECT_EQ(e.path().filename().string().find("programs.ini.moved"), std::string::npos) << e.path();
}

// A folder inside another data tree (a year picked in a folder dialog) is
// refused, and the notice names that tree's root.
TEST_F(MoveDataTest, AYearOfAnotherDataTreeIsRefusedNamingItsRoot) {
    st::start_with(st::Config{});
    save_sessions(1);
    const std::string other = ui::data_dir() + "/Sync/Velu";
    fs::create_directories(other + "/2026/12/10");
    std::ofstream(other + "/2026/12/10/velu-080000") << "50\n";
    notice_clear();
    move_through_tab(other + "/2026");
    run_until(idle_with_notice);
    EXPECT_EQ(notice_current().kind, NOTICE_ERROR);
    EXPECT_STREQ(notice_current().line1, locale_get("move_refused_in_tree"));
    char shown[512];
    settings_display_path(other.c_str(), shown, sizeof shown);
    EXPECT_STREQ(notice_current().line2, shown);
    EXPECT_EQ(std::string(data_root_dir()), ui::data_dir() + "/Velu");
}

TEST_F(MoveDataTest, BackupsCanBeTurnedOffAndSentToAChosenFolder) {
    st::start_with(st::Config{});
    st::open_tab(2, 0);
    ASSERT_TRUE(tab_to(locale_get("backups_toggle_label")));
    EXPECT_EQ(kovra_focus_info().number, 1); // on by default
    ui::key_tap(plat::KEY_SPACE);
    ui::run_frames(1);
    EXPECT_EQ(data_backup_enabled(), 0);
    EXPECT_EQ(st::read_settings(true)["backups"], "0");
    EXPECT_EQ(st::read_settings().count("backups"), 0u) << "not in the shared file";
    save_sessions(1);
    EXPECT_EQ(data_backup_start(), 0) << "no backup while they are off";

    const std::string folder = ui::data_dir() + "/USB stick";
    fs::create_directories(folder);
    transfer_set_folder_choice_for_test(folder.c_str());
    ASSERT_TRUE(tab_to(locale_get("backup_folder_button")));
    ui::key_tap(plat::KEY_ENTER);
    run_until(idle_with_notice);
    EXPECT_STREQ(notice_current().line1, "Backups now go to this folder:");
    EXPECT_EQ(data_backup_chosen_dir(), folder);
    EXPECT_EQ(data_backup_dir().rfind(folder + "/Velu-", 0), 0u) << data_backup_dir();
    EXPECT_EQ(st::read_settings(true)["backups_folder"], folder);
    // Both come back at the next start.
    data_backup_set_enabled(1);
    data_backup_set_dir(nullptr);
    kovra_widgets_reset();
    ui::restart_app();
    ui::run_frames(1);
    EXPECT_EQ(data_backup_enabled(), 0);
    EXPECT_EQ(data_backup_chosen_dir(), folder);
    data_backup_set_enabled(1);
    data_backup_set_dir(nullptr);
}

// Pictures of the Data tab's move: the folder not found, the progress bar
// with Cancel, the notice of a merge, and the backups at the end of the tab,
// in every variant of the gallery.
TEST_F(MoveDataTest, MoveGallery) {
    if (!gallery::wanted()) GTEST_SKIP() << "VELUMO_TEST_OUT not set";
    if (!data_zip_available()) GTEST_SKIP() << "no ZIP library";
    int n = 0;
    const gallery::Variant *vs = gallery::variants(&n);
    for (int i = 0; i < n; i++) {
        const gallery::Variant &v = vs[i];
        SCOPED_TRACE(v.name());
        const std::string home = ui::data_dir() + "/Velu";
        const std::string target = ui::data_dir() + "/Sync/Velumo data";
        fs::remove(home + "/" + DATA_POINTER_NAME);
        fs::remove_all(ui::data_dir() + "/Sync");
        fs::remove_all(ui::data_dir() + "/Velu-backups");
        data_reset_root_for_test();
        gallery::start(v);
        notice_clear();
        app()->settings_scroll = 0;
        data_delete_all_sessions();
        save_sessions(3);

        // A pointer to a folder that is not there.
        std::ofstream(home + "/" + DATA_POINTER_NAME) << ui::data_dir() << "/Unplugged disk/Velu\n";
        data_reset_root_for_test();
        ASSERT_EQ(std::string(data_root_dir()), home);
        app()->session.screen = SCREEN_SETTINGS;
        app()->settings_category = 2;
        app()->settings_tab = 0;
        ui::run_frames(2);
        gallery::shot(v, "data_folder_missing");
        fs::remove(home + "/" + DATA_POINTER_NAME);
        data_reset_root_for_test();
        data_root_dir();

        // Held at the finish by a backup, so the bar shows.
        std::vector<std::string> sessions;
        data_walk_sessions(
            [](const char *path, void *user) {
                static_cast<std::vector<std::string> *>(user)->push_back(path);
                return 1;
            },
            &sessions);
        const std::string rel = sessions[0].substr(home.size());
        fs::create_directories(fs::path(target + rel).parent_path());
        std::ofstream(target + rel) << "33\n";
        ASSERT_EQ(data_backup_start(), 1);
        transfer_set_folder_choice_for_test(target.c_str());
        notice_clear();
        ASSERT_EQ(transfer_start_move(), 1);
        run_until([](AppState *) {
            const TransferProgress p = transfer_progress();
            return p.moving && p.total > 0 && p.done == p.total;
        });
        ui::run_frames(1);
        gallery::shot(v, "data_moving");
        data_backup_poll(nullptr, true);
        run_until(idle_with_notice);
        ui::run_frames(1);
        gallery::shot(v, "data_moved");
        app()->settings_scroll = 10000;
        ui::run_frames(2);
        gallery::shot(v, "data_backups");
        transfer_set_folder_choice_for_test(nullptr);
        // Home again for the next variant.
        ASSERT_EQ(data_move(data_root_dir(), home.c_str(), nullptr), 1);
    }
}

// Pictures of the Data tab with a notice, the list, the confirmation and the
// progress bar, in English, German and Japanese at both sizes.
TEST_F(DataTransferTest, Gallery) {
    if (!gallery::wanted()) GTEST_SKIP() << "VELUMO_TEST_OUT not set";
    int n = 0;
    const gallery::Variant *vs = gallery::variants(&n);
    for (int i = 0; i < n; i++) {
        const gallery::Variant &v = vs[i];
        if (v.dark) continue;
        SCOPED_TRACE(v.name());
        gallery::start(v);
        // One archive of a few hundred sessions, so the progress bar is seen.
        const std::string archive = ui::data_dir() + "/gallery.zip";
        if (!fs::exists(archive)) {
            save_sessions(300);
            ASSERT_EQ(data_export_archive(archive.c_str()), 1);
            data_delete_all_sessions();
        }
        fs::remove_all(docs);
        fs::create_directories(docs);
        save_sessions(3);
        ASSERT_EQ(transfer_start_export(TRANSFER_EXPORT_CSV), 1);
        app()->session.screen = SCREEN_SETTINGS;
        app()->settings_category = 2;
        app()->settings_tab = 0;
        ui::run_frames(2);
        gallery::shot(v, "data_exported");

        notice_clear();
        ASSERT_EQ(transfer_start_import(), 1);
        ui::run_frames(2);
        gallery::shot(v, "data_import_list");
        ui::key_tap(plat::KEY_BACKSPACE);

        plat::inject_file_drop(archive.c_str());
        run_until(confirm_open);
        ui::run_frames(1);
        gallery::shot(v, "data_import_confirm");
        transfer_confirm(1);
        app()->dialog_open = 0;
        app()->dialog_kind = 0;
        run_until([](AppState *) { return !transfer_busy() || transfer_progress().done >= 120; });
        gallery::shot(v, "data_import_progress");
        run_until(idle_with_notice);
        ui::run_frames(1);
        gallery::shot(v, "data_imported");
        data_delete_all_sessions();
    }
}

} // namespace
