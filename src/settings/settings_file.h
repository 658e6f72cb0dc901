// The user's settings on disk: a tolerant reader for the key/value line
// syntax, the loader that applies every value at start-up, the writer with
// its fixed format, and the watch that takes a change another computer made
// through a sync tool. Screens change values in AppState, set
// settings_dirty and call settings_save when a change must reach the disk.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "data/data.h"

constexpr int INI_KEY_MAX = 63;
constexpr int INI_VALUE_MAX = 255;
constexpr int INI_CAPACITY = 256;

struct IniEntry {
    char key[INI_KEY_MAX + 1];
    char value[INI_VALUE_MAX + 1];
};

// How the file was found: only a missing file may be created with defaults.
enum IniStatus {
    INI_READ = 0,       // read (perhaps empty)
    INI_MISSING = 1,    // nothing at the path
    INI_UNREADABLE = 2, // exists but cannot be read, or is no regular file
};

// Owned by the caller until ini_unload.
struct IniFile {
    IniEntry *entries;
    int count;
    int capacity;
    int status; // IniStatus
};

// The settings file has a small natural size; past this a file is damaged
// (or a device such as /dev/zero) and only its beginning is read.
constexpr int INI_READ_CAP = 64 * 1024;

// A missing or unreadable file gives count 0 (not an error); status tells.
IniFile ini_load(const char *path);
// Parses a file's text (len bytes, NULs allowed) into ini, replacing its
// entries; the reader's line rules apply as if the text came from a file.
void ini_parse_text(IniFile *ini, const char *text, size_t len);
// First entry whose key equals `key` exactly, read as an integer; else def.
int ini_get_int(const IniFile *ini, const char *key, int def);
// Value text of the first matching entry (valid until ini_unload), else null.
const char *ini_get_text(const IniFile *ini, const char *key);
void ini_unload(IniFile *ini);
// The integer reading of a value: optional sign, then digits up to the first
// non-digit; nothing else is skipped, so "" and words read 0.
int ini_text_to_int(const char *text);

// The persisted values (documentation and tests). While the program runs they
// live in AppState and in its session record; these are the file's keys.
struct Settings {
    int speed;
    int max_rounds;
    int max_breaths;
    int pause_seconds;
    int sound_volume;
    int tutorial_seen;
    int theme;
    int dark_mode;
    int fullscreen;
    int on_screen_keyboard;
    int progressive_speed;
    int progressive_start_speed;
    int advanced_session_controls;
    int hold_display_mode;
    char language[16];
    int appearance; // Appearance; written as a word after the language
    // Written after the fifteen lines above, under keys older versions skip.
    int reminder_enabled;
    int reminder_minute;
    int reminder_days;
    // Then the guidance's three, again under keys older versions skip.
    int guidance; // Guidance; written as a word
    int hold_callouts;
    int cue_pulse;
    int read_aloud;         // ReadAloud; written as a word
    int tables_safety_seen; // the version of the tables' safety note acknowledged; 0 none
    // Then the automatic backups: on or off, and a folder the user chose
    // (written only when there is one).
    int backups;
    char backups_folder[INI_VALUE_MAX + 1];
};

// Whether controls are read aloud now: the user's choice, else the desktop's
// screen reader setting.
bool read_aloud_on(const AppState *app);

// The values as they would be written now (the user's pause during a countdown).
Settings settings_current(const AppState *app);
// The file's full path into buf (512 bytes is enough); returns buf.
const char *settings_path(char *buf, int size);

// The settings that belong to the computer, not to the data (the window's
// full screen, the daily reminder, the automatic backups and their folder),
// live in this file beside the data folder pointer in the default data
// location, never in a synced data folder. The data folder itself is that
// pointer.
constexpr const char *SETTINGS_COMPUTER_FILE = DATA_COMPUTER_FILE;
// The computer's file's full path into buf; empty when it does not fit.
const char *settings_computer_path(char *buf, int size);
// The texts the two files get now.
std::string settings_file_text(const AppState *app);
std::string settings_computer_text(const AppState *app);
// Applies the shared settings of the file at path (settings.ini written by
// another computer, or a sync tool's copy of it): every value but the
// computer's own, which stay as they are. Nothing is written.
void settings_take_shared(AppState *app, const char *path);

// ---- Changes made on disk by others (a sync tool) ----
// Once per frame: when settings.ini or programs.ini changed on disk and the
// change is not the program's own, its values are taken once the file has
// settled and reads whole (a file still being written, or cut short, is
// never taken). Waits while a practice runs or a change is unsaved. Watches
// with inotify where the kernel has it, else by the files' stamps.
void settings_watch_frame(AppState *app);
// A sync tool's copies of the two files (settings.sync-conflict-....ini and
// the like) in the data folder, looked for again on every change there.
// Paths, settings' first.
const std::vector<std::string> &settings_sync_copies();
// Whether name is such a copy of stem ("settings" or "programs").
bool settings_is_sync_copy(const char *name, const char *stem);
// The user's choice about the copy at path: keep this computer's version (the
// copy goes) or take the copy's values (written as the file, then the copy
// goes). 1 on success.
int settings_settle_sync_copy(AppState *app, const char *path, bool use_copy);
// Forgets the watcher's state (tests; a new data folder).
void settings_watch_reset();

// Reads "settings.ini" in the data directory and applies every value (theme,
// language, breathing settings); writes the defaults when the file gave none.
// A file that exists but cannot be read is left alone: the run goes on with
// the defaults in memory and never writes over it.
void settings_load(AppState *app);
// Writes the file in its fixed format (atomically, through a symbolic link to
// the file it names) and clears settings_dirty. Failures are silent: the
// in-memory values stay the truth.
void settings_save(AppState *app);
// The file's word for an Appearance, and back (-1 for a word it does not know).
// The guidance's word in the file and back; -1 for a word that names none.
const char *guidance_word(int guidance);
int guidance_from_word(const char *word);
const char *appearance_word(int appearance);
int appearance_from_word(const char *word);
// The variant an appearance shows, given what the desktop prefers.
int appearance_dark(int appearance, int desktop_dark);
// Records the user's choice and shows its variant (no write: the caller saves).
void appearance_apply(AppState *app, int appearance);

// Makes a language of the list the current one and records it as a setting.
void language_apply_choice(AppState *app, int index, int save);
