// The settings files: the loader that turns them into the running values,
// and the writers with their fixed forms. settings.ini holds what every
// computer sharing the data folder shares; computer.ini, beside the data
// folder pointer in the default data location, what belongs to this
// computer (an older build's settings.ini held both, and its values are
// taken over once). The tolerant reader of the line syntax is in
// ini_reader.cpp, apart from the settings, so its syntax can be tested and
// fuzzed on plain texts; the watch for other computers' changes is in
// settings_watch.cpp.
#include "settings/settings_file.h"

#include "data/data.h"
#include "kovra.h"
#include "locale/locale.h"
#include "remind/remind.h"
#include "session/engine.h"
#include "settings/programs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int SETTINGS_TEXT_SIZE = 1200;

// Set by the loader when the settings file exists but could not be read; no
// write replaces it until a later load reads it.
bool g_keep_unreadable_file = false;

// The settings every computer shares (the synced file). The window's full
// screen, the reminder and the backups belong to the computer and live in
// computer.ini (below); an older build that finds no line for them takes its
// defaults (a window, no reminder, backups on beside the data).
const char *const SETTINGS_FORMAT = "speed %d\nmax_rounds %d\nmax_breaths %d\npause_seconds %d\nsound_volume %d\n"
                                    "tutorial_seen %d\ntheme %d\ndark_mode %d\non_screen_keyboard %d\n"
                                    "progressive_speed %d\nprogressive_start_speed %d\nadvanced_session_controls %d\n"
                                    "hold_display_mode %d\nlanguage %s\nappearance %s\n"
                                    // The guidance's keys, passed over by versions before it.
                                    "guidance %s\nhold_callouts %d\ncue_pulse %d\n"
                                    // Read by the speech; older versions pass over it too.
                                    "read_aloud %s\n"
                                    // The tables' safety note, acknowledged; older versions pass over it.
                                    "tables_safety_seen %d\n";

// This computer's own settings: never synced, so two computers sharing one
// data folder keep their own window, reminder and backups. The backups'
// folder follows only when one was chosen.
const char *const COMPUTER_FORMAT = "fullscreen %d\nreminder %d\nreminder_time %s\nreminder_days %s\nbackups %d\n";

// The keys of the computer's file: read from settings.ini only until the
// computer's file has them (a file an older build wrote).
const char *const COMPUTER_KEYS[] = {"fullscreen",    "reminder", "reminder_time",
                                     "reminder_days", "backups",  "backups_folder"};

// follow: as the desktop's screen reader setting says.
const char *read_aloud_word(int v) { return v == READ_ALOUD_ON ? "on" : v == READ_ALOUD_OFF ? "off" : "follow"; }

int read_aloud_from_word(const char *word) {
    if (word && std::strcmp(word, "on") == 0) return READ_ALOUD_ON;
    if (word && std::strcmp(word, "off") == 0) return READ_ALOUD_OFF;
    return READ_ALOUD_FOLLOW;
}

// Until the user picks them: every day, in the evening.
constexpr int REMINDER_DEFAULT_MINUTE = 20 * 60;

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
int as_flag(int v) { return v != 0 ? 1 : 0; }

} // namespace

// ---- Settings ----

const char *settings_path(char *buf, int size) {
    if (!buf || size <= 0) return buf;
    int n = std::snprintf(buf, (size_t)size, "%s/settings.ini", data_root_dir());
    // A cut path would name some other file; better to have none.
    if (n < 0 || n >= size) buf[0] = '\0';
    return buf;
}

Settings settings_current(const AppState *app) {
    const BreathState *s = &app->session;
    Settings out{};
    out.speed = s->speed;
    out.max_rounds = s->max_rounds;
    out.max_breaths = counter3_parse(&s->max_breaths);
    // During the first round the session record carries the 3-second
    // countdown; the user's own pause waits aside.
    bool countdown = s->screen == SCREEN_SESSION && s->round == 0;
    out.pause_seconds = countdown ? app->session_pause_seconds : s->pause_seconds;
    out.sound_volume = app->sound_volume;
    out.tutorial_seen = as_flag(app->tutorial_seen);
    out.theme = app->theme;
    out.dark_mode = app->dark_mode;
    out.fullscreen = as_flag(app->fullscreen);
    out.on_screen_keyboard = as_flag(app->on_screen_keyboard);
    out.progressive_speed = s->progressive;
    out.progressive_start_speed = s->start_speed;
    out.advanced_session_controls = as_flag(app->advanced_session_controls);
    out.hold_display_mode = app->hold_display_mode;
    out.appearance = app->appearance;
    out.reminder_enabled = as_flag(app->reminder_enabled);
    out.reminder_minute = app->reminder_minute;
    out.reminder_days = app->reminder_days;
    out.guidance = app->guidance;
    out.hold_callouts = as_flag(app->hold_callouts);
    out.cue_pulse = as_flag(app->cue_pulse);
    out.read_aloud = app->read_aloud;
    // The version of the note acknowledged (older builds wrote 1): a build
    // with a new text shows it again; older builds take any number as seen.
    out.tables_safety_seen = std::clamp(app->tables_safety_seen, 0, 1000);
    // Kept by the data store, which writes the backups.
    out.backups = data_backup_enabled();
    std::snprintf(out.backups_folder, sizeof out.backups_folder, "%s", data_backup_chosen_dir().c_str());
    if (app->language_chosen && app->language[0]) {
        std::memcpy(out.language, app->language, sizeof out.language);
        out.language[sizeof out.language - 1] = '\0';
    }
    return out;
}

