// The settings file: a reader that tolerates hand edits (comments, sections,
// quotes, stray spaces), the loader that turns the file into the running
// values, and the writer with its fixed fifteen-line form. The reader is kept
// apart from the settings so its syntax can be tested on plain texts.
#include "settings/settings_file.h"

#include "app/shell.h"
#include "data/data.h"
#include "kovra.h"
#include "locale/locale.h"
#include "session/engine.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int LINE_BUFFER = 512;
constexpr int SETTINGS_TEXT_SIZE = 1200;

// Set by the loader when the settings file exists but could not be read; no
// write replaces it until a later load reads it.
bool g_keep_unreadable_file = false;

const char *const SETTINGS_FORMAT = "speed %d\nmax_rounds %d\nmax_breaths %d\npause_seconds %d\nsound_volume %d\n"
                                    "tutorial_seen %d\ntheme %d\ndark_mode %d\nfullscreen %d\non_screen_keyboard %d\n"
                                    "progressive_speed %d\nprogressive_start_speed %d\nadvanced_session_controls %d\n"
                                    "hold_display_mode %d\nlanguage %s\n";

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
int as_flag(int v) { return v != 0 ? 1 : 0; }

// Empty lines, comments and section headers carry no entry.
bool is_entry_line(const char *line) {
    char c = line[0];
    return c != '\0' && c != '\n' && c != '\r' && c != '#' && c != '[';
}

void copy_cut(char *dst, int cap, const char *src, int len) {
    if (len > cap) len = cap;
    if (len < 0) len = 0;
    std::memcpy(dst, src, (size_t)len);
    dst[len] = '\0';
}

// One entry line: the key runs to the first space (a key without a space keeps
// its line break, so it never matches), the value follows the spaces, ends at
// the line break, loses a trailing comment and one pair of double quotes.
void parse_entry(const char *line, IniEntry *entry) {
    const char *p = line;
    while (*p && *p != ' ') p++;
    copy_cut(entry->key, INI_KEY_MAX, line, (int)(p - line));
    while (*p == ' ') p++;
    const char *value = p;
    const char *end = value;
    while (*end && *end != '\r' && *end != '\n') end++;
    const char *hash = static_cast<const char *>(std::memchr(value, '#', (size_t)(end - value)));
    if (hash) {
        end = hash;
        while (end > value && end[-1] == ' ') end--;
    }
    if (end > value && *value == '"') {
        value++;
        if (end > value && end[-1] == '"') end--;
    }
    copy_cut(entry->value, INI_VALUE_MAX, value, (int)(end - value));
}

const IniEntry *ini_find(const IniFile *ini, const char *key) {
    if (!ini || !ini->entries || !key) return nullptr;
    for (int i = 0; i < ini->count; i++)
        if (std::strcmp(ini->entries[i].key, key) == 0) return &ini->entries[i];
    return nullptr;
}

} // namespace

// ---- Reader ----

namespace {

// The next line as the reader sees it: up to LINE_BUFFER - 1 bytes, ending
// after a line break; a longer line arrives as several pieces. Returns the
// bytes taken, 0 at the end.
size_t next_line(const char *text, size_t len, size_t at, char *line) {
    if (at >= len) return 0;
    size_t n = 0;
    while (at + n < len && n < LINE_BUFFER - 1) {
        line[n] = text[at + n];
        if (text[at + n++] == '\n') break;
    }
    line[n] = '\0';
    return n;
}

} // namespace

void ini_parse_text(IniFile *ini, const char *text, size_t len) {
    if (!ini || !ini->entries || !text) return;
    // Two passes: count the entry lines, then parse at most the capacity of them.
    char line[LINE_BUFFER];
    int count = 0;
    for (size_t at = 0, n; count < ini->capacity && (n = next_line(text, len, at, line)) > 0; at += n)
        if (is_entry_line(line)) count++;
    int filled = 0;
    for (size_t at = 0, n; filled < count && (n = next_line(text, len, at, line)) > 0; at += n) {
        if (!is_entry_line(line)) continue;
        parse_entry(line, &ini->entries[filled]);
        filled++;
    }
    ini->count = filled;
}

IniFile ini_load(const char *path) {
    IniFile ini{};
    ini.status = INI_MISSING;
    ini.entries = static_cast<IniEntry *>(std::calloc(INI_CAPACITY, sizeof(IniEntry)));
    if (!ini.entries) return ini;
    ini.capacity = INI_CAPACITY;
    if (!path) return ini;
    char *text = static_cast<char *>(std::malloc(INI_READ_CAP));
    if (!text) {
        ini.status = INI_UNREADABLE;
        return ini;
    }
    size_t len = 0;
    switch (plat::read_file_capped(path, text, INI_READ_CAP, &len)) {
    case plat::READ_OK: ini.status = INI_READ; break;
    case plat::READ_TOO_LARGE:
        // Damaged: what the beginning holds counts, the rest is ignored.
        plat::trace_log(plat::LOG_WARNING, "VELU: settings file larger than %d bytes, reading its beginning: %s",
                        INI_READ_CAP, path);
        ini.status = INI_READ;
        break;
    case plat::READ_MISSING: ini.status = INI_MISSING; break;
    case plat::READ_UNREADABLE:
    case plat::READ_NOT_REGULAR: ini.status = INI_UNREADABLE; break;
    }
    if (ini.status == INI_READ) ini_parse_text(&ini, text, len);
    std::free(text);
    return ini;
}

