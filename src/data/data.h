// The session data store: where the per-user data directory lies, how one
// saved session becomes one small text file under a year/month/day tree, and
// the walks, counts, deletion and ZIP export/import built on that tree.
// Everything here is a plain function on paths; the only lasting state is the
// cached root path and a change counter other screens poll to skip rescans.
#pragma once

#include <atomic>
#include <cstddef>
#include <ctime>
#include <string>

// Visitors return nonzero to go on and 0 to stop the whole walk.
using SessionVisitor = int (*)(const char *path, void *user);
using DatedSessionVisitor = int (*)(const char *path, int year, int month, int day, void *user);

// ---- Directory and root ----
// The data root, computed and created on first call, cached for the run.
const char *data_root_dir();
// The same path, computed but not created and nothing cleaned up: for asking
// which data a program would use (one window per data folder) before it
// starts.
const char *data_root_path();
// Creates a directory and its missing parents; 1 if it exists at the end.
int ensure_dir(const char *path);

// Why reading or writing a file the user chose went wrong, so the user can
// be told: the ZIP library could not be loaded, the name is taken (when not
// replacing), the target is no regular file, or the system said no (error
// holds its errno).
enum DataFailure {
    DATA_FAIL_NONE = 0,
    DATA_FAIL_NO_ZIP_LIBRARY,
    DATA_FAIL_EXISTS,
    DATA_FAIL_NOT_REGULAR,
    DATA_FAIL_SYSTEM,
    DATA_FAIL_OTHER,
};
struct DataFailureInfo {
    int failure = DATA_FAIL_NONE;
    int error = 0;
};
// ---- A data folder of the user's choice ----
// The root the environment alone gives (the folder above without a choice).
// A folder chosen with "Move data to..." is named by a one-line file of this
// name in it, which older versions never read; VELUMO_DATA_DIR (an absolute
// path) overrides both for one run.
constexpr const char *DATA_POINTER_NAME = "data-folder";
// The settings that belong to this computer (never synced, never moved with
// the data) live in this file beside the pointer in the default root.
constexpr const char *DATA_COMPUTER_FILE = "computer.ini";
const char *data_default_root();
// 1 while VELUMO_DATA_DIR names the root: no move may point the program away.
int data_root_overridden();
// Why the root is not the folder the user chose, to be told at start and on
// the Data tab; path names the folder (or the pointer) concerned.
enum DataRootNotice {
    DATA_ROOT_AS_CHOSEN = 0,
    DATA_ROOT_POINTER_MISSING,    // the chosen folder is not there: the default is used meanwhile
    DATA_ROOT_POINTER_UNREADABLE, // the pointer cannot be read or names no folder
    DATA_ROOT_OVERRIDE_REFUSED,   // VELUMO_DATA_DIR was relative or otherwise unusable
    // The default folder is a link to a folder that is not there (an
    // unplugged disk): nothing is written until it is back; path names where
    // the link leads.
    DATA_ROOT_LINK_MISSING,
};
int data_root_notice(const char **path);
// 1 when the data folder is only away (a pointer or a link to a folder not
// there): the user has used the program before, whatever the default folder
// holds.
int data_root_away();
// Looks for the chosen folder again (a disk plugged back in): the store turns
// to it when it is there. 1 when the folder in use changed.
int data_root_look_again();
// Whether path may name a data folder: absolute, not "/", no "." or ".."
// part, no control characters, room below it for the tree.
int data_folder_path_ok(const char *path);

