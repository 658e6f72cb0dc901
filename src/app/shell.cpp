// Start-up, the per-frame dispatch between screens, the back key and the home
// screen. app_init is also the one way back to the start after a session: it
// reads the settings file again and resets the session, keeping only what is
// loaded once per run (textures, sounds, audio device, languages, themes).
//
// Subsystems ask, the shell decides. Calls go one way: the shell calls the
// session, settings, tutorial, history, data and locale code, never the
// reverse. A screen that needs what only the shell can do (going back to the
// start, refreshing the shell's own texts) records a request in the record
// (app_request, core/app_state.h) or returns a value, and the shell carries the
// requests out in one place, carry_out_requests, after the screen has run.
// Nothing outside src/app includes a header of it; the build checks it
// (cmake/layers.cmake).
//
// Sections, in order: the tab bar and the locale font; the home screen;
// carrying out requests, reading controls aloud and the screensaver; toasts;
// the start-up that waits for the first frame (audio, pictures); the
// desktop's language and look; app_release and app_init; the back and Escape
// actions; dropped files and app_frame, the frame itself.
#include "app/shell.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/asset_table.h"
#include "core/metrics.h"
#include "data/data.h"
#include "desktop/desktop.h"
#include "history/history.h"
#include "history/history_screen.h"
#include "kovra.h"
#include "kovra_keys.h"
#include "locale/locale.h"
#include "session/cues.h"
#include "session/engine.h"
#include "session/results.h"
#include "session/session_screen.h"
#include "session/voice.h"
#include "settings/language_picker.h"
#include "settings/programs.h"
#include "settings/programs_page.h"
#include "settings/reminder_section.h"
#include "settings/settings_file.h"
#include "settings/settings_pages.h"
#include "settings/settings_screen.h"
#include "speech/speech.h"
#include "tables/tables_screen.h"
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

// The screen (and settings page) the keyboard focus belongs to.
int g_focus_screen = -1;
int g_focus_page = -1;

void tab_history(void *user) { history_open(static_cast<AppState *>(user)); }

void tab_manual(void *user) {
    AppState *app = static_cast<AppState *>(user);
    app->tutorial_page = 0;
    app->session.screen = SCREEN_TUTORIAL;
}

void tab_settings(void *user) {
    AppState *app = static_cast<AppState *>(user);
    speed_preview_reset(app);
    programs_page_cancel_edit(app);
    app->session.screen = SCREEN_SETTINGS;
    app->settings_category = -1;
    app->settings_tab = 0;
}

void set_tab_labels() {
    kovra_set_close_name(locale_get("name_close"));
    g_tabs[TAB_HISTORY].label = locale_get("tab_history");
    g_tabs[TAB_MANUAL].label = locale_get("tab_manual");
    g_tabs[TAB_SETTINGS].label = locale_get("tab_settings");
    const char *themes[] = {locale_get("theme_sky"),    locale_get("theme_ocean"),    locale_get("theme_forest"),
                            locale_get("theme_sunset"), locale_get("theme_lavender"), locale_get("theme_cherry")};
    kovra_set_theme_names(themes, 6);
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
                // User text (paths, file names) may hold any character: those
                // the texts never use come from the plane, a page at a time.
                const AssetEntry *plane = kovra_asset_find("assets/fonts/plane.dat");
                if (plane) plat::set_font_plane(font, plane->data, (long long)plane->size);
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
    // PLAY, then the tables' button under it, both above the tab bar.
    const int pill_h = kovra_scale_clamped(30, 26, 34);
    const int tables_h = kovra_scale(26), tables_gap = kovra_scale(8);
    int top = std::min({cy + r + kovra_scale(20), H - kovra_scale(56) - kovra_scale(48),
                        H - kovra_scale(56) - kovra_scale(6) - tables_h - tables_gap - pill_h});
    // The chosen program's name: under the circle at rest (its size on home),
    // just above PLAY.
    if (program_switcher_shown(app)) {
        const int row_h = kovra_scale(30);
        program_switcher(app, cx, top - row_h - kovra_scale(10), row_h);
    }
    // Enter or Space start a practice without the mouse, unless a focused
    // control (a tab) is what they are meant for.
    bool play_key =
        !kovra_focus_owns_keys() && (plat::is_key_pressed(plat::KEY_ENTER) ||
                                     plat::is_key_pressed(plat::KEY_KP_ENTER) || plat::is_key_pressed(plat::KEY_SPACE));
    if (kovra_pill_button(cx, top, locale_get("play_button")) || play_key) {
        session_start(app);
        return;
    }
    // The breath-hold tables, a practice of their own, under PLAY.
    const char *tables = locale_get("tables_button");
    const int tables_w = std::min(kovra_measure_text(tables, kovra_text_size()) + kovra_scale(24), g_frame_w - 16);
    if (kovra_button(cx - tables_w / 2, top + pill_h + tables_gap, tables_w, tables_h, tables, KOVRA_BUTTON_QUIET)) {
        tables_open(app);
        return;
    }
    kovra_tab_bar(g_tabs, TAB_COUNT);
}