std::string settings_file_text(const AppState *app) {
    Settings v = settings_current(app);
    char text[SETTINGS_TEXT_SIZE];
    std::snprintf(text, sizeof text, SETTINGS_FORMAT, v.speed, v.max_rounds, v.max_breaths, v.pause_seconds,
                  v.sound_volume, v.tutorial_seen, v.theme, v.dark_mode, v.on_screen_keyboard, v.progressive_speed,
                  v.progressive_start_speed, v.advanced_session_controls, v.hold_display_mode, v.language,
                  appearance_word(v.appearance), guidance_word(v.guidance), v.hold_callouts, v.cue_pulse,
                  read_aloud_word(v.read_aloud), v.tables_safety_seen);
    return text;
}

std::string settings_computer_text(const AppState *app) {
    Settings v = settings_current(app);
    char text[SETTINGS_TEXT_SIZE];
    char reminder_time[8], reminder_days[8];
    if (!remind_time_text(v.reminder_minute, reminder_time, sizeof reminder_time))
        remind_time_text(REMINDER_DEFAULT_MINUTE, reminder_time, sizeof reminder_time);
    remind_days_text(v.reminder_days, reminder_days);
    std::snprintf(text, sizeof text, COMPUTER_FORMAT, v.fullscreen, v.reminder_enabled, reminder_time, reminder_days,
                  v.backups);
    if (v.backups_folder[0]) {
        const size_t used = std::strlen(text);
        std::snprintf(text + used, sizeof text - used, "backups_folder %s\n", v.backups_folder);
    }
    return text;
}

const char *settings_computer_path(char *buf, int size) {
    if (!buf || size <= 0) return buf;
    int n = std::snprintf(buf, (size_t)size, "%s/%s", data_default_root(), SETTINGS_COMPUTER_FILE);
    if (n < 0 || n >= size) buf[0] = '\0';
    return buf;
}

namespace {

// Replaced through a temporary file, so a crash never leaves half a file; a
// file that is a link (kept by a dotfile manager) stays one and its target
// gets the values. A file that already holds the text is not touched: a sync
// tool then has nothing to carry, nor to find changed on two computers.
void write_if_changed(const char *path, const std::string &text) {
    if (!path[0]) return;
    char old[SETTINGS_TEXT_SIZE + 2];
    size_t len = 0;
    if (plat::read_file_capped(path, old, sizeof old, &len) == plat::READ_OK && len == text.size() &&
        std::memcmp(old, text.data(), len) == 0)
        return;
    plat::SaveResult r = plat::save_file_atomic(path, text.data(), text.size(), plat::SAVE_FOLLOW_LINK, nullptr, 0);
    if (r != plat::SAVE_OK)
        plat::trace_log(plat::LOG_WARNING, "VELU: could not write the settings file %s (%s)", path,
                        plat::save_result_text(r));
}

} // namespace

void settings_save(AppState *app) {
    if (!app) return;
    char path[512];
    settings_path(path, sizeof path);
    if (!g_keep_unreadable_file) {
        write_if_changed(path, settings_file_text(app));
    }
    char computer[512];
    settings_computer_path(computer, sizeof computer);
    // The computer's file first made holds what settings.ini held until now.
    if (!g_keep_unreadable_file || plat::file_exists(computer)) write_if_changed(computer, settings_computer_text(app));
    app->settings_dirty = 0;
    // The chosen program follows what the settings now hold.
    programs_follow_settings(app);
}

// Language codes are cut to the 15 characters the record holds.
static void set_language_text(AppState *app, const char *code) {
    size_t n = std::strlen(code);
    if (n > sizeof app->language - 1) n = sizeof app->language - 1;
    std::memcpy(app->language, code, n);
    app->language[n] = '\0';
}