// Moving the program's files (its year/month/day tree, settings and programs
// with their copies; nothing else) into another folder. Nothing in the old folder changes until every file has
// arrived and read back equal; the pointer is then written and only then are
// the old files removed, so an interruption at any moment leaves every file
// whole in one folder or both, and the program pointed at a complete one.
// A folder that already holds data is merged: a file present in both with
// other bytes is kept twice, the incoming one under NAME.moved-YYYY-MM-DD[-N]
// for every kind (sessions, tables, marks, copies), which the readers take for
// a conflict copy of NAME; a session's marks follow it under the same mark.
enum DataMoveRefusal {
    DATA_MOVE_OK = 0,
    DATA_MOVE_SAME,         // the data is already there
    DATA_MOVE_INSIDE,       // the folder lies inside the data folder
    DATA_MOVE_BAD_PATH,     // not an absolute path of a folder
    DATA_MOVE_NOT_WRITABLE, // nothing can be written there (error holds why)
    DATA_MOVE_OVERRIDDEN,   // VELUMO_DATA_DIR chose the folder for this run
    DATA_MOVE_IN_TREE,      // the folder lies in another data tree (data_move_tree_root names it)
    DATA_MOVE_SYSTEM,       // a folder of the system itself
    DATA_MOVE_PENDING,      // an interrupted move could not be settled yet
};
int data_move_check(const char *from, const char *to, int *error);
// The root of the data tree the folder to lies in (a year, month or day
// folder, or any folder below a tree), the data folder from aside; "" for none.
std::string data_move_tree_root(const char *from, const char *to);
// Where a move to the chosen folder puts the data: the folder itself when it
// is empty or holds only the program's files, else a folder of the program's
// own in it (the home folder and the folders right under "/" always).
constexpr const char *DATA_OWN_FOLDER_NAME = "Velu";
std::string data_move_destination(const char *to);
// A move records what it does in this file in the default folder while it
// runs; the first data_root_dir of a run finishes the move it names or takes
// its copies back (data_move_recover), before anything reads either folder.
constexpr const char *DATA_MOVE_JOURNAL_NAME = "move-journal";
// 1 when an interrupted move was settled, 0 when there was none or it must
// wait (a folder not there).
int data_move_recover();
// Sessions saved in the default folder while the chosen one was away: how
// many of the program's files wait there (where names the folder).
int data_stranded_sessions(std::string *where);
// Followed from another thread: total and done count files; stop ends the
// copy before the next file and removes the copies made.
struct DataMoveProgress {
    std::atomic<int> total{0};
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    // At the end: files written, found already there with the same bytes,
    // kept under a conflict name; whether the folder had settings of its own.
    int copied = 0;
    int same = 0;
    int conflicts = 0;
    int adopted_settings = 0;
    DataFailureInfo why;
    // Old files removed after the switch, one by one.
    std::atomic<int> removed{0};
    // Entries of the old folder that are not the program's: left where they
    // are (a folder counts once), and the first of them.
    int left_behind = 0;
    char left_example[256] = "";
};
// Brings them into the folder in use, as a move would (a file already there
// with other bytes is kept twice); 1 on success.
int data_gather_stranded(DataMoveProgress *progress);
struct DataMoveJob;
// A move from one folder to another, made on the frame thread.
DataMoveJob *data_move_begin(const char *from, const char *to);
// The copy and its check: may run on a worker while the frame thread goes on
// (and saves into the old folder). 1 when every file arrived; 0 when stopped
// or failed (progress->why), the copies made removed again.
int data_move_copy(DataMoveJob *job, DataMoveProgress *progress);
// On the frame thread after a successful copy: what changed in the old
// folder meanwhile follows, the pointer is written, the store turns to the
// new folder and the old files go. 1 on success.
int data_move_finish(DataMoveJob *job, DataMoveProgress *progress);
// Frees the job; one ended before its finish takes back its copies.
void data_move_end(DataMoveJob *job);
// All of it in one call (tests, tools).
int data_move(const char *from, const char *to, DataMoveProgress *progress);