// Beside a session just saved, before a restart forgets where it went.
void record_program(AppState *app) {
    if (app->session_path[0] && !programs_record_session(app, app->session_path))
        plat::trace_log(plat::LOG_WARNING, "VELU: the session's program not saved");
}

// What the screens asked for during this frame, before the frame's tick is
// counted: a restart reads everything again (texts included), so it wins.
void carry_out_requests(AppState *app) {
    const int asked = app->requests;
    app->requests = 0;
    // Written before a restart reads the file again.
    if (asked & REQUEST_SAVE_SETTINGS) settings_save(app);
    if (asked & REQUEST_RECORD_PROGRAM) record_program(app);
    if (asked & REQUEST_RESTART)
        app_init(app);
    else if (asked & REQUEST_REFRESH_TEXTS)
        shell_refresh_texts(app);
}

// What a screen is called aloud as it is entered.
const char *screen_title_key(int screen) {
    switch (screen) {
    case SCREEN_HOME: return "app_title";
    case SCREEN_SESSION: return "play_button";
    case SCREEN_RESULTS: return "results_title";
    case SCREEN_SETTINGS: return "settings_title";
    case SCREEN_LANGUAGE: return "language_picker_title";
    case SCREEN_TUTORIAL: return "tab_manual";
    case SCREEN_HISTORY: return "history_title";
    case SCREEN_TABLES: return "tables_title";
    default: return nullptr;
    }
}

// Reads out what changed this frame, in the order it is met: the screen
// entered, a dialog that opened, what appeared or changed on the screen, then
// the focused control. The first cuts off whatever was being read (the user
// has moved on); the rest follow it, so a dialog's text is heard before the
// button it focuses.
struct Spoken {
    int screen = -1;
    int dialog_serial = 0;
    int focus_serial = -1;
};
Spoken g_spoken;

void speak_frame(AppState *app) {
    int dialog_serial = 0;
    const char *dialog = kovra_dialog_text(&dialog_serial);
    const KovraFocusInfo focus = kovra_focus_info();
    const Spoken was = g_spoken;
    g_spoken = Spoken{app->session.screen, dialog_serial, focus.serial};
    const bool focus_moved = was.focus_serial != focus.serial && focus.kind != KOVRA_KIND_NONE && kovra_focus_shown();
    const std::string said = focus_moved ? speech_describe(focus) : std::string();
    // The log follows the keyboard, so a run can be retraced (and waited on).
    if (focus_moved) plat::trace_log(plat::LOG_INFO, "VELU: focus on %s", said.c_str());
    char note[sizeof app->spoken_note];
    std::memcpy(note, app->spoken_note, sizeof note);
    note[sizeof note - 1] = '\0';
    app->spoken_note[0] = '\0';
    const std::vector<std::string> announced = speech_take_announcements();
    if (!read_aloud_on(app)) return;
    std::vector<std::string> phrases;
    if (was.screen != app->session.screen) {
        const char *key = screen_title_key(app->session.screen);
        if (key) phrases.emplace_back(locale_get(key));
    }
    if (was.dialog_serial != dialog_serial && dialog[0]) phrases.emplace_back(dialog);
    if (note[0]) phrases.emplace_back(note);
    phrases.insert(phrases.end(), announced.begin(), announced.end());
    if (focus_moved) phrases.push_back(said);
    // A dialog's first button takes the focus a frame or two after its text
    // was read: that focus follows the text rather than cutting it off.
    static int dialog_tick = -100;
    if (was.dialog_serial != dialog_serial && dialog[0]) dialog_tick = app->session.tick;
    const bool after_dialog = app->session.tick - dialog_tick <= 3 && app->session.tick != dialog_tick;
    if (phrases.empty()) return;
    // Read with the rules of the interface's language, not always English's.
    speech_set_language(app->language);
    for (size_t i = 0; i < phrases.size(); i++) speech_say(phrases[i].c_str(), SPEECH_INTERFACE, i > 0 || after_dialog);
}