namespace {

// The computer's own values: from its file once that exists, else from
// settings.ini as an older build left it (taken over at the next write).
struct ComputerValues {
    const IniFile *own;
    const IniFile *shared;
    const char *text(const char *key) const {
        return own->status == INI_READ && own->count > 0 ? ini_get_text(own, key) : ini_get_text(shared, key);
    }
    int number(const char *key, int def) const {
        const char *t = text(key);
        return t ? ini_text_to_int(t) : def;
    }
};

} // namespace

// Applies the settings of the file at path; with whole, also this computer's
// own (its file beside the pointer) and the file's creation when it gave none.
static void load_settings_from(AppState *app, const char *path, bool whole) {
    IniFile ini = ini_load(path[0] ? path : nullptr);
    // A file that is there but cannot be read holds the user's settings all
    // the same: never replace it with defaults, not even later in this run.
    if (whole) g_keep_unreadable_file = ini.status == INI_UNREADABLE;
    if (ini.status == INI_UNREADABLE)
        plat::trace_log(plat::LOG_WARNING,
                        "VELU: cannot read the settings file %s; using defaults and leaving it as it is", path);
    char computer_path[512];
    settings_computer_path(computer_path, sizeof computer_path);
    IniFile own = ini_load(whole && computer_path[0] ? computer_path : nullptr);
    const ComputerValues computer{&own, &ini};

    int speed = ini_get_int(&ini, "speed", 6);
    int max_rounds = ini_get_int(&ini, "max_rounds", 4);
    int max_breaths = ini_get_int(&ini, "max_breaths", 30);
    int pause_seconds = ini_get_int(&ini, "pause_seconds", 2);
    int sound_volume = ini_get_int(&ini, "sound_volume", 100);

    app->tutorial_seen = as_flag(ini_get_int(&ini, "tutorial_seen", 0));
    app->theme = clamp_int(ini_get_int(&ini, "theme", 0), 0, KOVRA_THEME_COUNT - 1);
    app->dark_mode = as_flag(ini_get_int(&ini, "dark_mode", 0));
    // A file from before the appearance key holds a choice the user made:
    // dark_mode keeps its meaning there. Only a new user follows the desktop,
    // and starts on the variant it showed last until the desktop answers.
    int appearance = appearance_from_word(ini_get_text(&ini, "appearance"));
    if (appearance < 0)
        appearance = ini.count > 0 ? (app->dark_mode ? APPEARANCE_DARK : APPEARANCE_LIGHT) : APPEARANCE_FOLLOW;
    app->appearance = appearance;
    if (appearance == APPEARANCE_FOLLOW && !app->desktop_known)
        app->desktop_dark = app->dark_mode;
    else
        app->dark_mode = appearance_dark(appearance, app->desktop_dark);
    if (whole) app->fullscreen = as_flag(computer.number("fullscreen", 0));
    app->on_screen_keyboard = as_flag(ini_get_int(&ini, "on_screen_keyboard", 0));
    app->sound_volume = clamp_int(sound_volume, 0, 100);
    app->session.progressive = as_flag(ini_get_int(&ini, "progressive_speed", 1));
    app->session.start_speed = clamp_int(ini_get_int(&ini, "progressive_start_speed", 3), 1, 12);
    app->advanced_session_controls = as_flag(ini_get_int(&ini, "advanced_session_controls", 0));
    app->hold_display_mode = clamp_int(ini_get_int(&ini, "hold_display_mode", 0), 0, 1);
    app->read_aloud = read_aloud_from_word(ini_get_text(&ini, "read_aloud"));
    // A time or day list that does not read exactly keeps the default: the
    // values go into a timer, so nothing half-read is passed on.
    if (whole) {
        app->reminder_minute = REMINDER_DEFAULT_MINUTE;
        app->reminder_days = REMIND_ALL_DAYS;
        remind_parse_time(computer.text("reminder_time"), &app->reminder_minute);
        int days = 0;
        if (remind_parse_days(computer.text("reminder_days"), &days) && days != 0) app->reminder_days = days;
        app->reminder_enabled = as_flag(computer.number("reminder", 0));
    }
    // Someone updating from a version without the voice keeps the tones they
    // know; only a new user starts with the voice.
    // A word this version does not know comes from a later one (a voice of
    // the desktop's, say): the built-in voice is the nearest it has.
    const char *guidance_text = ini_get_text(&ini, "guidance");
    int guidance = guidance_from_word(guidance_text);
    if (guidance < 0 && guidance_text && guidance_text[0]) guidance = GUIDANCE_VOICE_AND_TONES;
    if (guidance < 0) guidance = ini.count > 0 ? GUIDANCE_TONES : GUIDANCE_VOICE_AND_TONES;
    app->guidance = guidance;
    app->hold_callouts = as_flag(ini_get_int(&ini, "hold_callouts", 1));
    app->cue_pulse = as_flag(ini_get_int(&ini, "cue_pulse", 0));
    app->tables_safety_seen = std::clamp(ini_get_int(&ini, "tables_safety_seen", 0), 0, 1000);
    app->settings_rewrite = 0;
    if (whole) {
        data_backup_set_enabled(computer.number("backups", 1));
        // Only a folder that could be one: the value comes from a file anybody may edit.
        const char *backups_folder = computer.text("backups_folder");
        data_backup_set_dir(backups_folder && data_folder_path_ok(backups_folder) ? backups_folder : nullptr);
        // An older build's file holds this computer's values: they move to
        // the computer's file and out of the shared one at once.
        if (own.status == INI_MISSING)
            for (const char *key : COMPUTER_KEYS)
                if (ini_get_text(&ini, key)) app->settings_rewrite = 1;
    }

    const char *language = ini_get_text(&ini, "language");
    if (language && language[0]) {
        set_language_text(app, language);
        app->language_chosen = 1;
        if (!locale_set_language(app->language)) {
            set_language_text(app, "en");
            locale_set_language("en");
        }
    } else {
        // A user who has seen the tutorial but lost the language line keeps
        // English without being asked again; the file gets the line back.
        set_language_text(app, "en");
        app->language_chosen = app->tutorial_seen;
        if (app->tutorial_seen) app->settings_rewrite = 1;
        locale_set_language("en");
    }
    int index = locale_current_index();
    app->language_index = index < 0 ? 0 : index;

    theme_apply(app->theme, app->dark_mode);
    breath_configure(&app->session, speed, max_rounds, max_breaths, pause_seconds);
    app_request(app, REQUEST_REFRESH_TEXTS);

    bool empty = whole && ini.count == 0 && !g_keep_unreadable_file;
    ini_unload(&ini);
    ini_unload(&own);
    if (empty) settings_save(app);
}

