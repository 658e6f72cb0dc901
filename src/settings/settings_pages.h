// The settings pages for app preferences (sound, appearance, language) and for
// data and about, and the notice line the Data tab shows under its buttons.
#pragma once

#include "core/app_state.h"

// Empties the notice line.
void notice_clear();
// Line 1 = text (cut to 255 bytes), line 2 empty, shown in red.
void notice_error(const char *text);
// Two lines in the text colour.
void notice_info(const char *line1, const char *line2);

// What a notice is: nothing shown, a report in the text colour, a failure in
// the error colour.
enum NoticeKind { NOTICE_NONE = 0, NOTICE_INFO = 1, NOTICE_ERROR = 2 };

// What the notice holds now (tests and the Data tab).
struct Notice {
    char line1[512]; // a move's notice tells several things at once
    char line2[256];
    int kind;         // NoticeKind
    int line2_error;  // line2 is a failure too (in the error colour), not a detail
    char folder[512]; // a folder the notice offers to open; empty for none
};
// Offers to open a folder with the notice set last (null or empty: none).
void notice_set_folder(const char *dir);
const Notice &notice_current();

// The size text of the Data tab: "0 B", "1.0 KB", "1.0 MB" (32-byte buffer).
void settings_format_size(long long bytes, char *buf, int size);
// The storage path as shown: a home directory is abbreviated to "~".
void settings_display_path(const char *root, char *buf, int size);

// The Data tab's storage line for a data root: the home directory shown as
// "~", and a path too long for `room` pixels at text size `size` shortened
// from the front behind "..." so its last folders stay readable.
void settings_storage_text(const char *root, int room, int size, char *buf, int bufsize);

// Where the About tab's links stand: for each link with a target, in table
// order, its index and the top-left of its icon. y is the line of the version
// text. Returns how many links are shown (0..4).
struct SettingsLinkSlot {
    int link;
    int x, y;
};
int settings_link_layout(const char *const targets[4], int cx, int cw, int y, SettingsLinkSlot out[4]);

// The Sound tab's list of guidance choices (dropdown ids are shared by every screen).
enum { SETTINGS_GUIDANCE_DROPDOWN = 102 };

// Tab contents, drawn by the settings screen inside its clip from y.
void settings_sound_tab(AppState *app, int cx, int cw, int y);
void settings_appearance_tab(AppState *app, int cx, int cw, int y);
// Ends the clip itself so the open language list is not cut off.
void settings_language_tab(AppState *app, int cx, int cw, int y);
void settings_data_tab(AppState *app, int cx, int cw, int y);
// The session count (conflict copies not counted), total size and conflict
// copies the Data tab shows (as of its last frame).
void settings_data_figures_shown(int *count, long long *bytes, int *conflicts = nullptr);
// Where the Data tab last drew the two choices for a sync tool's copy of the
// settings (zero-sized when it drew none): for tests.
void settings_sync_copy_buttons_for_test(Rectangle *keep, Rectangle *use);
// Starts taking the Data tab's figures in the background when there are none
// for the current store yet; cheap to call every frame.
void settings_data_figures_warm();
void settings_about_tab(AppState *app, int cx, int cw, int y);
// The delete-all confirmation, drawn over everything while it is open.
void settings_delete_all_dialog(AppState *app);
// The import's confirmation and the fallback's list of archives to pick from.
void settings_import_confirm_dialog(AppState *app);
void settings_import_pick_dialog(AppState *app);

// Once per frame, from the shell: collects what the exports and imports
// finished and turns it into notices and dialogs. can_show says whether a
// dialog may open now (no other dialog, a screen that can be left); while it
// is 0 a confirmation waits.
void settings_transfer_frame(AppState *app, int can_show);
// A file dropped on the window: the shell has opened the Data tab; the file
// is read and its confirmation follows.
void settings_import_file(AppState *app, const char *path);
// The message of the import confirmation for the given counts (tests).
void settings_import_summary_text(int sessions, int fresh, int replace, char *buf, int size);
// Why a file could not be written, in the user's language: a DataFailure and
// its errno (DATA_FAIL_SYSTEM), e.g. "the disk is full".
void settings_failure_reason(int failure, int error, char *buf, int size);

// Test hook: the link targets the About tab uses instead of the build's
// (null restores them). The strings must outlive their use.
void settings_set_link_targets_for_test(const char *const targets[4]);
