// Start-up, the per-frame dispatch between screens, the back key and the home
// screen. app_init is also the one way back to the start after a session: it
// reads the settings file again and resets the session, keeping only what is
// loaded once per run (textures, sounds, audio device, languages, themes).
//
// Subsystems ask, the shell decides. Calls go one way: the shell calls the
// session, settings, tutorial, history, data and locale code, never the
// reverse. A screen that needs what only the shell can do (going back to the
// start, refreshing the shell's own texts) records a request in the record
// (app_request, app/app_state.h) or returns a value, and the shell carries the
// requests out in one place, carry_out_requests, after the screen has run.
// Outside src/app only app/app_state.h and app/metrics.h may be included from
// here; the build checks it (cmake/layers.cmake).
#include "app/shell.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "app/metrics.h"
#include "data/data.h"
#include "history/history.h"
#include "history/history_screen.h"
#include "kovra.h"
#include "locale/locale.h"
#include "session/cues.h"
#include "session/engine.h"
#include "session/results.h"
#include "session/session_screen.h"
#include "settings/language_picker.h"
#include "settings/reminder_section.h"
#include "settings/settings_file.h"
#include "settings/settings_pages.h"
#include "settings/settings_screen.h"
#include "transfer/transfer.h"
#include "tutorial/tutorial.h"

namespace {

const char *const ICON_FILES[ICON_COUNT] = {
    "gear.png",  "x.png",    "manual.png", "return.png", "backward.png", "forward.png", "play.png",
    "pause.png", "stat.png", "trash.png",  "pencil.png", "save.png",     "discord.png", "telegram.png",
    "globe.png", "btc.png",  "monero.png", "sound0.png", "sound1.png",   "sound2.png",  "sound3.png",
};

const char *const CUE_FILES[CUE_COUNT] = {"breath-in.ogg", "breath-out.ogg", "bell.ogg"};

enum { TAB_HISTORY, TAB_MANUAL, TAB_SETTINGS, TAB_COUNT };
TabItem g_tabs[TAB_COUNT];

// Whether the display is currently kept awake for a session (-1: never set).
int g_screensaver_held = -1;

void tab_history(void *user) { history_open(static_cast<AppState *>(user)); }

void tab_manual(void *user) {
    AppState *app = static_cast<AppState *>(user);
    app->tutorial_page = 0;
    app->session.screen = SCREEN_TUTORIAL;
}

void tab_settings(void *user) {
    AppState *app = static_cast<AppState *>(user);
    speed_preview_reset(app);
    app->session.screen = SCREEN_SETTINGS;
    app->settings_category = -1;
    app->settings_tab = 0;
}

void set_tab_labels() {
    g_tabs[TAB_HISTORY].label = locale_get("tab_history");
    g_tabs[TAB_MANUAL].label = locale_get("tab_manual");
    g_tabs[TAB_SETTINGS].label = locale_get("tab_settings");
}

// Builds the locale font and the white shapes texture; on any failure the
// toolkit keeps drawing with the platform's default font.
void load_locale_font(AppState *app) {
    const AssetEntry *atlas = kovra_asset_find("assets/fonts/locales.png");
    const AssetEntry *table = kovra_asset_find("assets/fonts/locales.dat");
    if (atlas && table) {
        Font font =
            kovra_load_chopped_font(atlas->data, (long long)atlas->size, table->data, (long long)table->size, 16);
        if (font.texture.id != 0) {
            Image white = plat::gen_image_color(1, 1, WHITE);
            app->white_texture = plat::load_texture_from_image(white);
            plat::unload_image(white);
            if (app->white_texture.id == 0) {
                kovra_unload_font(&font);
            } else {
                plat::set_texture_filter(app->white_texture, plat::TEXTURE_FILTER_POINT);
                app->locale_font = font;
                kovra_set_font(font);
                plat::set_shapes_texture(app->white_texture, Rectangle{0, 0, 1, 1});
                return;
            }
        }
    }
    plat::trace_log(plat::LOG_WARNING, "FONT: Failed to load chopped locale font -> using built-in default");
}

} // namespace

