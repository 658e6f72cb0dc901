// The Data tab's export and import on a desktop without file dialogs: files
// written into the documents folder without replacing anything, the list of
// archives to import from, the confirmation with its counts, the import in the
// background with its progress, and files dropped on the window. Also writes
// pictures of the confirmation and the progress bar in three languages.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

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
        EXPECT_EQ(notice_current().kind, 1);
        EXPECT_EQ(std::string(notice_current().line1), std::string("Saved as ") + c.file);
        EXPECT_STREQ(notice_current().folder, docs.c_str());
        EXPECT_FALSE(transfer_busy());
    }
    // The first of each was not touched by the second.
    EXPECT_EQ(slurp(docs + "/velumo-sessions-2025-03-07.csv"), slurp(docs + "/velumo-sessions-2025-03-07 (2).csv"));
    EXPECT_EQ(slurp(docs + "/velumo-sessions-2025-03-07.csv").rfind("date,time,round,hold_seconds\r\n", 0), 0u);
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
    EXPECT_STREQ(text, "3 sessions: 1 new, 2 replace sessions you have");
    EXPECT_EQ(data_count_sessions(), 2) << "nothing is written before the answer";
    ui::run_frames(1);
    ui::save_screenshot("data_import_confirm_en");
    ui::click(DIALOG_RIGHT_X, DIALOG_Y);
    run_until(idle_with_notice);
    EXPECT_STREQ(notice_current().line1, "Imported 3 sessions");
    EXPECT_EQ(data_count_sessions(), 3);
    EXPECT_TRUE(fs::exists(gone));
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