// ---- Session files ----
// Why a change to a session file was refused, for the user to be told; each
// change below sets it through its optional why (DATA_DONE on success).
enum DataRefusal {
    DATA_DONE = 0,
    DATA_REFUSED_INVALID,         // nothing sensible to write (no hold times, an empty path)
    DATA_REFUSED_VALUES_TOO_LONG, // the file holds values a rewrite would cut (written elsewhere)
    DATA_REFUSED_NAME_TAKEN,      // another session already has the new name
    DATA_REFUSED_MISSING,         // the session file is no longer there
    DATA_REFUSED_PATH_TOO_LONG,   // the data folder lies too deep for the file's path
    DATA_REFUSED_DAY_FULL,        // every second from now to a day ahead already has a session
    DATA_REFUSED_WRITE,           // the file system said no (full, read-only, not ours)
};
// The locale key of the sentence telling the user why; "" for DATA_DONE.
const char *data_refusal_key(int refusal);
// Writes the positive hold times (count 1..12) to a new file named by the
// local time under the local date's directory. The new path goes to out_path
// when both out_path and out_size are nonzero. 1 if a file was written.
int data_save_session(const int *holds, int count, char *out_path, size_t out_size, DataRefusal *why = nullptr);
// Rewrites a session file with new values; with no positive value left it
// deletes the file instead. 1 on success.
int data_replace_session(const char *path, const int *holds, int count, DataRefusal *why = nullptr);
// 1 if the file now carries the new name (or both names are equal); never
// overwrites an existing file.
int data_rename_session(const char *old_path, const char *new_path, DataRefusal *why = nullptr);
// 1 if the file was deleted or was already absent.
int data_delete_session(const char *path, DataRefusal *why = nullptr);

// ---- Reading the tree's files line by line ----
// Every reader of a file in the tree (the history, the import and restore,
// the CSV, the marks and the table files) walks its lines with this one
// reader, so no two of them split a file differently. A line is its bytes
// without the '\n' that ends it (a '\r' before it stays, for the reader to
// judge); a NUL byte ends the text as it ends every reader's buffer.
struct DataLine {
    const char *text;
    size_t length;
    size_t offset; // where the line starts in the text
};
// The line at *pos of text[0..len), *pos moved past it; 0 at the end.
int data_next_line(const char *text, size_t len, size_t *pos, DataLine *line);
// Whether c is a blank inside a line: space, tab, '\r', '\v' or '\f'.
int data_is_blank(char c);