// The display stays awake while a session runs, whichever way it is left.
void update_screensaver(const AppState *app) {
    int want =
        app->session.screen == SCREEN_SESSION || (app->session.screen == SCREEN_TABLES && tables_running()) ? 1 : 0;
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

// Four seconds: long enough to read two lines, short enough not to linger.
constexpr int TOAST_FRAMES = 4 * 60;

void show_toast(AppState *app, const char *key) {
    std::snprintf(app->toast_key, sizeof app->toast_key, "%s", key);
    app->toast_frames = TOAST_FRAMES;
    speech_announce(locale_get(key)); // heard as well as seen
}

// Over everything else, above the tab bar: a panel of the page's colours
// with the message in centred lines.
void draw_toast(AppState *app) {
    if (app->toast_frames <= 0 || !app->toast_key[0]) return;
    app->toast_frames--;
    const KovraColors c = kovra_colors();
    const int ts = kovra_text_size(), line_h = kovra_scale(20), pad = kovra_scale(10);
    const int margin = kovra_side_margin();
    const int w = g_frame_w - 2 * margin;
    const char *text = locale_get(app->toast_key);
    char lines[6][256];
    int n = 0;
    for (const char *p = text; *p && n < 6; n++) {
        int take = std::min(kovra_wrap_break(p, ts, w - 2 * pad), (int)sizeof lines[0] - 1);
        std::memcpy(lines[n], p, (size_t)take);
        lines[n][take] = '\0';
        p += take;
        while (*p == ' ') p++;
    }
    const int h = n * line_h + 2 * pad;
    const int y = g_frame_h - kovra_scale(72) - h;
    plat::draw_rectangle(margin, y, w, h, kovra_darken(c.background, 24));
    kovra_draw_bevel(margin, y, w, h, kovra_lighten(c.background, 35), kovra_darken(c.background, 45));
    for (int i = 0; i < n; i++)
        kovra_draw_text(lines[i], margin + w / 2 - kovra_measure_text(lines[i], ts) / 2,
                        kovra_text_center_y(lines[i], y + pad + i * line_h, line_h, ts), ts, c.text);
}

void open_audio(AppState *app) {
    if (app->audio_ready) return;
    plat::init_audio_device();
    app->audio_ready = plat::is_audio_device_ready() ? 1 : 0;
    // Without its library the program is silent for the whole run: say so
    // once, and what to install, rather than leave the user wondering.
    if (!app->audio_ready && !app->sound_notice_shown && plat::is_library_missing(plat::LIBRARY_MIXER)) {
        app->sound_notice_shown = 1;
        show_toast(app, "sound_library_missing");
    }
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

namespace {

// Before the user has picked a language, the picker opens on the desktop's
// (when the program has it), shown in it; nothing is recorded until the user
// confirms it.
void preselect_desktop_language(AppState *app) {
    app->language_offered = 0;
    if (app->language_chosen) return;
    constexpr int kMax = 64;
    const char *codes[kMax];
    int n = std::min(locale_language_count(), kMax);
    for (int i = 0; i < n; i++) codes[i] = locale_language_code(i);
    int index = desktop_preferred_language(codes, n);
    // English is what the picker offers anyway; nothing to record for it.
    if (index < 0 || std::strcmp(codes[index], "en") == 0 || !locale_set_language(codes[index])) return;
    app->language_offered = 1;
    std::snprintf(app->language, sizeof app->language, "%s", codes[index]);
    int current = locale_current_index();
    app->language_index = current < 0 ? 0 : current;
    plat::trace_log(plat::LOG_INFO, "VELU: desktop language %s offered first", app->language);
}

} // namespace

void app_desktop_look(AppState *app, bool prefers_dark, bool animations) {
    if (!app) return;
    app->desktop_known = 1;
    app->desktop_dark = prefers_dark ? 1 : 0;
    app->reduce_motion = animations ? 0 : 1;
    plat::trace_log(plat::LOG_INFO, "VELU: desktop look: %s, animations %s", prefers_dark ? "dark" : "light",
                    animations ? "on" : "off");
    int dark = appearance_dark(app->appearance, app->desktop_dark);
    if (dark != app->dark_mode) {
        app->dark_mode = dark;
        theme_apply(app->theme, app->dark_mode);
    }
}

void app_release(AppState *app) {
    if (!app) return;
    release_locale_font(app);
    voice_release();
    for (Sound &s : app->cue_sounds) {
        plat::unload_sound(s);
        s = Sound{};
    }
    app->audio_ready = 0;
    for (Texture2D *t : {&app->angel_texture, &app->begin_texture}) {
        if (t->id != 0) plat::unload_texture(*t);
        *t = Texture2D{};
    }
}

void app_init(AppState *app) {
    if (!app) return;
    kovra_use_assets(velumo_assets);
    // The catalogue is read again on every return to the start; the font
    // atlas holds the characters of every locale, never changes during a run
    // and takes a long frame to build, so it is built once.
    locale_init();
    if (app->locale_font.texture.id == 0 || app->white_texture.id == 0) {
        release_locale_font(app);
        load_locale_font(app);
    }
    set_tab_labels();
    // Themes once per run: registering them reads every theme file.
    if (!g_window_config.themes_ready) {
        if (g_window_config.title[0] == '\0') {
            std::snprintf(g_window_config.title, sizeof g_window_config.title, "%s", locale_get("app_title"));
            g_window_config.title_fixed = 0;
        }
        kovra_theme_register_builtin("lib/kovra/themes");
        theme_apply(0, 0);
        g_window_config.themes_ready = 1;
    }
    // Below the design size the screens would have to cut their content off.
    plat::set_window_min_size(g_window_config.width, g_window_config.height);
    // The configured window size until the first frame reports the real one.
    g_frame_w = g_window_config.width > 0 ? g_window_config.width : 320;
    g_frame_h = g_window_config.height > 0 ? g_window_config.height : 560;
    metrics_update(g_frame_w, g_frame_h);
    kovra_set_screen(g_frame_w, g_frame_h, g_layout_metrics.ui_scale);
    // The session record, then the settings that configure it. The circle's
    // room below is the tab bar's 56 plus the PLAY button's 80; the second
    // layout, once the settings are known, keeps the 80 unscaled so that in
    // a large window the circle takes the height the button does not need
    // (both give 64..128 at 320 x 560).
    breath_reset(&app->session);
    circle_layout(app, kovra_scale(48), kovra_scale(56) + kovra_scale(80));
    app->programs.loaded = 0; // the settings read next are matched against the programs after
    settings_load(app);
    programs_load(app);
    preselect_desktop_language(app);
    shell_refresh_texts(app); // the loader has set the language
    if (app->settings_rewrite) {
        settings_save(app);
        app->settings_rewrite = 0;
    }
    circle_layout(app, kovra_scale(48), kovra_scale(56) + 80);
    // The data folder is found (and made) before any screen can write; when
    // it is not the one the user chose, they hear so now, not after saving.
    data_root_dir();
    if (data_root_notice(nullptr) != DATA_ROOT_AS_CHOSEN)
        show_toast(app, "data_folder_toast");
    else if (app->frames_drawn == 0 && data_stranded_sessions(nullptr) > 0)
        show_toast(app, "data_stranded_toast");
    // The audio device and the pictures wait for the first frame when there
    // has been none yet (see finish_startup); the audio device is tried again
    // on every return to the start.
    const bool before_first_frame = app->frames_drawn == 0;
    if (before_first_frame)
        app->startup_pending = STARTUP_AUDIO | STARTUP_PICTURES;
    else
        open_audio(app);
    // Interface state of a fresh start.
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
    app->save_refusal = nullptr;
    app->session_path[0] = '\0';
    // Cue volumes and the previews follow the settings just read.
    cue_update(app);
    speed_preview_reset(app);
    breath_reset(&app->start_speed_preview);
    app->start_preview_speed = 0;
    // Icons once per run; the tab bar takes its three.
    for (int i = 0; i < ICON_COUNT; i++)
        if (app->icons[i].id == 0) app->icons[i] = kovra_load_icon(ICON_FILES[i]);
    g_tabs[TAB_HISTORY] = TabItem{g_tabs[TAB_HISTORY].label, app->icons[ICON_STAT], 9, tab_history, app};
    g_tabs[TAB_MANUAL] = TabItem{g_tabs[TAB_MANUAL].label, app->icons[ICON_MANUAL], 3, tab_manual, app};
    g_tabs[TAB_SETTINGS] = TabItem{g_tabs[TAB_SETTINGS].label, app->icons[ICON_GEAR], 1, tab_settings, app};
    app->volume_panel_open = 0;
    kovra_set_dialog_icons(app->icons[ICON_GEAR], app->icons[ICON_X]);
    if (!before_first_frame) load_pictures(app);
    // The first screen: the language until one is chosen, then the tutorial
    // until it has been seen, then home. A data folder that is only away
    // took the settings with it: this is no first start.
    const bool away = data_root_away() != 0;
    if (!app->language_chosen && !away)
        app->session.screen = SCREEN_LANGUAGE;
    else if (!app->tutorial_seen && !away)
        app->session.screen = SCREEN_TUTORIAL;
    else
        app->session.screen = SCREEN_HOME;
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
        if (app_requested(app, REQUEST_RECORD_PROGRAM)) record_program(app);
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
    case SCREEN_TABLES:
        if (!tables_back(app)) app->session.screen = SCREEN_HOME;
        break;
    default: // home and the language picker have nowhere to go back to
        break;
    }
}

void app_escape_action(AppState *app) {
    if (!app) return;
    const int screen = app->session.screen;
    // Whatever lies on top closes first: an open list, a dialog, the volume panel.
    if (kovra_dropdown_close_all() > 0) return;
    if (screen == SCREEN_LANGUAGE && language_list_close(LANGUAGE_PICKER_LIST)) return;
    if (screen == SCREEN_SETTINGS && language_list_close(LANGUAGE_SETTINGS_LIST)) return;
    if (screen == SCREEN_SETTINGS && programs_page_cancel_edit(app)) return;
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
    case SCREEN_TABLES:  // ends a running table (saved), or steps back
        app_back_action(app);
        break;
    default: // home, language picker, tutorial, settings: the program ends
        app->quit_requested = 1;
        break;
    }
}

