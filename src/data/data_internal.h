// Helpers the data store's files share and nobody else needs: the session file
// text, the write-to-temporary-then-rename path every file write takes, the
// store's clock and its change counter.
#pragma once

#include <cstddef>
#include <ctime>

namespace data_detail {

// Every path the store builds fits this buffer (cut to 511 characters).
constexpr size_t PATH_SIZE = 512;
// A session file's text never exceeds this (12 values of three digits take 48).
constexpr size_t CONTENT_SIZE = 96;
// A value is appended only while at most this many bytes are in use.
constexpr size_t CONTENT_APPEND_LIMIT = 87;
constexpr int MAX_ROUNDS = 12;

// "%d\n" for each positive value, in order, into out[CONTENT_SIZE]; returns
// the text's length. Returns -1 when no value is positive.
int format_session(const int *holds, int count, char *out);

enum WriteResult {
    WRITE_OK = 0,
    WRITE_OPEN_FAILED,  // the temporary file could not be created
    WRITE_SHORT,        // fewer bytes reached the disk than asked
    WRITE_CLOSE_FAILED, // flush, sync or close failed
    WRITE_MOVE_FAILED,  // the rename over the target failed
};

// Writes bytes to a temporary file beside path, syncs it and renames it over
// path, so a crash leaves either the old file or the new one. On any failure
// the temporary file is removed and the old file is untouched. The temporary
// path used is copied to tmp_out (PATH_SIZE bytes) when it is not null.
// Callers that change the store call note_change themselves.
WriteResult write_file_atomic(const char *path, const void *bytes, size_t size, char *tmp_out);

// The wall clock (replaceable by tests) and its local broken-down form.
time_t now();
bool local_now(struct tm *out);

// Every change the store makes to the tree calls this.
void note_change();

// An archive comes from outside: no entry larger than this is extracted. A
// session file holds at most 96 bytes and the metadata text 512.
constexpr size_t MAX_ENTRY_SIZE = 64 * 1024;

// snprintf into a PATH_SIZE buffer; longer paths are cut to 511 characters.
void build_path(char *out, const char *format, ...) __attribute__((format(printf, 2, 3)));

bool path_exists(const char *path);
bool is_directory(const char *path);

} // namespace data_detail