// The hold times a session file's text holds, as every reader of the tree
// reads them, line by line: integers (an optional sign, then digits) with
// blanks and line ends between them; reading stops at the first thing that
// is no integer, so "60 75 80" on one line and "1200" then "90" on two are
// three and two holds, "60, 75" is one. Values of 0 or below are skipped,
// larger than INT_MAX taken as INT_MAX, at most max of them (a real file
// holds at most 12). Returns how many went to holds. Every build since the
// first has read a session file by this rule.
int data_parse_session_text(const char *text, int *holds, int max);
// The session file at path read by that rule: its first bytes up to the
// store's cap, cut back to the last whole line when the file is longer (the
// export puts in that much, so a copy from an archive reads the same).
int data_read_session_file(const char *path, int *holds, int max);
// Whether year-month-day is a day of the calendar (30 February never is, 29
// February only in leap years) within the years the store walks, 1970..2100.
int data_is_real_date(int year, int month, int day);
// Whether name is a session file name as the program gives it: "velu-" and
// six digits HHMMSS naming a time of day, nothing more. A second session
// saved within the same second takes the next free second, so that form is
// the only one the program writes. The time goes to hour, minute and second
// when they are not null.
int data_parse_session_name(const char *name, int *hour, int *minute, int *second);
// Whether name is a copy a sync tool made of a session it found changed on
// two machines: a session name as above followed by anything at all
// (".sync-conflict-...", " (conflicted copy ...)", "~", ".orig"). Such a copy
// is shown beside its session and never counted as one; the time of the
// session it copies goes to hour, minute and second when they are not null.
int data_parse_conflict_name(const char *name, int *hour, int *minute, int *second);
// Every kind of record a day folder holds, as its file's name says: a
// session ("velu-"), a breath-hold table ("table-") or a session's
// first-contraction marks ("cont-"), each six digits HHMMSS naming a time of
// day. Anything after the digits makes the file a copy of that record that a
// sync tool (".sync-conflict-...", " (conflicted copy ...)", "~") or a move
// of the data folder (".moved-YYYY-MM-DD", "-N" added when taken) made: it is
// shown beside its record and settled like it, and never counted as one.
enum DataRecordKind {
    DATA_RECORD_NONE = 0,
    DATA_RECORD_SESSION = 1,
    DATA_RECORD_TABLE = 2,
    DATA_RECORD_MARKS = 3,
};
// The kind of record name names (DATA_RECORD_NONE for any other name); *copy
// says whether it is a copy, and the time of the record it is or copies goes
// to hour, minute and second when they are not null.
int data_parse_record_name(const char *name, int *copy, int *hour, int *minute, int *second);
// Whether the copy of a marks file at path belongs to no session copy (its
// twin with the same tail, or one whose holds are its own): such a copy is
// listed and settled on its own, its holds read from its lines.
int data_contraction_copy_alone(const char *path);
// What the user decided about a conflict copy.
enum DataConflictChoice {
    DATA_CONFLICT_KEEP_THIS = 0, // the copy replaces its session (or becomes it)
    DATA_CONFLICT_KEEP_BOTH = 1, // the copy becomes a session of its own, in the next free second
    DATA_CONFLICT_DELETE = 2,    // the copy goes, its session stays
};
// Carries out the choice on the conflict copy at path (of a session, a table
// or a marks file); 1 on success. The path the copy became goes to out_path
// when given. Marks go with their side: the session kept keeps the marks of
// the version kept, a copy kept as a session of its own takes its marks
// along, and a copy deleted takes its marks with it. A marks copy on its own
// replaces its session's marks (this one), becomes a session of its own with
// its holds (both) or goes.
int data_resolve_conflict(const char *path, int choice, char *out_path, size_t out_size, DataRefusal *why = nullptr);

// ---- First contractions ----
// When the first involuntary contraction came in each hold of a session, kept
// in a file of its own beside the session ("cont-HHMMSS" beside
// "velu-HHMMSS"): the session file keeps exactly the lines every build reads,
// and no walk, listing or import of any build takes the other name for a
// session or for a sync tool's copy of one. One line per hold, in order: the
// hold's seconds and the seconds into it of the first contraction, or "-"
// where none was marked. The hold is repeated so a mark never lands on
// another hold when the session was edited by a build that knows nothing of
// marks: a mark whose hold no longer matches is not read.
constexpr int DATA_NO_CONTRACTION = -1;
// The marks file of the session at session_path into out ("cont-" and the
// rest of its name, for a session's copy too); 0 when session_path names no
// session file or copy, or the path does not fit.
int data_contraction_path(const char *session_path, char *out, size_t out_size);
// Whether name is a marks file name: "cont-" and six digits HHMMSS naming a
// time of day, nothing more.
int data_parse_contraction_name(const char *name, int *hour, int *minute, int *second);
// The file's text for count holds and their marks (DATA_NO_CONTRACTION or
// 0..hold); empty when no hold carries a mark.
int data_format_contractions(const int *holds, const int *marks, int count, char *out, size_t out_size);
// The marks the text holds for the session's holds: marks[i] is the mark of
// holds[i], or DATA_NO_CONTRACTION. Returns how many holds carry one.
int data_parse_contractions(const char *text, const int *holds, int count, int *marks);
// A marks file's text read on its own, as an archive brings it: 1..12 lines
// of a hold of 1..999 seconds and its mark (0..hold, or "-"), blank lines
// skipped, at least one mark. Returns the holds' count, or -1 for anything else.
int data_parse_contraction_lines(const char *text, int *holds, int *marks, int max);
// Writes the marks of a session's holds beside it; with none marked the file
// goes (or stays away). 1 on success.
int data_write_contractions(const char *session_path, const int *holds, const int *marks, int count);
// Reads them back for the holds the session file holds now; how many are marked.
int data_read_contractions(const char *session_path, const int *holds, int count, int *marks);

