// The one application record shared by every screen for the whole run, and
// the screen numbers. The session's BreathState comes first and its first
// field is the current screen, so a screen changes the screen by writing it.
#pragma once

#include "core/breath_types.h"
#include "core/history_types.h"
#include "core/program_types.h"
#include "plat.h"

enum Screen {
    SCREEN_HOME = 0,
    SCREEN_SESSION = 1,
    SCREEN_RESULTS = 2,
    SCREEN_SETTINGS = 3,
    SCREEN_LANGUAGE = 4,
    SCREEN_TUTORIAL = 5,
    SCREEN_HISTORY = 6,
    SCREEN_TABLES = 7, // the breath-hold tables (src/tables)
};

enum DialogKind {
    DIALOG_NONE = 0,
    DIALOG_LEAVE_SESSION = 1,
    DIALOG_DELETE_ALL = 2,
    DIALOG_HISTORY_DELETE = 3,
    DIALOG_START_SPEED = 4,
    DIALOG_IMPORT_CONFIRM = 5,
    DIALOG_IMPORT_PICK = 6,
};

// Icon slots, in the order they are loaded at start-up.
enum AppIcon {
    ICON_GEAR,
    ICON_X,
    ICON_MANUAL,
    ICON_RETURN,
    ICON_BACKWARD,
    ICON_FORWARD,
    ICON_PLAY,
    ICON_PAUSE,
    ICON_STAT,
    ICON_TRASH,
    ICON_PENCIL,
    ICON_SAVE,
    ICON_DISCORD,
    ICON_TELEGRAM,
    ICON_GLOBE,
    ICON_BTC,
    ICON_MONERO,
    ICON_SOUND0,
    ICON_SOUND1,
    ICON_SOUND2,
    ICON_SOUND3,
    ICON_COUNT
};

// The "Read controls aloud" setting.
enum ReadAloud { READ_ALOUD_FOLLOW = -1, READ_ALOUD_OFF = 0, READ_ALOUD_ON = 1 };

enum CueSound { CUE_BREATH_IN = 0, CUE_BREATH_OUT = 1, CUE_BELL = 2, CUE_COUNT = 3 };

// What a session sounds like. Stored as a word (settings_file.cpp), so a
// choice added later (a system voice) takes a new word and a new number here.
enum Guidance {
    GUIDANCE_TONES = 0,           // the breath tones and the bell
    GUIDANCE_VOICE_AND_TONES = 1, // a voice at each change of phase, and the tones
    GUIDANCE_VOICE = 2,           // the voice alone
    GUIDANCE_SILENT = 3,
    GUIDANCE_SYSTEM_VOICE = 4, // the desktop's own voice (speech-dispatcher) and the tones;
                               // the built-in voice where the desktop has none
    GUIDANCE_COUNT = 5,
};
inline bool guidance_has_tones(int g) {
    return g == GUIDANCE_TONES || g == GUIDANCE_VOICE_AND_TONES || g == GUIDANCE_SYSTEM_VOICE;
}
inline bool guidance_has_voice(int g) {
    return g == GUIDANCE_VOICE_AND_TONES || g == GUIDANCE_VOICE || g == GUIDANCE_SYSTEM_VOICE;
}

// What a screen asks of the shell. Screens never call the shell: they record
// a request with app_request and the shell carries it out once, after the
// screen has run its frame, then clears it. Bits, so two can wait together.
enum AppRequest {
    REQUEST_RESTART = 1 << 0,        // back to the start (app_init): the session is over
    REQUEST_REFRESH_TEXTS = 1 << 1,  // the language changed: the shell's own texts follow
    REQUEST_SAVE_SETTINGS = 1 << 2,  // a setting changed outside the settings screen: write the file
    REQUEST_RECORD_PROGRAM = 1 << 3, // a session was saved: the program it ran is kept beside it
};

// How the light or dark variant is chosen. The file keeps the choice under a
// key of its own, so dark_mode always holds the variant last shown.
enum Appearance { APPEARANCE_FOLLOW = 0, APPEARANCE_LIGHT = 1, APPEARANCE_DARK = 2 };