namespace {

void release_locale_font(AppState *app) {
    if (app->locale_font.texture.id != 0) {
        kovra_set_font(Font{}); // the toolkit must not draw with the released atlas
        kovra_unload_font(&app->locale_font);
    }
    if (app->white_texture.id != 0) plat::unload_texture(app->white_texture);
    app->white_texture = Texture2D{};
    app->locale_font = Font{};
}

void home_screen(AppState *app, int cx, int cy) {
    const int H = g_frame_h;
    const char *title = g_window_config.title;
    int title_size = kovra_scale(32);
    kovra_draw_text(title, cx - kovra_measure_text(title, title_size) / 2, kovra_scale(20), title_size,
                    app_colors.text);

    int r = (int)(app->session.max_radius * g_layout_metrics.ui_scale + 0.5f);
    int top = std::min(cy + r + kovra_scale(20), H - kovra_scale(56) - kovra_scale(48));
    // Enter or Space start a practice without the mouse.
    bool play_key = plat::is_key_pressed(plat::KEY_ENTER) || plat::is_key_pressed(plat::KEY_KP_ENTER) ||
                    plat::is_key_pressed(plat::KEY_SPACE);
    if (kovra_pill_button(cx, top, locale_get("play_button")) || play_key) {
        session_start(app);
        return;
    }
    kovra_tab_bar(g_tabs, TAB_COUNT);
}

// What the screens asked for during this frame, before the frame's tick is
// counted: a restart reads everything again (texts included), so it wins.
void carry_out_requests(AppState *app) {
    const int asked = app->requests;
    app->requests = 0;
    if (asked & REQUEST_RESTART)
        app_init(app);
    else if (asked & REQUEST_REFRESH_TEXTS)
        shell_refresh_texts(app);
}

// The display stays awake while a session runs, whichever way it is left.
void update_screensaver(const AppState *app) {
    int want = app->session.screen == SCREEN_SESSION ? 1 : 0;
    if (want == g_screensaver_held) return;
    g_screensaver_held = want;
    plat::set_screensaver_held_off(want != 0);
}

} // namespace

void shell_refresh_texts(AppState *app) {
    set_tab_labels();
    if (!g_window_config.title_fixed)
        std::snprintf(g_window_config.title, sizeof g_window_config.title, "%s", locale_get("app_title"));
    if (!app) return;
    app->tutorial_scroll = 0;
    int index = locale_current_index();
    app->language_index = index < 0 ? 0 : index;
}

namespace {

void open_audio(AppState *app) {
    if (app->audio_ready) return;
    plat::init_audio_device();
    app->audio_ready = plat::is_audio_device_ready() ? 1 : 0;
    if (app->audio_ready)
        for (int i = 0; i < CUE_COUNT; i++) app->cue_sounds[i] = load_sound_asset(CUE_FILES[i]);
}

void load_pictures(AppState *app) {
    if (app->angel_texture.id == 0) app->angel_texture = kovra_load_image("angel.jpg");
    if (app->begin_texture.id == 0) app->begin_texture = kovra_load_image("begin.jpg");
}

// Opening the audio device (a sound server to reach, or cards to probe) and
// decoding the cues and pictures took longer than everything the first
// picture needs; they run at the start of the second and third frames
// instead (one each, so neither frame grows long), before any screen could
// play a cue or show a picture.
void finish_startup(AppState *app) {
    if (!app->startup_pending || app->frames_drawn == 0) return;
    if (app->startup_pending & STARTUP_AUDIO) {
        app->startup_pending &= ~STARTUP_AUDIO;
        open_audio(app);
        return;
    }
    app->startup_pending = 0;
    load_pictures(app);
}

} // namespace