// ---- The program a session ran ----
// Its name and the settings it ran with, in a file of its own beside the
// session ("prog-HHMMSS" beside "velu-HHMMSS"), kept and passed by like the
// marks: "key value" lines (name, speed, rounds, breaths, pause, progressive,
// start_speed); unknown lines are passed over.
struct SessionProgram {
    char name[64]; // the name shown when it ran; empty: the user's own settings
    int speed, rounds, breaths, pause, progressive, start_speed;
};
int data_program_path(const char *session_path, char *out, size_t out_size);
// Whether name is a program file name: "prog-" and six digits HHMMSS.
int data_parse_program_name(const char *name, int *hour, int *minute, int *second);
// The file's text; its length, 0 when it does not fit.
int data_format_program(const SessionProgram &p, char *out, size_t out_size);
// False when the text holds no line of a program.
bool data_parse_program(const char *text, SessionProgram *out);
// Writes it beside the session; 1 on success.
int data_write_program(const char *session_path, const SessionProgram &program);
// Reads it back; false (and *out cleared) when the session has none.
bool data_read_program(const char *session_path, SessionProgram *out);

// ---- Breath-hold table files ----
// A table practice is kept in the day folder beside the sessions under a name
// of its own, "table-" and six digits HHMMSS, which every walk, count and
// conflict check of the sessions passes over (they take "velu-" names only),
// older builds included. Whether name is one, with its time when wanted.
int data_parse_table_name(const char *name, int *hour, int *minute, int *second);
// Writes a table's text under the local date and time (the next free second
// when taken). 1 if written; the path goes to out_path when given.
int data_save_table(const char *text, size_t len, char *out_path, size_t out_size, DataRefusal *why = nullptr);
// Rewrites an existing table file with new text (an edit in the history);
// refused when the file has gone or the text could be no table. 1 if written.
int data_replace_table(const char *path, const char *text, size_t len, DataRefusal *why = nullptr);
// Whether text could be a table file: short, printable text opening with its
// "kind " line. Checked before an archive's table file is written.
int data_table_text_plausible(const char *text, size_t len);
// Every table file under root, in date order (time order within a day).
using DataTableVisitor = void (*)(const char *path, const char *name, int year, int month, int day, void *user);
void data_walk_tables_at(const char *root, DataTableVisitor visitor, void *user);
// The table files of one day folder, by name.
void data_list_day_tables(const char *day_path, DataTableVisitor visitor, int year, int month, int day, void *user);
// The copies of table files and of marks files (data_parse_record_name) of
// one day folder, by name, and of the whole tree in date order: the
// sessions' copies come with the sessions' walk. What the tree holds beside
// its records, which the history shows, the export and backups carry and
// delete-all removes.
void data_list_day_copies(const char *day_path, DataTableVisitor visitor, int year, int month, int day, void *user);
void data_walk_copies_at(const char *root, DataTableVisitor visitor, void *user);

