// Helpers the data store's files share and nobody else needs: the session file
// text, the store's clock, its change counter and its path building. Every
// write goes through the platform's one atomic save (plat::save_file_atomic).
#pragma once

#include <cstddef>
#include <ctime>

#include "data/data.h"

namespace data_detail {

// Every path the store builds fits this buffer (cut to 511 characters).
constexpr size_t PATH_SIZE = 512;
// A session file's text never exceeds this (12 values of three digits take 48).
constexpr size_t CONTENT_SIZE = 96;
// A value is appended only while at most this many bytes are in use.
constexpr size_t CONTENT_APPEND_LIMIT = 87;
constexpr int MAX_ROUNDS = 12;

// "%d\n" for each positive value, in order, into out[CONTENT_SIZE]; returns
// the text's length, or -1 when no value is positive. The text stops before
// the first value that does not fit (never skipping it for a later one);
// *all_written (when not null) tells whether every positive value made it.
int format_session(const int *holds, int count, char *out, bool *all_written = nullptr);

// A session file is read up to this many bytes; more than that is damaged
// content and only its beginning counts (a real one holds at most 96).
constexpr size_t SESSION_READ_CAP = 4096;

// The wall clock (replaceable by tests) and its local broken-down form.
time_t now();
bool local_now(struct tm *out);

// Writes content to a new file named prefix + the local time (HHMMSS) in
// the local date's folder, taking the next free second when that name is
// taken; what names the kind of file in the log. 1 when written.
int save_dated(const char *prefix, const char *what, const char *content, size_t len, char *out_path, size_t out_size,
               DataRefusal *why);

// Every change the store makes to the tree calls this.
void note_change();

// An archive comes from outside: no entry larger than this is extracted. A
// session file holds at most 96 bytes and the metadata text 512.
constexpr size_t MAX_ENTRY_SIZE = 64 * 1024;

// snprintf into a PATH_SIZE buffer. A path that does not fit is never cut
// (a cut path names some other file): out is left empty and false returned.
[[nodiscard]] bool build_path(char *out, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Whether a file name is a temporary file of an interrupted write: the
// platform's pattern, or the fixed names earlier versions used.
bool is_stale_temp_name(const char *name);
// A temporary file younger than this may belong to a write that has not yet
// taken its lock, or to an older build's writer, which takes none: it stays.
constexpr long STALE_TEMP_AGE_SECONDS = 60;

bool path_exists(const char *path);

// Whether a file name from outside (an archive's entry) may be written as it
// is into a day folder: no separator, no control character, within the
// file system's limit. A copy's tail is whatever a sync tool chose.
bool copy_tail_safe(const char *name);

// The marks file that goes with the session copy at copy_path, whose holds
// are given: its twin with the same tail, else a marks copy of that time no
// session copy has as its twin whose holds are the copy's. 1 with out filled.
int copy_marks_path(const char *copy_path, const int *holds, int count, char *out, size_t out_size);

// ensure_dir with its progress lines at info_level (its warnings and errors
// keep theirs): an import makes thousands of day folders, which the log needs
// no line for each.
// The path of a file kept beside a session ("cont-HHMMSS", "prog-HHMMSS"):
// the session's folder, prefix, then the six digits and whatever tail the
// session's name has. accept says which session names may have one. 0 when
// the name is not accepted or the path does not fit (out is then empty).
int sidecar_path(const char *session_path, const char *prefix, bool (*accept)(const char *name), char *out,
                 size_t out_size);
int ensure_dir_logged(const char *path, int info_level);
bool is_directory(const char *path);

// Turns the store to another root for the rest of the run (after a move).
void use_root(const char *root);

} // namespace data_detail