int ini_text_to_int(const char *text) {
    if (!text) return 0;
    const char *p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Saturates instead of overflowing; every stored value is small anyway.
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        if (v <= (long long)INT_MAX + 1) v = v * 10 + (*p - '0');
        p++;
    }
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return (int)v;
}

int ini_get_int(const IniFile *ini, const char *key, int def) {
    const IniEntry *e = ini_find(ini, key);
    return e ? ini_text_to_int(e->value) : def;
}

const char *ini_get_text(const IniFile *ini, const char *key) {
    const IniEntry *e = ini_find(ini, key);
    return e ? e->value : nullptr;
}

void ini_unload(IniFile *ini) {
    if (!ini) return;
    std::free(ini->entries);
    ini->entries = nullptr;
    ini->count = 0;
}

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
    if (app->language_chosen && app->language[0]) {
        std::memcpy(out.language, app->language, sizeof out.language);
        out.language[sizeof out.language - 1] = '\0';
    }
    return out;
}

void settings_save(AppState *app) {
    if (!app) return;
    Settings v = settings_current(app);
    char text[SETTINGS_TEXT_SIZE];
    std::snprintf(text, sizeof text, SETTINGS_FORMAT, v.speed, v.max_rounds, v.max_breaths, v.pause_seconds,
                  v.sound_volume, v.tutorial_seen, v.theme, v.dark_mode, v.fullscreen, v.on_screen_keyboard,
                  v.progressive_speed, v.progressive_start_speed, v.advanced_session_controls, v.hold_display_mode,
                  v.language);
    char path[512];
    settings_path(path, sizeof path);
    // Replaced through a temporary file, so a crash never leaves half a file;
    // a settings file that is a link (kept by a dotfile manager) stays one and
    // its target gets the values.
    if (path[0] && !g_keep_unreadable_file) {
        plat::SaveResult r = plat::save_file_atomic(path, text, std::strlen(text), plat::SAVE_FOLLOW_LINK, nullptr, 0);
        if (r != plat::SAVE_OK)
            plat::trace_log(plat::LOG_WARNING, "VELU: could not write the settings file %s (%s)", path,
                            plat::save_result_text(r));
    }
    app->settings_dirty = 0;
}

void settings_save_if_dirty(AppState *app) {
    if (app && app->settings_dirty) settings_save(app);
}

// Language codes are cut to the 15 characters the record holds.
static void set_language_text(AppState *app, const char *code) {
    size_t n = std::strlen(code);
    if (n > sizeof app->language - 1) n = sizeof app->language - 1;
    std::memcpy(app->language, code, n);
    app->language[n] = '\0';
}

void settings_load(AppState *app) {
    char path[512];
    settings_path(path, sizeof path);
    IniFile ini = ini_load(path[0] ? path : nullptr);
    // A file that is there but cannot be read holds the user's settings all
    // the same: never replace it with defaults, not even later in this run.
    g_keep_unreadable_file = ini.status == INI_UNREADABLE;
    if (g_keep_unreadable_file)
        plat::trace_log(plat::LOG_WARNING,
                        "VELU: cannot read the settings file %s; using defaults and leaving it as it is", path);

    int speed = ini_get_int(&ini, "speed", 6);
    int max_rounds = ini_get_int(&ini, "max_rounds", 4);
    int max_breaths = ini_get_int(&ini, "max_breaths", 30);
    int pause_seconds = ini_get_int(&ini, "pause_seconds", 2);
    int sound_volume = ini_get_int(&ini, "sound_volume", 100);

    app->tutorial_seen = as_flag(ini_get_int(&ini, "tutorial_seen", 0));
    app->theme = clamp_int(ini_get_int(&ini, "theme", 0), 0, KOVRA_THEME_COUNT - 1);
    app->dark_mode = as_flag(ini_get_int(&ini, "dark_mode", 0));
    app->fullscreen = as_flag(ini_get_int(&ini, "fullscreen", 0));
    app->on_screen_keyboard = as_flag(ini_get_int(&ini, "on_screen_keyboard", 0));
    app->sound_volume = clamp_int(sound_volume, 0, 100);
    app->session.progressive = as_flag(ini_get_int(&ini, "progressive_speed", 1));
    app->session.start_speed = clamp_int(ini_get_int(&ini, "progressive_start_speed", 3), 1, 12);
    app->advanced_session_controls = as_flag(ini_get_int(&ini, "advanced_session_controls", 0));
    app->hold_display_mode = clamp_int(ini_get_int(&ini, "hold_display_mode", 0), 0, 1);
    app->settings_rewrite = 0;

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
        app->settings_rewrite = app->tutorial_seen;
        locale_set_language("en");
    }
    int index = locale_current_index();
    app->language_index = index < 0 ? 0 : index;

    theme_apply(app->theme, app->dark_mode);
    breath_configure(&app->session, speed, max_rounds, max_breaths, pause_seconds);
    shell_refresh_texts(app);

    bool empty = ini.count == 0 && !g_keep_unreadable_file;
    ini_unload(&ini);
    if (empty) settings_save(app);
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
    shell_refresh_texts(app);
    if (save) settings_save(app);
}