// ---- Walks over years 1970..2100, months 01..12, days 01..31 ----
void data_walk_sessions(SessionVisitor visitor, void *user);
void data_walk_sessions_dated(DatedSessionVisitor visitor, void *user);
// The same walk for a caller that needs the folders as well as the files (the
// history watches every folder it lists). folder() is told of the root (depth
// 0) and of each year (1), month (2) and day (3) folder the walk enters, in
// date order, and says whether to go in (for a day: whether to list its
// files); file() is told of each entry of a day folder whose name starts with
// "velu-". Folders and files whose path would not fit a path buffer are
// passed over. Either callback may be null.
struct DataTreeVisitor {
    bool (*folder)(const char *path, int depth, int year, int month, int day, void *user);
    void (*file)(const char *path, const char *name, int year, int month, int day, void *user);
    void *user;
};
void data_walk_tree(const char *root, const DataTreeVisitor &visitor);
int data_count_sessions();
long long data_total_size();
int data_has_sessions();
// Whether the tree holds any record of any kind (a session, a table, a copy
// of either): what makes an export or a backup worth writing.
int data_has_records();
// Count and total size in one walk of the tree under `root` (a copy of
// data_root_dir() taken by the caller). Every walk keeps its state on its own
// stack, so this may run on a worker thread while the frame thread walks too
// (export, delete-all); the root must have been computed before.
void data_count_and_size_at(const char *root, int *count, long long *bytes);
// The same walk, also counting the conflict copies among the files counted.
void data_count_size_conflicts_at(const char *root, int *count, long long *bytes, int *conflicts);
// Removes every session file (the dated directories stay); returns how many.
long long data_delete_all_sessions();

// Removes the temporary files of interrupted writes (names of the program's
// own temporary patterns only) from the data root and its dated directories;
// returns how many. A file another copy of the program may still be writing
// (locked by its writer, or younger than a minute) stays. Runs once by itself
// when the root is first computed.
int data_remove_stale_temp_files();
// Computing the root then leaves the removal to the caller, who runs
// data_remove_stale_temp_files before anything reads or writes sessions.
void data_defer_stale_temp_cleanup();

// Bumped by every write, rename and delete the store performs (delete-all and
// import included). A screen that lists sessions can rescan only when the
// value differs from the one it saw last. Starts at 0; wraps around.
unsigned data_change_counter();

// ---- Export and import archive ----
// Packs every record of the tree (sessions, tables, marks and the copies of
// each) and a metadata text into a ZIP at path. 1 if written.
int data_export_archive(const char *path);
// data_export_archive that never replaces a file when keep_existing is set,
// and says why it failed (why may be null).
int data_export_archive_to(const char *path, int keep_existing, DataFailureInfo *why);
// 1 when the ZIP library can be loaded: without it no archive can be read or
// written.
int data_zip_available();
// The package that ships it, for the message shown when it is missing.
constexpr const char *DATA_ZIP_PACKAGE = "libzip4";
// Restores the valid entries of a ZIP (sessions, tables, marks and the
// copies of each) into the data directory. 1 if at least one record came in.
int data_import_archive(const char *path);
// An import followed from another thread: total and done count archive
// entries; setting stop ends the import before the next entry (the session
// being written is finished first). imported and failed are set at the end.
struct DataImportProgress {
    std::atomic<int> total{0};
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    int imported = 0;
    int failed = 0;
    // Of the failed: valid sessions that could not be written (a full disk,
    // a read-only data folder), and the errno of the first of them.
    int unwritten = 0;
    int write_error = 0;
    // Table files brought in beside the sessions (not among imported).
    int tables = 0;
    // Conflict copies of sessions taken back as copies (not among imported).
    int copies = 0;
};
// data_import_archive reporting its progress (progress may be null).
int data_import_archive_with(const char *path, DataImportProgress *progress);
// What an import of the archive would do, without writing anything: sessions
// that would be imported, how many are new and how many replace a session of
// the same name, and entries that would be refused.
struct DataArchiveSummary {
    int sessions;
    int fresh;
    int replace;
    int unreadable;
    // Conflict copies of sessions, taken back as copies (not among sessions).
    int copies;
    // Entries in the tables' folder (tables and their copies).
    int tables;
};
// 1 when path is an export archive (readable ZIP with valid metadata), with
// out filled; 0 for any other file.
int data_archive_summary(const char *path, DataArchiveSummary *out);
// The export's walk visitor; user is the export's archive. Always 1.
int data_export_add_session(const char *path, int year, int month, int day, void *user);
// 1 if path is not empty, exists and opens for reading.
int data_file_readable(const char *path);