void app_init(AppState *app) {
    if (!app) return;
    // 1-3: the catalogue is read again on every return to the start; the font
    // atlas holds the characters of every locale, never changes during a run
    // and takes a long frame to build, so it is built once.
    locale_init();
    if (app->locale_font.texture.id == 0 || app->white_texture.id == 0) {
        release_locale_font(app);
        load_locale_font(app);
    }
    // 4
    set_tab_labels();
    // 5: themes once per run
    if (!g_window_config.themes_ready) {
        if (g_window_config.title[0] == '\0') {
            std::snprintf(g_window_config.title, sizeof g_window_config.title, "%s", locale_get("app_title"));
            g_window_config.title_fixed = 0;
        }
        kovra_theme_register_builtin("vendor/kovra/themes");
        theme_apply(0, 0);
        g_window_config.themes_ready = 1;
    }
    // 6
    g_frame_w = g_window_config.width > 0 ? g_window_config.width : 320;
    g_frame_h = g_window_config.height > 0 ? g_window_config.height : 560;
    metrics_update(g_frame_w, g_frame_h);
    kovra_set_screen(g_frame_w, g_frame_h, g_layout_metrics.ui_scale);
    // 7-10: session record, then the settings that configure it
    breath_reset(&app->session);
    circle_layout(app, kovra_scale(48), kovra_scale(56) + kovra_scale(80));
    settings_load(app);
    shell_refresh_texts(app); // the loader has set the language
    if (app->settings_rewrite) {
        settings_save(app);
        app->settings_rewrite = 0;
    }
    circle_layout(app, kovra_scale(48), kovra_scale(56) + 80);
    // 11
    data_root_dir();
    // 12 and 18 wait for the first frame when there has been none yet (see
    // finish_startup); the audio device is tried again on every return to the
    // start.
    const bool before_first_frame = app->frames_drawn == 0;
    if (before_first_frame)
        app->startup_pending = STARTUP_AUDIO | STARTUP_PICTURES;
    else
        open_audio(app);
    // 13: interface state
    app->camera = Camera2D{};
    app->hand_cursor = 0;
    app->settings_dirty = 0;
    app->settings_category = -1;
    app->settings_tab = 0;
    app->tutorial_page = 0;
    app->tutorial_scroll = 0;
    history_init(app);
    app->paused = 0;
    app->session_saved = 0;
    app->session_path[0] = '\0';
    // 14-15
    cue_update(app);
    speed_preview_reset(app);
    breath_reset(&app->start_speed_preview);
    app->start_preview_speed = 0;
    // 16: icons once per run; the tab bar takes its three
    for (int i = 0; i < ICON_COUNT; i++)
        if (app->icons[i].id == 0) app->icons[i] = kovra_load_icon(ICON_FILES[i]);
    g_tabs[TAB_HISTORY] = TabItem{g_tabs[TAB_HISTORY].label, app->icons[ICON_STAT], 9, tab_history, app};
    g_tabs[TAB_MANUAL] = TabItem{g_tabs[TAB_MANUAL].label, app->icons[ICON_MANUAL], 3, tab_manual, app};
    g_tabs[TAB_SETTINGS] = TabItem{g_tabs[TAB_SETTINGS].label, app->icons[ICON_GEAR], 1, tab_settings, app};
    // 17
    app->volume_panel_open = 0;
    kovra_set_dialog_icons(app->icons[ICON_GEAR], app->icons[ICON_X]);
    // 18
    if (!before_first_frame) load_pictures(app);
    // 19
    if (!app->language_chosen)
        app->session.screen = SCREEN_LANGUAGE;
    else if (!app->tutorial_seen)
        app->session.screen = SCREEN_TUTORIAL;
    else
        app->session.screen = SCREEN_HOME;
    // 20
    app->dialog_open = 0;
    app->dialog_kind = 0;
    app->requests = 0; // a fresh start has nothing left to do
}

void app_back_action(AppState *app) {
    if (!app) return;
    if (app->dialog_open) {
        app->dialog_open = 0;
        app->dialog_kind = 0;
        return;
    }
    switch (app->session.screen) {
    case SCREEN_SESSION:
        if (app->paused) {
            app_init(app);
        } else {
            app->dialog_open = 1;
            app->dialog_kind = DIALOG_LEAVE_SESSION;
        }
        break;
    case SCREEN_RESULTS:
        session_save(app); // whatever the outcome, the results are left
        app_init(app);
        break;
    case SCREEN_SETTINGS:
        if (app->settings_dirty) settings_save(app);
        notice_clear();
        if (app->settings_category != -1) {
            app->settings_category = -1;
            app->settings_tab = 0;
        } else {
            app->session.screen = SCREEN_HOME;
        }
        break;
    case SCREEN_TUTORIAL: tutorial_finish(app); break;
    case SCREEN_HISTORY:
        if (!history_back(app)) app->session.screen = SCREEN_HOME;
        break;
    default: // home and the language picker have nowhere to go back to
        break;
    }
}