void settings_load(AppState *app) {
    char path[512];
    settings_path(path, sizeof path);
    load_settings_from(app, path, true);
}

void settings_take_shared(AppState *app, const char *path) {
    if (!app || !path) return;
    load_settings_from(app, path, false);
}

const char *appearance_word(int appearance) {
    switch (appearance) {
    case APPEARANCE_LIGHT: return "light";
    case APPEARANCE_DARK: return "dark";
    default: return "follow";
    }
}

int appearance_from_word(const char *word) {
    if (!word) return -1;
    for (int a : {APPEARANCE_FOLLOW, APPEARANCE_LIGHT, APPEARANCE_DARK})
        if (std::strcmp(word, appearance_word(a)) == 0) return a;
    return -1;
}

const char *guidance_word(int guidance) {
    switch (guidance) {
    case GUIDANCE_VOICE_AND_TONES: return "voice_and_tones";
    case GUIDANCE_VOICE: return "voice";
    case GUIDANCE_SILENT: return "silent";
    case GUIDANCE_SYSTEM_VOICE: return "system_voice";
    default: return "tones";
    }
}

int guidance_from_word(const char *word) {
    if (!word) return -1;
    for (int g = 0; g < GUIDANCE_COUNT; g++)
        if (std::strcmp(word, guidance_word(g)) == 0) return g;
    return -1;
}

bool read_aloud_on(const AppState *app) {
    if (!app) return false;
    if (app->read_aloud == READ_ALOUD_FOLLOW) return app->desktop_screen_reader != 0;
    return app->read_aloud == READ_ALOUD_ON;
}

int appearance_dark(int appearance, int desktop_dark) {
    if (appearance == APPEARANCE_LIGHT) return 0;
    if (appearance == APPEARANCE_DARK) return 1;
    return as_flag(desktop_dark);
}

void appearance_apply(AppState *app, int appearance) {
    if (!app) return;
    if (appearance < APPEARANCE_FOLLOW || appearance > APPEARANCE_DARK) appearance = APPEARANCE_FOLLOW;
    app->appearance = appearance;
    app->dark_mode = appearance_dark(appearance, app->desktop_dark);
    theme_apply(app->theme, app->dark_mode);
}

void language_apply_choice(AppState *app, int index, int save) {
    if (!app) return;
    if (index < 0 || index >= locale_language_count()) index = 0;
    const char *code = locale_language_code(index);
    if (!code || !code[0]) code = "en";
    if (!locale_set_language(code)) {
        locale_set_language("en");
        code = "en";
    }
    set_language_text(app, code);
    app->language_chosen = 1;
    int current = locale_current_index();
    app->language_index = current < 0 ? 0 : current;
    app_request(app, REQUEST_REFRESH_TEXTS);
    if (save) settings_save(app);
}