// ---- Automatic backups ----
// Archives of the export format, at most one a day, in a folder of the data
// folder's own, named for it ("Velu-1a2b3c4d": its name and a mark of its full
// path), under the folder the user chose or else "Velu-backups" beside the
// default data location (under $XDG_DATA_HOME: this computer's own, even when
// the data folder is synced). An archive is named
// velu-backup-COMPUTER-YYYY-MM-DD.zip (the local date; COMPUTER is the host
// name and a mark telling this computer and user apart), so computers sharing
// a chosen folder never write one name. Rotation keeps the 7 newest days and
// then the newest of each of the 8 weeks before the week the oldest of them
// falls in; it counts this computer's archives, a sync tool's conflict copies
// of them, and the untagged ones older builds wrote (in this folder or the
// one they used), and never touches another computer's.
std::string data_backup_dir();
// The same folder for another data folder.
std::string data_backup_dir_for(const char *root);
// The folder holding every data folder's backups folder (the chosen one, or
// "Velu-backups" beside the default data location).
std::string data_backup_base_dir();
// Where older builds kept this data folder's backups (beside it, or the top
// of the chosen folder): still read, rotated and offered.
std::string data_backup_legacy_dir();
// Where Restore... opens: this data folder's backups, or the older builds'
// folder while only that holds any.
std::string data_backup_restore_dir();
// The name this computer gives its archives.
std::string data_backup_computer();
// Whether name is a backup archive (or a sync tool's copy of one): the
// computer that wrote it ("" for an older build), its day since 1970 and
// whether it is a copy. 1 if so.
int data_parse_backup_name(const char *name, char *computer, size_t size, long *day, int *copy);
// Another folder for the backups (null or "" goes back to the default place).
void data_backup_set_dir(const char *dir);
// The folder set by data_backup_set_dir ("" for the default place).
std::string data_backup_chosen_dir();
// Automatic backups on or off (on unless the user turned them off).
void data_backup_set_enabled(int on);
int data_backup_enabled();
// 1 while a backup is being written or waits to be collected.
int data_backup_running();
// 1 when dir holds no backup of this computer for when's local date.
int data_backup_due(const char *dir, time_t when);
// Writes when's backup into dir (made if missing), then removes leftovers of
// interrupted backups and rotates, legacy included when given. 1 if written.
int data_backup_write(const char *dir, time_t when, DataFailureInfo *why, const char *legacy = nullptr);
// Removes the backups rotation does not keep; returns how many.
int data_backup_rotate(const char *dir, const char *legacy = nullptr);
// Removes this computer's temporary files of backups a kill or crash cut
// short (nothing else, nothing a live writer holds); returns how many.
int data_backup_remove_stale_temps(const char *dir);
// When the newest own backup in dir (or legacy) was written (0 for none).
long long data_backup_last(const char *dir, const char *legacy = nullptr);
// After the data moved from old_root to new_root: its backups folder (and an
// older build's archives beside the old folder) go with it. How many moved.
int data_backups_follow_move(const char *old_root, const char *new_root);
// From the frame thread, when the program starts or saves: starts writing
// today's backup on a worker when one is due. 1 if started.
int data_backup_start();
// The worker's result, once: 0 while nothing finished (or, with wait, when
// none runs), 1 written, -1 failed (why filled when given).
int data_backup_poll(DataFailureInfo *why, bool wait = false);

// ---- Test hooks ----
// Forgets the cached root so the next data_root_dir reads the environment again.
void data_reset_root_for_test();
// Called by a move after each file copied (stage 0, count done), once the
// journal says it goes forward (stage 1), and after each old file removed
// (stage 2, count removed): a test ends the process at a chosen moment.
void data_move_set_hook_for_test(void (*hook)(int stage, int count));
// Replaces the wall clock used for saving and the export date (null restores it).
void data_set_clock_for_test(time_t (*clock)());
// Gives the backups another computer's name (null or "" restores this one's).
void data_backup_set_computer_for_test(const char *tag);
