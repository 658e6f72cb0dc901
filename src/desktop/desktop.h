// What the desktop tells the program: its colour scheme and whether it wants
// animations (the Settings portal, read once at start and followed live), its
// language, and that a second launch asks the running window to come forward.
// Everything here answers without waiting once the frame loop runs; the only
// calls that wait on the session bus, each for a few seconds at most, are made
// by desktop_start, before there is a window, and by desktop_follow_data after
// a move.
#pragma once

// The portal's color-scheme: 0 no preference, 1 prefers dark, 2 prefers light.
enum DesktopScheme { DESKTOP_SCHEME_DEFAULT = 0, DESKTOP_SCHEME_DARK = 1, DESKTOP_SCHEME_LIGHT = 2 };

struct DesktopLook {
    int scheme = DESKTOP_SCHEME_DEFAULT; // DesktopScheme
    bool animations = true;
    bool screen_reader = false; // the desktop's screen reader is on
};

enum DesktopStart {
    DESKTOP_FIRST = 0, // this process serves the data; go on
    DESKTOP_OTHER = 1, // another process serves it and was asked to come forward
};

// Claims the data directory for this process: locks keyed on the folder
// itself (a file in the private runtime folder named for its resolved path,
// and one inside it), then the bus name derived from app_id and the folder.
// A copy already holding either is asked to come forward. Then asks the
// Settings portal for the look without waiting for the answer. Connecting to
// the bus waits at most a few seconds; without an answer the program goes on
// without it.
DesktopStart desktop_start(const char *app_id, const char *data_root);
// True when desktop_start gave up on a session bus that did not answer: the
// run goes on without one (the log should say so).
bool desktop_bus_dropped();
// Before anything can reach the bus: a run without a session bus must not
// have libdbus start one for the display that outlives the program.
void desktop_prevent_bus_autolaunch();
// The data folder moved (this copy moved it): the claim follows it, so a
// later launch that finds the data there comes to this window.
void desktop_follow_data(const char *app_id, const char *data_root);
// True when the claimed folder is no longer at its path (another copy moved
// or removed it): what this copy would save there would be lost to the user.
bool desktop_data_moved_away();

struct DesktopEvents {
    bool look_changed = false; // *look holds new values
    bool raise = false;        // a later launch asked for the window
};
// Takes whatever has arrived since the last call; never waits.
DesktopEvents desktop_poll(DesktopLook *look);
void desktop_stop();

// The preferred language of the environment as the index of the first of
// `codes` it names (LANGUAGE's list, LC_ALL, LC_MESSAGES, LANG, then the
// fallback list, e.g. SDL's preferred locales), or -1. "de_DE.UTF-8", "de-AT"
// and "de" all name "de"; "C" and "POSIX" name nothing.
struct DesktopLocaleSources {
    const char *language; // LANGUAGE: colon-separated
    const char *lc_all;
    const char *lc_messages;
    const char *lang;
    const char *const *fallback; // nullptr-terminated, may be null
};
int desktop_language_index(const DesktopLocaleSources &env, const char *const *codes, int count);
// The same with the process environment and SDL's preferred locales.
int desktop_preferred_language(const char *const *codes, int count);
