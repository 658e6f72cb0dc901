// The settings screen driven by clicks at 320x560: when the settings file is
// written (and when not), the breathing values and the start speed, reset to
// defaults, the start-speed editor and the overlay's hold on the page, the
// Data tab's notices and delete-all dialog, theme and volume changes.
//
// Sections, in order: browsing and the title; the Session tab (speed, start
// speed, progressive start, reset, the start-speed editor); the Data tab
// (notices, delete-all, figures); Appearance (theme, fullscreen), Sound
// (volume) and Language; About (links, and a link nothing could open); the
// storage line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "session/cues.h"
#include "session/voice.h"
#include "settings/settings_pages.h"
#include "transfer/transfer.h"
#include "ui/settings/settings_driver.h"

namespace {

using st::read_settings;

// Editor panel at 320x560: 296 x 360 at (12, 100); slider track 36..284 at y 378.
constexpr int EDITOR_SLIDER_Y = 100 + 250 + 28 + 4;
constexpr int EDITOR_X0 = 36, EDITOR_W = 248;
constexpr int EDITOR_CLOSE_X = 12 + 296 - 38 - 6 + 19, EDITOR_CLOSE_Y = 100 + 6 + 19;
constexpr int DIALOG_Y = 326, DIALOG_LEFT_X = 104, DIALOG_RIGHT_X = 216;

// Data tab buttons (content y 124: box 154..244, Import 268, Export and
// Export CSV side by side at 316, Delete 364).
constexpr int EXPORT_Y = 316 + 18, DELETE_Y = 364 + 18;
constexpr int CSV_X = st::COL_X + 150;

void open_start_speed_editor() {
    ui::click(st::COL_X + 40, st::START_BUTTON_Y);
    ASSERT_EQ(st::app().dialog_kind, DIALOG_START_SPEED);
    ASSERT_EQ(st::app().dialog_open, 1);
}

TEST_F(AppTest, BrowsingEveryPageWritesNothing) {
    st::start_with(st::Config{});
    st::forget_settings_file();
    st::open_settings();
    for (int category = 0; category < 3; category++) {
        SCOPED_TRACE(category);
        ui::click(160, st::ROW_Y[category]);
        ASSERT_EQ(app()->settings_category, category);
        const int count = category == 2 ? 2 : 3;
        for (int tab = 0; tab < count; tab++) {
            ui::click(st::tab_x(tab, count), st::TAB_Y);
            EXPECT_EQ(app()->settings_tab, tab);
            ui::click(160, 540); // an empty spot of the page
            ui::run_frames(3);
        }
        ui::click(st::BACK_X, st::BACK_Y);
        EXPECT_EQ(app()->settings_category, -1);
    }
    ui::click(st::CLOSE_X, st::BACK_Y);
    EXPECT_EQ(app()->session.screen, SCREEN_HOME);
    EXPECT_FALSE(st::settings_file_exists()) << "nothing changed, nothing written";
}

TEST_F(AppTest, TitleFollowsTheSelectedTab) {
    st::start_with(st::Config{});
    st::open_tab(1, 2);
    EXPECT_EQ(app()->settings_tab, 2);
    ui::run_frames(1);
    ui::save_screenshot("settings_language_tab_en");
    // Title centred: the header's middle carries ink of "Language".
    const int w = kovra_measure_text(locale_get("settings_tab_language"), kovra_text_size());
    ui::Pixels px = ui::read_rect(160 - w / 2, 20, w, 20);
    int ink = 0;
    for (int y = 0; y < px.h; y++)
        for (int x = 0; x < px.w; x++) ink += ui::same_color(px.at(x, y), app_colors.text, 40) ? 1 : 0;
    EXPECT_GT(ink, 20);
}

TEST_F(AppTest, LoweringSpeedLowersStartSpeedAndWritesOnRelease) {
    st::Config cfg;
    cfg.speed = 8;
    cfg.start_speed = 6;
    st::start_with(cfg);
    st::open_tab(0, 0);
    // Drag the speed thumb from 8 to 4 and keep the button down.
    ui::mouse_move(st::slider_x(8, 1, 12), st::SPEED_TRACK_Y);
    ui::mouse_down();
    ui::run_frames(1);
    ui::mouse_move(st::slider_x(4, 1, 12), st::SPEED_TRACK_Y);
    ui::run_frames(1);
    EXPECT_EQ(app()->session.speed, 4);
    EXPECT_EQ(app()->session.start_speed, 4) << "lowered at once";
    EXPECT_EQ(app()->speed_preview.start_speed, 4);
    EXPECT_EQ(read_settings()["speed"], "8") << "not written while the button is down";
    ui::mouse_up();
    ui::run_frames(1);
    auto file = read_settings();
    EXPECT_EQ(file["speed"], "4");
    EXPECT_EQ(file["progressive_start_speed"], "4");
    EXPECT_EQ(app()->settings_dirty, 0);
    // Raising the speed again leaves the start speed where it is.
    st::drag(st::slider_x(4, 1, 12), st::SPEED_TRACK_Y, st::slider_x(10, 1, 12));
    EXPECT_EQ(app()->session.speed, 10);
    EXPECT_EQ(app()->session.start_speed, 4);
    EXPECT_EQ(read_settings()["speed"], "10");
}

TEST_F(AppTest, ClickingTheSelectedTabRestartsThePreview) {
    st::start_with(st::Config{});
    st::open_tab(0, 0);
    ui::run_frames(40);
    const BreathState &p = app()->speed_preview;
    ASSERT_GT(p.radius, p.min_radius) << "the preview breathes on an open page";
    ui::mouse_move(st::tab_x(0, 2), st::TAB_Y);
    ui::mouse_down();
    ui::run_frames(1);
    const int before = p.radius;
    ui::mouse_up();
    ui::run_frames(1);
    EXPECT_LT(p.radius, before) << "back to the start of a breath";
    EXPECT_LE(p.radius, p.min_radius + 2);
    EXPECT_EQ(app()->settings_tab, 0);
}

TEST_F(AppTest, ProgressiveSwitchAndTheStartSpeedButton) {
    st::Config cfg;
    cfg.progressive = 0;
    cfg.start_speed = 3;
    st::start_with(cfg);
    st::open_tab(0, 0);
    // With progressive speed off there is no start-speed button.
    ui::click(st::COL_X + 40, st::START_BUTTON_Y);
    EXPECT_EQ(app()->dialog_open, 0);
    // The switch turns it on and the file follows on release.
    ui::click(st::COL_X + 28, st::PROGRESSIVE_Y);
    EXPECT_EQ(app()->session.progressive, 1);
    EXPECT_EQ(app()->speed_preview.progressive, 0) << "the preview never starts slow";
    EXPECT_EQ(read_settings()["progressive_speed"], "1");
    open_start_speed_editor();
}

TEST_F(AppTest, ResetToDefaultsLeavesProgressiveSpeedAlone) {
    for (int progressive : {0, 1}) {
        SCOPED_TRACE(progressive);
        st::Config cfg;
        cfg.speed = 10;
        cfg.rounds = 7;
        cfg.breaths = 50;
        cfg.pause = 12;
        cfg.start_speed = 5;
        cfg.advanced = 1;
        cfg.hold_display = 1;
        cfg.progressive = progressive;
        cfg.volume = 40;
        cfg.theme = 3;
        st::start_with(cfg);
        st::open_tab(0, 1);
        const int rw = kovra_measure_text(locale_get("reset_to_defaults_label"), kovra_text_size()) + 24;
        ui::click(st::COL_X + st::COL_W - rw / 2, st::RESET_Y);
        const BreathState &s = app()->session;
        EXPECT_EQ(s.speed, 6);
        EXPECT_EQ(s.max_rounds, 4);
        EXPECT_EQ(counter3_parse(&s.max_breaths), 30);
        EXPECT_EQ(s.pause_seconds, 2);
        EXPECT_EQ(s.start_speed, 3);
        EXPECT_EQ(s.progressive, progressive);
        EXPECT_EQ(app()->advanced_session_controls, 0);
        EXPECT_EQ(app()->hold_display_mode, 0);
        auto file = read_settings();
        EXPECT_EQ(file["speed"], "6");
        EXPECT_EQ(file["max_breaths"], "30");
        EXPECT_EQ(file["progressive_speed"], std::to_string(progressive));
        EXPECT_EQ(file["sound_volume"], "40");
        EXPECT_EQ(file["theme"], "3");
    }
}

TEST_F(AppTest, SessionTabControlsWriteOnRelease) {
    st::start_with(st::Config{});
    st::open_tab(0, 1);
    st::drag(st::slider_x(4, 1, 12), st::SESSION_Y1 + 32, st::slider_x(9, 1, 12));
    EXPECT_EQ(app()->session.max_rounds, 9);
    st::drag(st::slider_x(2, 0, 30), st::SESSION_Y1 + 132 + 32, st::slider_x(0, 0, 30));
    EXPECT_EQ(app()->session.pause_seconds, 0);
    ui::click(st::COL_X + st::COL_W * 3 / 4, st::HOLD_CHOICE_Y);
    EXPECT_EQ(app()->hold_display_mode, 1);
    auto file = read_settings();
    EXPECT_EQ(file["max_rounds"], "9");
    EXPECT_EQ(file["pause_seconds"], "0");
    EXPECT_EQ(file["hold_display_mode"], "1");
}

TEST_F(AppTest, StartSpeedEditorOffersOneToSpeed) {
    st::Config cfg;
    cfg.speed = 5;
    cfg.start_speed = 3;
    st::start_with(cfg);
    st::open_tab(0, 0);
    open_start_speed_editor();
    ui::run_frames(2);
    ui::save_screenshot("settings_start_speed_editor_en");
    st::drag(st::slider_x(3, 1, 5, EDITOR_X0, EDITOR_W), EDITOR_SLIDER_Y, 319);
    EXPECT_EQ(app()->session.start_speed, 5) << "the top of the range is the speed";
    EXPECT_EQ(read_settings()["progressive_start_speed"], "5");
    st::drag(st::slider_x(5, 1, 5, EDITOR_X0, EDITOR_W) - 2, EDITOR_SLIDER_Y, 0);
    EXPECT_EQ(app()->session.start_speed, 1);
    EXPECT_EQ(app()->start_preview_speed, 1) << "the preview follows";
    st::drag(st::slider_x(1, 1, 5, EDITOR_X0, EDITOR_W), EDITOR_SLIDER_Y, st::slider_x(4, 1, 5, EDITOR_X0, EDITOR_W));
    EXPECT_EQ(app()->session.start_speed, 4);
    EXPECT_EQ(app()->session.speed, 5) << "the speed underneath never moved";

    // Close, lower the speed to 3: the stored start speed follows.
    ui::click(EDITOR_CLOSE_X, EDITOR_CLOSE_Y);
    EXPECT_EQ(app()->dialog_open, 0);
    st::drag(st::slider_x(5, 1, 12), st::SPEED_TRACK_Y, st::slider_x(3, 1, 12));
    EXPECT_EQ(app()->session.speed, 3);
    EXPECT_LE(app()->session.start_speed, 3);
    EXPECT_LE(std::stoi(read_settings()["progressive_start_speed"]), 3);
}

TEST_F(AppTest, StartSpeedEditorAtSpeedOneIsAFullTrackThatNeverMoves) {
    st::Config cfg;
    cfg.speed = 1;
    cfg.start_speed = 1;
    st::start_with(cfg);
    st::open_tab(0, 0);
    open_start_speed_editor();
    st::forget_settings_file();
    st::drag(EDITOR_X0 + 2, EDITOR_SLIDER_Y, 300);
    st::drag(EDITOR_X0 + EDITOR_W - 2, EDITOR_SLIDER_Y, 0);
    EXPECT_EQ(app()->session.start_speed, 1);
    EXPECT_FALSE(st::settings_file_exists()) << "no change, no write";
    ui::mouse_move(160, 520);
    ui::run_frames(2);
    ui::save_screenshot("settings_start_speed_editor_speed1");
    ui::Pixels px = ui::read_screen();
    const int track_y = 100 + 250 + 28 + 4;
    const Color track = kovra_darken(app_colors.background, 28);
    EXPECT_TRUE(ui::same_color(px.at(EDITOR_X0, track_y), app_colors.button, 8)) << "thumb at the left";
    for (int x : {EDITOR_X0 + 20, 160, EDITOR_X0 + EDITOR_W - 4})
        EXPECT_TRUE(ui::same_color(px.at(x, track_y), track, 8)) << "track at " << x;
}

TEST_F(AppTest, PageUnderTheEditorIgnoresTheMouse) {
    st::Config cfg;
    cfg.speed = 8;
    st::start_with(cfg);
    st::open_tab(0, 0);
    open_start_speed_editor();
    // The progressive switch lies under the editor's panel.
    ui::click(st::COL_X + 28, st::PROGRESSIVE_Y);
    EXPECT_EQ(app()->session.progressive, 1);
    EXPECT_EQ(app()->dialog_open, 1);
    // So does the speed slider's track.
    st::drag(st::COL_X + 4, st::SPEED_TRACK_Y, st::COL_X + 4);
    EXPECT_EQ(app()->session.speed, 8);
    // And the header's back button, dimmed under the overlay.
    ui::click(st::BACK_X, st::BACK_Y);
    EXPECT_EQ(app()->settings_category, 0);
    // The back key closes the editor; the page works again.
    ui::key_tap(plat::KEY_BACKSPACE);
    EXPECT_EQ(app()->dialog_open, 0);
    EXPECT_EQ(app()->settings_category, 0);
    ui::click(st::COL_X + 28, st::PROGRESSIVE_Y);
    EXPECT_EQ(app()->session.progressive, 0);
}

using st::save_sessions;

TEST_F(AppTest, DataTabNoticesWithoutSessions) {
    st::start_with(st::Config{});
    transfer_set_desktop_dialogs_for_test(0);
    st::open_tab(2, 0);
    struct Case {
        int x, y;
        const char *text;
    } cases[] = {{st::COL_X + 30, EXPORT_Y, "No data to export"},
                 {CSV_X, EXPORT_Y, "No data to export"},
                 {st::COL_X + 30, DELETE_Y, "No data to delete"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ui::click(c.x, c.y);
        EXPECT_STREQ(notice_current().line1, c.text);
        EXPECT_EQ(notice_current().kind, NOTICE_ERROR);
        EXPECT_EQ(app()->dialog_open, 0);
    }
    ui::run_frames(1);
    ui::save_screenshot("settings_data_notice_en");
    // The notice's red ink stands under the buttons.
    ui::Pixels px = ui::read_rect(st::COL_X, 364 + 36 + 16, 150, 16);
    int red = 0;
    for (int y = 0; y < px.h; y++)
        for (int x = 0; x < px.w; x++) red += ui::same_color(px.at(x, y), Color{230, 41, 55, 255}, 30) ? 1 : 0;
    EXPECT_GT(red, 10);
}

TEST_F(AppTest, DeleteAllDataDialog) {
    st::start_with(st::Config{});
    save_sessions(3);
    ASSERT_EQ(data_count_sessions(), 3);
    // An export on a desktop without file dialogs lands in the documents folder.
    char docs[] = "/tmp/velumo-docs-XXXXXX";
    ASSERT_NE(mkdtemp(docs), nullptr);
    setenv("XDG_DOCUMENTS_DIR", docs, 1);
    transfer_set_desktop_dialogs_for_test(0);
    st::open_tab(2, 0);
    ui::click(st::COL_X + 30, EXPORT_Y);
    EXPECT_STREQ(notice_current().line1, ("Saved as " + transfer_export_name(false, 0, 0, 0)).c_str());
    EXPECT_STREQ(notice_current().folder, docs);
    unsetenv("XDG_DOCUMENTS_DIR");
    std::filesystem::remove_all(docs);

    ui::click(st::COL_X + 30, DELETE_Y);
    ASSERT_EQ(app()->dialog_kind, DIALOG_DELETE_ALL);
    ui::run_frames(1);
    ui::save_screenshot("settings_delete_dialog_en");
    ui::click(DIALOG_LEFT_X, DIALOG_Y);
    EXPECT_EQ(app()->dialog_open, 0);
    EXPECT_STREQ(notice_current().line1, "Delete cancelled");
    EXPECT_EQ(notice_current().kind, NOTICE_ERROR);
    EXPECT_EQ(data_count_sessions(), 3);

    ui::click(st::COL_X + 30, DELETE_Y);
    ASSERT_EQ(app()->dialog_open, 1);
    ui::click(DIALOG_RIGHT_X, DIALOG_Y);
    EXPECT_EQ(app()->dialog_open, 0);
    EXPECT_EQ(data_count_sessions(), 0);
    EXPECT_STREQ(notice_current().line1, "Deleted 3 sessions");
    EXPECT_EQ(notice_current().kind, NOTICE_INFO);

    // The notice survives a trip to About and back, not leaving the page.
    ui::click(st::tab_x(1, 2), st::TAB_Y);
    ui::click(st::tab_x(0, 2), st::TAB_Y);
    EXPECT_STREQ(notice_current().line1, "Deleted 3 sessions");
    ui::run_frames(1);
    ui::save_screenshot("settings_data_deleted_en");
    ui::click(st::BACK_X, st::BACK_Y);
    EXPECT_EQ(notice_current().kind, NOTICE_NONE);
    EXPECT_STREQ(notice_current().line1, "");
}

// The figures never open on a wrong number, follow the program's own writes
// while the tab shows, and pick up another program's files in the background.
TEST_F(AppTest, DataTabFiguresFollowTheStore) {
    st::start_with(st::Config{});
    save_sessions(3);
    auto shown = [] {
        int n = -1;
        settings_data_figures_shown(&n, nullptr);
        return n;
    };
    auto frames_until = [&](int want) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (shown() != want && std::chrono::steady_clock::now() < deadline) {
            ui::run_frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return shown();
    };
    st::open_tab(2, 0);
    ui::run_frames(1);
    EXPECT_EQ(shown(), 3);
    long long bytes = 0;
    settings_data_figures_shown(nullptr, &bytes);
    EXPECT_GT(bytes, 0);

    // Saved while the tab shows: a count the store has held (the old one, or
    // 4 when a walk ran between the two saves) until the last walk is back,
    // then the new.
    save_sessions(2);
    ui::run_frames(1);
    EXPECT_TRUE(shown() >= 3 && shown() <= 5) << shown();
    EXPECT_EQ(frames_until(5), 5);

    // Saved by the program while another tab shows: right on the first frame back.
    ui::click(st::tab_x(1, 2), st::TAB_Y);
    save_sessions(1);
    ui::click(st::tab_x(0, 2), st::TAB_Y);
    ui::run_frames(1);
    EXPECT_EQ(shown(), 6);

    // A file written by another program: the tab opened again looks afresh.
    ui::click(st::tab_x(1, 2), st::TAB_Y);
    const std::string day = ui::data_dir() + "/Velu/2024/02/29";
    std::filesystem::create_directories(day);
    { std::ofstream(day + "/velu-120000") << "61\n"; }
    ui::click(st::tab_x(0, 2), st::TAB_Y);
    ui::run_frames(1);
    EXPECT_TRUE(shown() == 6 || shown() == 7) << shown(); // the walk may already be back
    EXPECT_EQ(frames_until(7), 7);
}

TEST_F(AppTest, DeleteDialogClosedByTheBackKeyLeavesNoNotice) {
    st::start_with(st::Config{});
    save_sessions(1);
    st::open_tab(2, 0);
    ui::click(st::COL_X + 30, DELETE_Y);
    ASSERT_EQ(app()->dialog_open, 1);
    ui::key_tap(plat::KEY_BACKSPACE);
    EXPECT_EQ(app()->dialog_open, 0);
    EXPECT_EQ(notice_current().kind, NOTICE_NONE);
    EXPECT_EQ(data_count_sessions(), 1);
}

TEST_F(AppTest, ThemePickerRecoloursAtOnce) {
    st::start_with(st::Config{});
    st::open_tab(1, 1);
    const Color before = app_colors.background;
    // The swatch grid as the picker lays it out: third swatch of the first row.
    const int ts = kovra_text_size();
    int col_w = 36;
    for (int i = 0; i < 6; i++) col_w = std::max(col_w, kovra_measure_text(kovra_theme_display_name(i), ts) + 12);
    const int cols = 2 * 20 + 3 * col_w <= st::COL_W ? 3 : 2;
    const int left = st::COL_X + (st::COL_W - (cols * col_w + (cols - 1) * 20)) / 2;
    // Below the keyboard switch and the row of "follow the desktop".
    const int picker_y = st::CONTENT_Y + 50 + 26 + 30 + 18 + 30 + 18;
    ui::click(left + (2 % cols) * (col_w + 20) + col_w / 2, picker_y + 64 + (2 / cols) * 82);
    EXPECT_EQ(app()->theme, 2);
    Color want = kovra_theme_color(kovra_theme_scope_name(2, 0), "background");
    EXPECT_TRUE(ui::same_color(app_colors.background, want, 0));
    EXPECT_FALSE(ui::same_color(app_colors.background, before, 0));
    ui::save_screenshot("settings_theme_picked");
    Color got = ui::read_screen().at(2, 300);
    EXPECT_TRUE(ui::same_color(got, want, 2))
        << "drawn in the new colours " << (int)got.r << "," << (int)got.g << "," << (int)got.b << " want "
        << (int)want.r << "," << (int)want.g << "," << (int)want.b;
    EXPECT_EQ(read_settings()["theme"], "2");

    // The light/dark switch at the picker's top right.
    ui::click(st::COL_X + st::COL_W - 8 - 20, picker_y - 2 + 14);
    EXPECT_EQ(app()->dark_mode, 1);
    want = kovra_theme_color(kovra_theme_scope_name(2, 1), "background");
    EXPECT_TRUE(ui::same_color(app_colors.background, want, 0));
    got = ui::read_screen().at(2, 300);
    EXPECT_TRUE(ui::same_color(got, want, 2)) << (int)got.r << "," << (int)got.g << "," << (int)got.b;
    EXPECT_EQ(read_settings()["dark_mode"], "1");
    ui::save_screenshot("settings_theme_dark");
}

TEST_F(AppTest, VolumeIsWrittenWhileDragging) {
    st::start_with(st::Config{});
    st::open_tab(1, 0);
    const int y = st::CONTENT_Y + 20 + 32;
    ui::mouse_move(st::slider_x(100, 0, 100) - 2, y);
    ui::mouse_down();
    ui::run_frames(1);
    ui::mouse_move(st::slider_x(50, 0, 100), y);
    ui::run_frames(1);
    EXPECT_EQ(app()->sound_volume, 50);
    EXPECT_EQ(read_settings()["sound_volume"], "50") << "written before the release";
    ui::mouse_move(st::slider_x(20, 0, 100), y);
    ui::run_frames(1);
    EXPECT_EQ(read_settings()["sound_volume"], "20");
    ui::mouse_up();
    ui::run_frames(1);
}

TEST_F(AppTest, LanguageTabListChoosesAndWrites) {
    st::start_with(st::Config{});
    st::open_tab(1, 2);
    ui::click(160, st::CONTENT_Y + 28 + 18);
    ASSERT_TRUE(kovra_dropdown_state(101)->open);
    ui::run_frames(1);
    ui::save_screenshot("settings_language_list_en");
    // Français is the fifth row of the list under the field.
    const int row_top = st::CONTENT_Y + 28 + 36 + 4 + 4;
    ui::click(160, row_top + 4 * 36 + 18);
    EXPECT_STREQ(locale_current_code(), "fr");
    EXPECT_EQ(read_settings()["language"], "fr");
    EXPECT_EQ(app()->settings_tab, 2) << "still on the Language tab";
}

TEST_F(AppTest, LanguageListLeftOpenByTheBackKeyIsClosedNextTime) {
    st::start_with(st::Config{});
    st::open_tab(1, 2);
    ui::click(160, st::CONTENT_Y + 28 + 18);
    ASSERT_TRUE(kovra_dropdown_state(101)->open);
    ui::key_tap(plat::KEY_BACKSPACE);
    EXPECT_EQ(app()->settings_category, -1);
    ui::click(160, st::ROW_Y[1]);
    ui::click(st::tab_x(2, 3), st::TAB_Y);
    ASSERT_EQ(app()->settings_tab, 2);
    EXPECT_FALSE(kovra_dropdown_state(101)->open);
    EXPECT_STREQ(locale_current_code(), "en");
}

// The Fullscreen check box at whatever size the window has now.
void click_fullscreen_box() {
    ui::run_frames(1);
    // The design's column, scaled and centred.
    int cx = 0, cw = 0;
    kovra_content_column(kovra_scale(320) - 2 * kovra_side_margin(), kovra_side_margin(), &cx, &cw);
    const int y = kovra_header_height() + kovra_scale(8) + kovra_scale(40) + kovra_scale(16);
    ui::click(cx + kovra_scale(11), y + kovra_scale(11));
}

TEST_F(AppTest, FullscreenCheckBoxFollowsTheWindow) {
    st::start_with(st::Config{});
    st::open_tab(1, 1);
    ASSERT_FALSE(plat::is_window_fullscreen());
    click_fullscreen_box();
    EXPECT_EQ(app()->fullscreen, 1);
    EXPECT_TRUE(plat::is_window_fullscreen());
    EXPECT_EQ(read_settings(true)["fullscreen"], "1") << "the computer's own setting";
    click_fullscreen_box();
    EXPECT_EQ(app()->fullscreen, 0);
    EXPECT_FALSE(plat::is_window_fullscreen());
    EXPECT_EQ(read_settings(true)["fullscreen"], "0");

    // A window made fullscreen elsewhere stays so when the box is checked.
    plat::toggle_fullscreen();
    ASSERT_TRUE(plat::is_window_fullscreen());
    click_fullscreen_box();
    EXPECT_EQ(app()->fullscreen, 1);
    EXPECT_TRUE(plat::is_window_fullscreen());
    if (plat::is_window_fullscreen()) plat::toggle_fullscreen();
    ui::run_frames(1);
}

// Pixels in the square of a link's frame that are not the background.
int frame_ink(const SettingsLinkSlot &slot) {
    ui::Pixels px = ui::read_rect(slot.x - 4, slot.y - 4, 40, 40);
    int n = 0;
    for (int y = 0; y < px.h; y++)
        for (int x = 0; x < px.w; x++) n += ui::same_color(px.at(x, y), app_colors.background, 4) ? 0 : 1;
    return n;
}

namespace {

// The About page at 320x560: the version line, under which the links sit.
int about_version_y() {
    RichTextSpec spec{};
    spec.text = locale_get("about_description");
    spec.width = st::COL_W;
    spec.size = 16;
    spec.line_gap = 10;
    return st::CONTENT_Y + kovra_rich_text_height(spec) + 20;
}

} // namespace

TEST_F(AppTest, AboutLinksOnlyForTargetsGiven) {
    st::start_with(st::Config{});
    st::open_tab(2, 1);
    const int version_y = about_version_y();
    const char *all[4] = {"https://chat.invalid/x", "https://channel.invalid/y", "bitcoin:z", "monero:w"};
    SettingsLinkSlot four[4];
    ASSERT_EQ(settings_link_layout(all, st::COL_X, st::COL_W, version_y, four), 4);
    ui::mouse_move(160, 540);

    settings_set_link_targets_for_test(all);
    ui::run_frames(1);
    ui::save_screenshot("settings_about_links_en");
    for (int i = 0; i < 4; i++) EXPECT_GT(frame_ink(four[i]), 200) << "link " << i << " drawn";

    const char *two[4] = {"", "https://channel.invalid/y", "", "monero:w"};
    settings_set_link_targets_for_test(two);
    ui::run_frames(1);
    SettingsLinkSlot shown[4];
    ASSERT_EQ(settings_link_layout(two, st::COL_X, st::COL_W, version_y, shown), 2);
    EXPECT_GT(frame_ink(shown[0]), 200);
    EXPECT_GT(frame_ink(shown[1]), 200);
    EXPECT_EQ(frame_ink(four[0]), 0) << "no frame where the first link would stand";
    EXPECT_EQ(frame_ink(four[3]), 0);

    const char *none[4] = {"", "", "", ""};
    settings_set_link_targets_for_test(none);
    ui::run_frames(1);
    for (int i = 0; i < 4; i++) EXPECT_EQ(frame_ink(four[i]), 0) << "link " << i;
    settings_set_link_targets_for_test(nullptr);
}

namespace {
bool g_opens = false;
std::vector<std::string> g_opened;
bool stand_in_opener(const char *url) {
    g_opened.push_back(url);
    return g_opens;
}
} // namespace

TEST_F(AppTest, ALinkNothingCouldOpenIsNamedUnderTheLinks) {
    st::start_with(st::Config{});
    st::open_tab(2, 1);
    const char *all[4] = {"https://chat.invalid/x", "https://channel.invalid/y", "", ""};
    settings_set_link_targets_for_test(all);
    plat::set_url_opener(stand_in_opener);
    ui::run_frames(1);
    SettingsLinkSlot slots[4];
    const int version_y = about_version_y();
    ASSERT_EQ(settings_link_layout(all, st::COL_X, st::COL_W, version_y, slots), 2);
    const int below = slots[0].y + 48; // under the links, where the message goes
    auto ink_below = [&] {
        ui::Pixels px = ui::read_screen();
        Color bg = px.at(2, below + 4);
        int ink = 0;
        for (int y = below; y < below + 40; y++)
            for (int x = st::COL_X; x < st::COL_X + st::COL_W; x++) ink += !ui::same_color(px.at(x, y), bg, 40);
        return ink;
    };
    EXPECT_EQ(ink_below(), 0);

    g_opens = false;
    ui::click(slots[0].x + 16, slots[0].y + 16);
    ui::run_frames(1);
    ASSERT_EQ(g_opened, std::vector<std::string>{"https://chat.invalid/x"});
    EXPECT_GT(ink_below(), 100) << "nothing could open it: the user is told";

    g_opens = true;
    ui::click(slots[1].x + 16, slots[1].y + 16);
    ui::run_frames(1);
    EXPECT_EQ(g_opened.back(), "https://channel.invalid/y");
    EXPECT_EQ(ink_below(), 0) << "a link that opened clears the message";
    plat::set_url_opener(nullptr);
    settings_set_link_targets_for_test(nullptr);
}

TEST_F(AppTest, StorageLineFitsTheBox) {
    st::start_with(st::Config{});
    const int room = st::COL_W - 32;
    char buf[544];
    settings_storage_text("/home/user/.local/share/Velu", room, 16, buf, sizeof buf);
    EXPECT_STREQ(buf, "Storage: ~/.local/share/Velu");
    const std::string deep = "/srv/" + std::string(120, 'x') + "/data/Velu";
    settings_storage_text(deep.c_str(), room, 16, buf, sizeof buf);
    EXPECT_LE(kovra_measure_text(buf, 16), room);
    EXPECT_EQ(std::string(buf).rfind("Storage: ...", 0), 0u) << buf;
    EXPECT_NE(std::string(buf).find("/data/Velu"), std::string::npos) << buf;
    // Whole characters only, also for a path in another script.
    const std::string wide = "/srv/" + std::string(40, 'y') + "/日本語のフォルダ/Velu";
    settings_storage_text(wide.c_str(), 160, 16, buf, sizeof buf);
    EXPECT_LE(kovra_measure_text(buf, 16), 160);
    const std::string text = buf;
    const size_t dots = text.find("...");
    ASSERT_NE(dots, std::string::npos) << text;
    EXPECT_NE((unsigned char)text[dots + 3] & 0xC0, 0x80) << "cut inside a character: " << text;
    EXPECT_NE(text.find("/Velu"), std::string::npos);
}

// A data folder named in Cyrillic and Greek shows its letters on the Data
// tab, not '?': they are not in the interface texts, so their glyphs come
// from the plane's pages, made when first drawn. The same frame with the
// plane taken away (every such letter a '?') looks different.
TEST_F(AppTest, DataFolderInOtherScriptsShowsItsLetters) {
    st::start_with(st::Config{});
    const std::string folder = ui::data_dir() + "/Данные Δεδομένα";
    std::filesystem::create_directories(folder);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    data_reset_root_for_test();
    ASSERT_NE(std::string(data_root_dir()).find("Δεδομένα"), std::string::npos);
    st::open_tab(2, 0);
    ui::run_frames(2);
    // Cyrillic and Greek: two pages (0x04xx, 0x03xx), made on demand.
    EXPECT_GE(plat::get_glyph_page_count(), 2);
    const ui::Pixels letters = ui::read_screen();

    const AssetEntry *plane = kovra_asset_find("assets/fonts/plane.dat");
    ASSERT_NE(plane, nullptr);
    plat::set_font_plane(kovra_font(), nullptr, 0);
    ui::run_frames(1);
    const ui::Pixels marks = ui::read_screen();
    plat::set_font_plane(kovra_font(), plane->data, (long long)plane->size);
    ui::run_frames(1);
    int differing = 0;
    for (int y = 0; y < letters.h; y++)
        for (int x = 0; x < letters.w; x++) {
            const Color a = letters.at(x, y), b = marks.at(x, y);
            differing += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    EXPECT_GT(differing, 100) << "the letters drew as '?'";
}

// The theme picker names the themes in the chosen language.
TEST_F(AppTest, ThemeNamesFollowTheLanguage) {
    struct Case {
        const char *language;
        int theme;
        const char *name;
    } cases[] = {{"en", 0, "Sky"}, {"de", 0, "Himmel"}, {"ja", 5, "桜"}, {"fr", 2, "Forêt"}, {"en", 5, "Cherry"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        st::Config cfg;
        cfg.language = c.language;
        st::start_with(cfg);
        EXPECT_STREQ(kovra_theme_display_name(c.theme), c.name);
    }
}

// The breathing preview is filled like the session's circle in every theme,
// also where the theme's circle colour had to give way to the counter's text.
TEST_F(AppTest, PreviewCircleHasTheSessionsFill) {
    for (int theme = 0; theme < 6; theme++)
        for (int dark = 0; dark <= 1; dark++) {
            SCOPED_TRACE(theme * 10 + dark);
            st::Config cfg;
            cfg.theme = theme;
            cfg.dark = dark;
            st::start_with(cfg);
            st::open_tab(0, 0);
            ui::run_frames(40);
            const KovraColors k = kovra_colors();
            const ui::Pixels px = ui::read_screen();
            int disc = 0, circle = 0;
            for (int y = 0; y < px.h; y++)
                for (int x = 0; x < px.w; x++) {
                    const Color c = px.at(x, y);
                    disc += c.r == k.disc.r && c.g == k.disc.g && c.b == k.disc.b;
                    circle += c.r == k.circle.r && c.g == k.circle.g && c.b == k.circle.b;
                }
            EXPECT_GT(disc, 400);
            if (k.disc.r != k.circle.r || k.disc.g != k.circle.g || k.disc.b != k.circle.b) {
                EXPECT_LT(circle, 50) << "the theme's own circle colour";
            }
        }
}

} // namespace

// Every page can be scrolled until its last control shows whole: at the design
// size in German, the longest language, and in a window as wide as it is low.
TEST_F(AppTest, EveryPageScrollsToItsEnd) {
    const int sizes[][2] = {{320, 560}, {1200, 560}};
    int scrolled_pages = 0;
    for (const auto &size : sizes) {
        st::Config cfg;
        cfg.language = "de";
        st::start_with(cfg);
        st::open_settings();
        ui::resize(size[0], size[1]);
        for (int category = 0; category < 3; category++)
            for (int tab = 0; tab < (category == 1 ? 3 : 2); tab++) {
                SCOPED_TRACE(std::to_string(size[0]) + " page " + std::to_string(category * 10 + tab));
                app()->settings_category = category;
                app()->settings_tab = tab;
                ui::mouse_move(size[0] / 2, size[1] / 2);
                ui::run_frames(2);
                EXPECT_EQ(app()->settings_scroll, 0);
                const int unscrolled = kovra_extent_bottom();
                for (int i = 0; i < 40 && app()->settings_scroll < app()->settings_scroll_max; i++) {
                    ui::wheel(-1.0f);
                    ui::run_frames(1);
                }
                ui::run_frames(1);
                EXPECT_LE(kovra_extent_bottom(), size[1]);
                if (unscrolled > size[1]) {
                    EXPECT_GT(app()->settings_scroll, 0);
                    scrolled_pages++;
                }
            }
    }
    // At least one page really is taller than a low window.
    EXPECT_GT(scrolled_pages, 0);
}

namespace {

std::vector<unsigned> g_previews;
void note_preview(Sound sound, float) { g_previews.push_back(sound.frameCount); }

} // namespace

// The Sound tab's guidance: the list opens over the switches below it, a
// choice is written at once and, when it speaks, says a phrase at the
// volume set above; the two switches write their keys.
TEST_F(AppTest, GuidanceChoicePreviewsTheVoiceAndIsWritten) {
    st::start_with(st::Config{});
    EXPECT_EQ(app()->guidance, GUIDANCE_TONES) << "a file from before the voice keeps the tones";
    Sound clips[VOICE_PHRASE_COUNT];
    for (int i = 0; i < VOICE_PHRASE_COUNT; i++) clips[i] = Sound{nullptr, 100u + (unsigned)i};
    voice_set_clips_for_test(clips);
    cue_set_player_for_test(note_preview);
    g_previews.clear();
    app()->audio_ready = 1;
    st::open_tab(1, 0);
    const int field_y = 246, row_h = 32, first_row_y = 286;
    struct Step {
        int row; // in the open list
        int guidance;
        const char *word;
        bool speaks;
    } steps[] = {{2, GUIDANCE_VOICE, "voice", true},
                 {3, GUIDANCE_SILENT, "silent", false},
                 {1, GUIDANCE_VOICE_AND_TONES, "voice_and_tones", true},
                 {0, GUIDANCE_TONES, "tones", false}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.word);
        g_previews.clear();
        ui::click(160, field_y);
        ui::click(160, first_row_y + s.row * row_h);
        ui::run_frames(1);
        EXPECT_EQ(app()->guidance, s.guidance);
        EXPECT_EQ(read_settings()["guidance"], s.word);
        if (s.speaks) {
            ASSERT_EQ(g_previews.size(), 1u);
            EXPECT_EQ(g_previews[0], 100u + VOICE_RECOVERY);
        } else {
            EXPECT_TRUE(g_previews.empty());
        }
        EXPECT_EQ(app()->hold_callouts, 1) << "the list's click reached no switch beneath it";
    }
    ui::click(22, 283);
    ui::click(22, 317);
    EXPECT_EQ(read_settings()["hold_callouts"], "0");
    EXPECT_EQ(read_settings()["cue_pulse"], "1");
    cue_set_player_for_test(nullptr);
    voice_set_clips_for_test(nullptr);
}
