// Getting the user's data out and back in: the desktop's save and open
// dialogs (the portal over D-Bus, then zenity or kdialog, then a built-in
// fallback), the spreadsheet export, and the archive import that runs on a
// worker thread while the frames go on. Nothing here draws or touches the
// window: the settings screen asks, polls once per frame and shows the result.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "data/data.h"

// ---- Places and names ----
// The user's documents folder: XDG_DOCUMENTS_DIR, else the one named in
// user-dirs.dirs, else the home folder. Only an existing directory counts.
std::string transfer_documents_dir();
// The downloads folder the same way (XDG_DOWNLOAD_DIR); empty when none.
std::string transfer_downloads_dir();
// "dir/name" when nothing is there, else "dir/stem (2).ext", " (3)" and on:
// the first name that is free. Empty when none up to 9999 is.
std::string transfer_free_path(const std::string &dir, const std::string &name);
// "velumo-export-YYYY-MM-DD.zip" / "velumo-sessions-YYYY-MM-DD.csv" for a day.
std::string transfer_export_name(bool csv, int year, int month, int day);
// The .zip files directly in the given folders, newest first, at most max.
std::vector<std::string> transfer_zip_files(const std::vector<std::string> &dirs, size_t max);

// ---- Spreadsheet export ----
// One field as RFC 4180 wants it: quoted (quotes doubled) when it holds a
// comma, a quote or a line break.
std::string transfer_csv_field(const std::string &field);
// Every session and table of the store (no conflict copies), one row per
// round (a table's: per hold practised), ordered by date and time:
// "date,time,round,hold_seconds,first_contraction_seconds,kind" with CRLF
// line ends, kind "breathing" or the table's kind ("co2", "o2", "max"). An
// empty store gives just the header.
std::string transfer_sessions_csv();

// ---- Outcomes the settings screen turns into notices ----
enum TransferOutcome {
    TRANSFER_NONE = 0,
    TRANSFER_EXPORTED, // path: the written file
    TRANSFER_EXPORT_FAILED,
    TRANSFER_NOTHING_TO_EXPORT,
    TRANSFER_EXPORT_CANCELLED,
    TRANSFER_CONFIRM,     // an archive was read: summary holds what it holds
    TRANSFER_NOT_ARCHIVE, // path: a file that is no export archive
    TRANSFER_PICK,        // no desktop dialog: choose from picks (may be empty)
    TRANSFER_IMPORTED,    // imported / failed counts
    TRANSFER_IMPORT_FAILED,
    TRANSFER_IMPORT_CANCELLED,
    TRANSFER_NOT_LOCAL,    // the dialog's choice is no file on this computer
    TRANSFER_MOVED,        // path: the data folder now; copied, same, conflicts
    TRANSFER_MOVE_REFUSED, // path: the folder chosen; failure holds a DataMoveRefusal, error its errno
    TRANSFER_MOVE_FAILED,  // failure and error as for an export
    TRANSFER_MOVE_CANCELLED,
    TRANSFER_BACKUP_FOLDER,    // path: the folder chosen for the backups
    TRANSFER_NO_FOLDER_DIALOG, // no dialog could ask for a folder
};
struct TransferResult {
    int outcome = TRANSFER_NONE;
    std::string path;
    DataArchiveSummary summary{};
    int imported = 0;
    int failed = 0;
    // Why it failed (EXPORT_FAILED, NOT_ARCHIVE, IMPORT_FAILED): a DataFailure
    // and, for DATA_FAIL_SYSTEM, the errno. For IMPORTED and IMPORT_FAILED,
    // unwritten of the failed were valid sessions the disk refused (error
    // holds why).
    int failure = DATA_FAIL_NONE;
    int error = 0;
    int unwritten = 0;
    // EXPORTED: every dialog failed, so the export went to the documents
    // folder without the user being asked (the notice says so).
    int unasked = 0;
    // MOVED: files written, found there already, kept under a conflict name;
    // whether the folder had settings of its own (the program takes them).
    int copied = 0;
    int same = 0;
    int conflicts = 0;
    int adopted_settings = 0;
    // MOVED: the chosen folder held other files, so the data went into a
    // folder of its own in it (path); entries of the old folder that were not
    // the program's and stayed there, and the first of them.
    int own_folder = 0;
    int left_behind = 0;
    std::string left_example;
};

enum TransferKind { TRANSFER_EXPORT_ZIP = 0, TRANSFER_EXPORT_CSV = 1 };

// 1 while a dialog is open, an archive is being read or imported, or a
// result waits to be confirmed: no second one may start.
int transfer_busy();
// Starts an export (a save dialog, or the fallback straight away). 0 when busy.
int transfer_start_export(int kind);
// Starts an import through the open dialog. 0 when busy.
int transfer_start_import();
// The same, the dialog opening in folder (the backups, for a restore).
int transfer_start_import_from(const char *folder);
// Asks for a folder and moves the data there (merging with data already
// in it). 0 when busy.
int transfer_start_move();
// Gives up a desktop dialog being waited for (one that may never answer).
void transfer_cancel_dialog();
// Stops a move under way: the copies go and the data stays where it was.
void transfer_cancel_move();
// Asks for a folder for the automatic backups (TRANSFER_BACKUP_FOLDER). 0 when busy.
int transfer_start_backup_folder();
// Reads an archive chosen some other way (a drop, the fallback list) and
// reports TRANSFER_CONFIRM or TRANSFER_NOT_ARCHIVE. 0 when busy.
int transfer_open_archive(const char *path);
// The answer to TRANSFER_CONFIRM: 1 starts the import, 0 drops it.
void transfer_confirm(int yes);
// The answer to TRANSFER_PICK: the chosen path, or null to cancel.
void transfer_pick(const char *path);
// Once per frame on the frame thread: polls the dialog and the worker. Fills
// out and returns 1 when something finished; with out null, a result that
// finished is dropped (the caller has said what there is to say).
int transfer_poll(TransferResult *out);
// While importing: entries done and in all (total 0 before it knows).
struct TransferProgress {
    int moving; // 1 while the data is being moved (done and total count files)
    int importing;
    int done;
    int total;
    int dialog_waiting; // 1 once a desktop dialog has been awaited for a while
};
TransferProgress transfer_progress();
// Stops at the end: a running dialog is closed, an import finishes the
// session it is writing and stops; returns when nothing runs any more.
void transfer_shutdown();

// Opens a folder in the file manager (without a shell; the path is data);
// false when nothing on this system could take it.
bool transfer_open_folder(const char *dir);
// Opening with the user's own programs: the desktop portal, then xdg-open.
// False when neither took the request (the user should be told). Only web
// addresses are opened; a folder must be an absolute path.
bool desktop_open_uri(const char *uri);
bool desktop_open_folder(const char *dir);
// A program started to open something, reaped once it ends.
void transfer_reap_later(pid_t pid);
// True once after such a program ended with a failure (it started, then
// found nothing to open with): the user is to be told.
bool transfer_take_open_failure();

// ---- Test hooks ----
// Off: no portal or outside dialog is tried, as on a desktop without them
// (headless tests must not open windows elsewhere). On by default.
void transfer_set_desktop_dialogs_for_test(int on);
// A folder dialog answers with folder at once (null: dialogs as usual; ""
// answers with a cancel).
void transfer_set_folder_choice_for_test(const char *folder);
// How long a portal request may go unanswered before the next dialog is
// tried (0 restores the usual wait).
void transfer_set_portal_wait_for_test(int ms);
// Replaces today's date in the proposed names (0 restores the clock).
void transfer_set_date_for_test(int year, int month, int day);