void app_escape_action(AppState *app) {
    if (!app) return;
    const int screen = app->session.screen;
    // Whatever lies on top closes first: an open list, a dialog, the volume panel.
    if (screen == SCREEN_LANGUAGE && language_list_close(LANGUAGE_PICKER_LIST)) return;
    if (screen == SCREEN_SETTINGS && language_list_close(LANGUAGE_SETTINGS_LIST)) return;
    if (app->dialog_open) {
        app->dialog_open = 0;
        app->dialog_kind = 0;
        return;
    }
    if (screen == SCREEN_SESSION && app->volume_panel_open) {
        app->volume_panel_open = 0;
        return;
    }
    switch (screen) {
    case SCREEN_SESSION:
        // Always the question, even while paused: a session is never dropped by
        // a key a person may press by habit.
        app->dialog_open = 1;
        app->dialog_kind = DIALOG_LEAVE_SESSION;
        break;
    case SCREEN_RESULTS: // saves, as the back key does
    case SCREEN_HISTORY: // cancels an edit, or steps back
        app_back_action(app);
        break;
    default: // home, language picker, tutorial, settings: the program ends
        app->quit_requested = 1;
        break;
    }
}

void app_frame(AppState *app, Rectangle frame) {
    if (!app || frame.width <= 0 || frame.height <= 0) return;
    finish_startup(app);
    const int W = (int)frame.width, H = (int)frame.height;
    g_frame_w = W;
    g_frame_h = H;
    metrics_update(W, H);
    kovra_set_layout_size(W, H);
    kovra_set_screen(W, H, g_layout_metrics.ui_scale);
    circle_layout(app, kovra_scale(48), kovra_scale(56) + kovra_scale(80));

    app->camera = Camera2D{Vector2{frame.x, frame.y}, Vector2{0, 0}, 0.0f, 1.0f};
    app->hand_cursor = 0;
    kovra_set_camera(app->camera);
    kovra_set_cursor_flag(&app->hand_cursor);

    // One fill for the whole window: the background as it looks over black
    // (the window has no other backdrop), opaque.
    const Color bg = app_colors.background;
    const auto over_black = [&](unsigned char v) { return (unsigned char)((v * bg.a + 127) / 255); };
    plat::clear_background(Color{over_black(bg.r), over_black(bg.g), over_black(bg.b), 255});
    plat::begin_scissor_mode((int)frame.x, (int)frame.y, W, H);
    plat::begin_mode_2d(app->camera);

    // Backspace belongs to the history editor's text while it is typing.
    bool back = plat::is_key_pressed(plat::KEY_BACK);
    if (plat::is_key_pressed(plat::KEY_BACKSPACE) &&
        !(app->session.screen == SCREEN_HISTORY && history_is_editing(app)))
        back = true;
    if (back) app_back_action(app);
    if (plat::is_key_pressed(plat::KEY_ESCAPE)) app_escape_action(app);

    // A file dropped on the window starts an import on the Data tab, unless
    // a session, an edit or another dialog is in the way.
    const int screen = app->session.screen;
    const bool can_leave = !app->dialog_open && (screen == SCREEN_HOME || screen == SCREEN_SETTINGS ||
                                                 (screen == SCREEN_HISTORY && !history_is_editing(app)));
    while (const char *dropped = plat::get_dropped_file()) {
        if (can_leave && !transfer_busy()) {
            plat::trace_log(plat::LOG_INFO, "VELU: file dropped for import: %s", dropped);
            settings_import_file(app, dropped);
        } else {
            plat::trace_log(plat::LOG_INFO, "VELU: file dropped while busy, left alone: %s", dropped);
        }
    }
    settings_transfer_frame(app, can_leave ? 1 : 0);
    // A reminder change settles here even after its tab was left.
    settings_reminder_frame(app);

    const int cx = W / 2, cy = H / 2;
    switch (app->session.screen) {
    case SCREEN_HOME:
        circle_layout(app, kovra_scale(48), kovra_scale(56) + 96);
        circle_draw(app, cx, cy);
        home_screen(app, cx, cy);
        break;
    case SCREEN_SESSION:
        circle_layout(app, 0, 84);
        circle_draw(app, cx, cy);
        session_screen(app, cx, cy);
        break;
    case SCREEN_RESULTS: results_screen(app, cx); break;
    case SCREEN_SETTINGS: settings_screen(app); break;
    case SCREEN_LANGUAGE: language_picker_screen(app); break;
    case SCREEN_TUTORIAL: tutorial_screen(app); break;
    case SCREEN_HISTORY: history_screen(app); break;
    default: break;
    }
    carry_out_requests(app);

    app->session.tick++;
    app->frames_drawn++;
    plat::end_mode_2d();
    plat::end_scissor_mode();
    update_screensaver(app);
}