namespace {

// Why a drop cannot be taken now, as the locale key that says so; null when
// it can.
const char *drop_refusal(const AppState *app, bool can_leave) {
    const int screen = app->session.screen;
    if (screen == SCREEN_SESSION || screen == SCREEN_RESULTS) return "drop_during_session";
    if (app->dialog_open || (screen == SCREEN_HISTORY && history_is_editing(app))) return "drop_during_dialog";
    if (!can_leave) return "drop_not_here";
    if (transfer_busy()) return "drop_while_busy";
    return nullptr;
}

// The files dropped on the window this frame. One file starts an import;
// several start none (which one was meant?), and a drop that cannot be taken
// now says why: the file is left alone either way.
void take_dropped_files(AppState *app, bool can_leave) {
    std::vector<std::string> files;
    while (const char *dropped = plat::get_dropped_file()) files.emplace_back(dropped);
    if (files.empty()) return;
    const char *refusal = drop_refusal(app, can_leave);
    if (!refusal && files.size() > 1) refusal = "drop_one_file";
    if (!refusal) {
        plat::trace_log(plat::LOG_INFO, "VELU: file dropped for import: %s", files[0].c_str());
        settings_import_file(app, files[0].c_str());
        return;
    }
    for (const std::string &f : files)
        plat::trace_log(plat::LOG_INFO, "VELU: file dropped, left alone (%s): %s", refusal, f.c_str());
    show_toast(app, refusal);
}

} // namespace