enum StartupStep { STARTUP_AUDIO = 1 << 0, STARTUP_PICTURES = 1 << 1 };

struct AppState {
    BreathState session;
    BreathState speed_preview;
    BreathState start_speed_preview;
    int start_preview_speed;
    Camera2D camera;
    int hand_cursor;
    Texture2D icons[ICON_COUNT];
    Texture2D angel_texture;
    Texture2D begin_texture;
    Texture2D white_texture;
    Font locale_font;
    Sound cue_sounds[CUE_COUNT];
    int audio_ready;
    int sound_volume;
    CueSnapshot cue_snapshot;
    int guidance;         // Guidance
    int hold_callouts;    // the voice tells the time every 30 seconds of the hold
    int cue_pulse;        // the circle's outline pulses with each cue
    int cue_pulse_frames; // frames left of the pulse now showing
    int callouts_made;    // 30-second marks of the running hold already passed

    // settings screen
    int settings_dirty;
    int settings_category; // -1: the category list
    int settings_tab;
    // How far the open page (or the category list) is scrolled, the page it
    // belongs to (category * 10 + tab; -10 the list) and how far it can go.
    int settings_scroll;
    int settings_scroll_page;
    int settings_scroll_max;

    int fullscreen;
    int on_screen_keyboard;

    char language[16];
    int language_chosen;
    int language_index;
    int settings_rewrite;
    int language_offered; // the picker opened on the desktop's language, not yet confirmed

    // tutorial
    int tutorial_scroll;
    int tutorial_page;

    int tutorial_seen;
    int theme;      // 0..5
    int dark_mode;  // the variant shown now
    int appearance; // Appearance: the user's choice
    // What the desktop asks for (its Settings portal), kept so a change of
    // choice back to "follow" shows its variant at once.
    int desktop_known; // the desktop has answered this run
    int desktop_dark;
    int reduce_motion;
    int desktop_screen_reader; // the desktop's screen reader is on
    // Reading controls aloud (src/speech): READ_ALOUD_FOLLOW does what the
    // desktop's screen reader setting says.
    int read_aloud;

    HistoryState history;

    int advanced_session_controls;
    int hold_display_mode;  // 0 circle, 1 stopwatch
    int tables_safety_seen; // the version of the tables' safety note acknowledged; 0 none
    // Named session settings (programs.ini beside settings.ini) and the
    // settings tab that manages them.
    ProgramList programs;
    ProgramsPage programs_page;
    // The daily reminder (src/remind): on or off, minute of the day, day bits Monday first.
    int reminder_enabled;
    int reminder_minute;
    int reminder_days;

    int paused;
    int session_saved;
    char session_path[512];
    const char *save_refusal; // locale key of why the results' save was refused; null when none
    int session_pause_seconds;
    int volume_panel_open;
    int dialog_open;
    int dialog_kind;
    // Escape where it means "quit" sets this; the main loop ends after the frame.
    int quit_requested;

    int requests; // AppRequest bits waiting for the shell

    // A short message shown for a few seconds over the bottom of whatever
    // screen is up, for something the program could not do when nothing else
    // on screen would say so (a refused drop, a missing library). A locale
    // key, so it follows a change of language; empty for none.
    char toast_key[48];
    int toast_frames;       // frames it is still shown
    int sound_notice_shown; // the missing sound library was told once this run
    // A sentence for reading aloud that no control's name carries (what a
    // press did), spoken once by the shell when reading aloud is on; empty
    // for none.
    char spoken_note[128];

    // Start-up work the first picture does not need (the audio device and the
    // cue sounds, the tutorial's pictures) waits until it is on screen.
    int frames_drawn;    // app_frame calls this run
    int startup_pending; // StartupStep bits: that work is still to do
};

inline void app_request(AppState *app, int request) { app->requests |= request; }
inline bool app_requested(const AppState *app, int request) { return (app->requests & request) != 0; }

// The current frame size in pixels, kept beside the record (320 x 560 at load).
extern int g_frame_w;
extern int g_frame_h;