void app_frame(AppState *app, Rectangle frame) {
    if (!app || frame.width <= 0 || frame.height <= 0) return;
    finish_startup(app);
    // The voice's clips are decoded beside the frames once the device is open.
    voice_poll(app);
    // In a practice with a voice, the guidance has the floor: what the
    // interface reads waits for the pause after its phrase. Told as the
    // practice starts and ends.
    static bool voice_practice = false;
    const bool now_voice_practice =
        (app->session.screen == SCREEN_SESSION || (app->session.screen == SCREEN_TABLES && tables_running())) &&
        guidance_has_voice(app->guidance);
    if (now_voice_practice != voice_practice) speech_set_guidance_active(now_voice_practice);
    voice_practice = now_voice_practice;
    // Between its phrases the interface is read, not dropped.
    speech_set_guidance_speaking(now_voice_practice && voice_busy(app));
    const int W = (int)frame.width, H = (int)frame.height;
    g_frame_w = W;
    g_frame_h = H;
    metrics_update(W, H);
    kovra_set_layout_size(W, H);
    kovra_set_screen(W, H, g_layout_metrics.ui_scale);
    circle_layout(app, kovra_scale(48), kovra_scale(56) + kovra_scale(80));
    // Once per step of the text, not per pixel of a resize: what a report of
    // blurry or tiny text needs to know.
    static int logged_text_size = 0;
    if (kovra_text_size() != logged_text_size) {
        logged_text_size = kovra_text_size();
        plat::trace_log(plat::LOG_INFO, "VELU: text %d px, layout scale %.2f, frame %dx%d", logged_text_size,
                        (double)g_layout_metrics.ui_scale, W, H);
    }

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
        !(app->session.screen == SCREEN_HISTORY && history_is_editing(app)) &&
        !(app->session.screen == SCREEN_SETTINGS && programs_page_editing(app)))
        back = true;
    if (back) app_back_action(app);
    if (plat::is_key_pressed(plat::KEY_ESCAPE)) app_escape_action(app);
    // A new screen, or another settings page, starts with no control focused.
    if (app->session.screen != g_focus_screen || app->settings_category != g_focus_page) {
        if (app->session.screen != g_focus_screen)
            plat::trace_log(plat::LOG_INFO, "VELU: screen %d shown", app->session.screen);
        g_focus_screen = app->session.screen;
        g_focus_page = app->settings_category;
        kovra_focus_reset();
    }
    // The history keeps Tab for turning between list and chart until the
    // ring has been shown elsewhere; from then on Tab walks its controls.
    // A running breath hold keeps Space and Enter for ending it.
    kovra_focus_keep_activate_keys(session_hold_takes_keys(app));
    kovra_focus_begin_frame(app->session.screen == SCREEN_HISTORY && !kovra_focus_shown());

    // A file dropped on the window starts an import on the Data tab, unless
    // a session, an edit or another dialog is in the way.
    const int screen = app->session.screen;
    const bool can_leave = !app->dialog_open && (screen == SCREEN_HOME || screen == SCREEN_SETTINGS ||
                                                 (screen == SCREEN_HISTORY && !history_is_editing(app)));
    take_dropped_files(app, can_leave);
    settings_transfer_frame(app, can_leave ? 1 : 0);
    // A reminder change settles here even after its tab was left.
    settings_reminder_frame(app);
    // Settings another computer wrote (a sync tool) are taken while running.
    settings_watch_frame(app);

    const int cx = W / 2, cy = H / 2;
    switch (app->session.screen) {
    // The rooms kept free below the circle are not scaled: they hold at 320 x
    // 560 (the tab bar and PLAY on home, the session's button row), and in a
    // larger window the circle takes the rest of the height.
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
    case SCREEN_TABLES: tables_screen(app); break;
    default: break;
    }
    carry_out_requests(app);
    draw_toast(app);
    kovra_focus_end_frame();
    speak_frame(app);

    app->session.tick++;
    app->frames_drawn++;
    plat::end_mode_2d();
    plat::end_scissor_mode();
    update_screensaver(app);
}
