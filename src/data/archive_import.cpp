// Reads an export archive back into the data directory. The archive comes from
// outside the program, so every entry is checked before anything is written:
// its size, its name (which must map to a dated session path inside the data
// directory) and its content (the holds the history would show, read by the
// store's one reader of a session's lines). Each session found valid is
// rewritten in the store's own format. Copies a sync tool or a move left (of
// sessions, tables and marks) come back as copies, under their own names.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "data/data.h"
#include "data/data_internal.h"
#include "data/zip_lib.h"
#include "plat.h"

using namespace data_detail;

namespace {

constexpr const char *METADATA_ENTRY = "runel-data/metadata.txt";
constexpr const char *SESSIONS_PREFIX = "runel-data/sessions/";
constexpr size_t SESSIONS_PREFIX_LEN = 20;
constexpr const char *TABLES_PREFIX = "runel-data/tables/";
constexpr size_t TABLES_PREFIX_LEN = 18;

// Reads an entry completely (which also lets the reader verify its checksum).
// Entries larger than MAX_ENTRY_SIZE are refused before reading, and the read
// itself stops there whatever the directory claims. Returns a malloc'd,
// NUL-terminated buffer and its length, or null.
char *extract_entry(zip_t *za, zip_uint64_t index, size_t *size) {
    zip_stat_t st;
    zip_lib()->zip_stat_init(&st);
    if (zip_lib()->zip_stat_index(za, index, 0, &st) != 0) return nullptr;
    if ((st.valid & ZIP_STAT_SIZE) && st.size > MAX_ENTRY_SIZE) return nullptr;
    zip_file_t *f = zip_lib()->zip_fopen_index(za, index, 0);
    if (!f) return nullptr;
    char *buf = static_cast<char *>(std::malloc(MAX_ENTRY_SIZE + 2));
    size_t used = 0;
    bool ok = buf != nullptr;
    while (ok) {
        zip_int64_t n = zip_lib()->zip_fread(f, buf + used, MAX_ENTRY_SIZE + 1 - used);
        if (n < 0)
            ok = false; // damaged entry (checksum or data error)
        else if (n == 0)
            break;
        else if ((used += static_cast<size_t>(n)) > MAX_ENTRY_SIZE)
            ok = false;
    }
    zip_lib()->zip_fclose(f);
    if (!ok || used == 0) {
        std::free(buf);
        return nullptr;
    }
    buf[used] = '\0';
    *size = used;
    return buf;
}

bool all_digits(const char *s, int n) {
    for (int i = 0; i < n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

int read_number(const char *s, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (s[i] - '0');
    return v;
}

// "runel-data/sessions/YYYY/MM/DD/velu-HHMMSS" with a date of the calendar
// and a time of day: anything else could land outside its day directory, or
// be listed and exported under a day or a time that never was.
// The date folders after a prefix of `skip` characters; the file name after them to *file.
bool parse_dated_name(const char *name, size_t skip, int *year, int *month, int *day, const char **file) {
    if (std::strlen(name) < skip + 11) return false;
    const char *d = name + skip;
    if (!all_digits(d, 4) || d[4] != '/' || !all_digits(d + 5, 2) || d[7] != '/' || !all_digits(d + 8, 2) ||
        d[10] != '/')
        return false;
    *year = read_number(d, 4);
    *month = read_number(d + 5, 2);
    *day = read_number(d + 8, 2);
    *file = d + 11;
    return data_is_real_date(*year, *month, *day);
}

// A record of kind, or a copy of one whose name may be written as it is.
bool record_file(const char *file, int kind, bool *copy) {
    int is_copy = 0;
    if (data_parse_record_name(file, &is_copy, nullptr, nullptr, nullptr) != kind) return false;
    *copy = is_copy != 0;
    return !is_copy || copy_tail_safe(file);
}

bool parse_session_name(const char *name, int *year, int *month, int *day, const char **file, bool *copy) {
    return parse_dated_name(name, SESSIONS_PREFIX_LEN, year, month, day, file) &&
           record_file(*file, DATA_RECORD_SESSION, copy);
}

// A session's text for the holds the history showed: one value a line, the
// store's format, with room for values a save never writes (the history
// shows them, so the import keeps them).
int format_holds(const int *holds, int count, char *out, size_t size) {
    size_t used = 0;
    out[0] = '\0';
    for (int i = 0; i < count; ++i) {
        const int n = std::snprintf(out + used, size - used, "%d\n", holds[i]);
        if (n < 0 || used + static_cast<size_t>(n) >= size) return -1;
        used += static_cast<size_t>(n);
    }
    return static_cast<int>(used);
}
// Twelve values of ten digits and their line ends.
constexpr size_t IMPORTED_SESSION_SIZE = 160;

// "runel-data/contractions/YYYY/MM/DD/cont-HHMMSS": the first-contraction
// marks of the session at that date and time.
constexpr const char *MARKS_PREFIX = "runel-data/contractions/";
constexpr size_t MARKS_PREFIX_LEN = 24;

// Imports one marks entry, checked as strictly as a session; true when written.
bool import_marks_entry(zip_t *za, zip_uint64_t index, const char *name, int *write_error) {
    int year, month, day;
    const char *file;
    char target[PATH_SIZE];
    bool copy = false;
    bool named = parse_dated_name(name, MARKS_PREFIX_LEN, &year, &month, &day, &file) &&
                 record_file(file, DATA_RECORD_MARKS, &copy);
    if (named) {
        int n = std::snprintf(target, sizeof target, "%s/%04d/%02d/%02d/%s", data_root_dir(), year, month, day, file);
        named = n > 0 && static_cast<size_t>(n) < sizeof target;
    }
    if (!named) {
        plat::trace_log(plat::LOG_WARNING, "DATA: invalid contraction marks path: %s", name);
        return false;
    }
    size_t size = 0;
    char *text = extract_entry(za, index, &size);
    int holds[MAX_ROUNDS], marks[MAX_ROUNDS];
    int count = text ? data_parse_contraction_lines(text, holds, marks, MAX_ROUNDS) : -1;
    std::free(text);
    if (count < 0) {
        plat::trace_log(plat::LOG_WARNING, "DATA: invalid contraction marks: %s", name);
        return false;
    }
    char dir[PATH_SIZE];
    std::memcpy(dir, target, sizeof dir);
    *std::strrchr(dir, '/') = '\0';
    char content[256];
    int len = data_format_contractions(holds, marks, count, content, sizeof content);
    if (!ensure_dir_logged(dir, plat::LOG_DEBUG) ||
        plat::save_file_atomic(target, content, static_cast<size_t>(len), plat::SAVE_REPLACE, nullptr, 0) !=
            plat::SAVE_OK) {
        *write_error = errno ? errno : EIO;
        plat::trace_log(plat::LOG_ERROR, "DATA: failed to write contraction marks: %s", target);
        return false;
    }
    note_change();
    plat::trace_log(plat::LOG_DEBUG, "DATA: imported contraction marks: %s", target);
    return true;
}

// The session count on the metadata's fourth non-empty line; -1 when there
// are fewer than four lines. The number is only reported.
int metadata_count(const char *text, size_t size) {
    size_t pos = 0;
    DataLine line;
    int seen = 0;
    while (data_next_line(text, size, &pos, &line)) {
        if (line.length == 0 || ++seen != 4) continue;
        const char *p = line.text, *stop = line.text + line.length;
        while (p < stop && (*p < '0' || *p > '9')) ++p;
        long long n = 0;
        while (p < stop && *p >= '0' && *p <= '9' && n < 1000000000) n = n * 10 + (*p++ - '0');
        return static_cast<int>(n);
    }
    return -1;
}

// Why a directory cannot be made: ensure_dir logs as it goes, which may
// change errno, so the first missing level is tried once more.
int dir_error(const char *dir) {
    const std::string path = dir;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string level = path.substr(0, i);
        struct stat st;
        if (stat(level.c_str(), &st) == 0) continue;
        return mkdir(level.c_str(), 0700) == 0 ? EIO : errno;
    }
    return EIO;
}

// Imports one session entry; true when it was written. A valid session that
// could not be written sets *write_error (the errno, or EIO when none is
// known): the archive was fine, the disk or folder was not.
bool import_entry(zip_t *za, zip_uint64_t index, const char *name, int *write_error, bool *copy) {
    int year, month, day;
    const char *file;
    char target[PATH_SIZE];
    bool named = parse_session_name(name, &year, &month, &day, &file, copy);
    if (named) {
        int n = std::snprintf(target, sizeof target, "%s/%04d/%02d/%02d/%s", data_root_dir(), year, month, day, file);
        // A cut path would name some other file; refuse rather than guess.
        named = n > 0 && static_cast<size_t>(n) < sizeof target;
    }
    if (!named) {
        plat::trace_log(plat::LOG_WARNING, "DATA: invalid session path: %s", name);
        return false;
    }

    size_t size = 0;
    char *text = extract_entry(za, index, &size);
    if (!text) {
        plat::trace_log(plat::LOG_WARNING, "DATA: failed to extract file from ZIP: %s", name);
        return false;
    }
    int holds[MAX_ROUNDS];
    int count = data_parse_session_text(text, holds, MAX_ROUNDS);
    std::free(text);
    if (count <= 0) {
        plat::trace_log(plat::LOG_WARNING, "DATA: invalid session content: %s", name);
        return false;
    }

    char dir[PATH_SIZE];
    std::memcpy(dir, target, sizeof dir);
    *std::strrchr(dir, '/') = '\0';
    // One import can bring tens of thousands of sessions: their lines are
    // details (DEBUG), the import's summary line says what happened.
    if (!ensure_dir_logged(dir, plat::LOG_DEBUG)) {
        *write_error = dir_error(dir);
        plat::trace_log(plat::LOG_ERROR, "DATA: failed to create directory: %s", dir);
        return false;
    }
    if (path_exists(target)) plat::trace_log(plat::LOG_DEBUG, "DATA: replacing existing imported session: %s", target);

    char content[IMPORTED_SESSION_SIZE];
    int len = format_holds(holds, count, content, sizeof content);
    char tmp[PATH_SIZE];
    errno = 0;
    plat::SaveResult r =
        plat::save_file_atomic(target, content, static_cast<size_t>(len), plat::SAVE_REPLACE, tmp, sizeof tmp);
    if (r != plat::SAVE_OK) *write_error = errno ? errno : EIO;
    switch (r) {
    case plat::SAVE_OK:
        note_change();
        plat::trace_log(plat::LOG_DEBUG, "DATA: imported session: %s (%d rounds)", target, count);
        return true;
    case plat::SAVE_OPEN_FAILED:
    case plat::SAVE_NOT_REGULAR:
    case plat::SAVE_EXISTS:
        plat::trace_log(plat::LOG_ERROR, "DATA: failed to open temp import file: %s", tmp[0] ? tmp : target);
        return false;
    case plat::SAVE_WRITE_FAILED:
        plat::trace_log(plat::LOG_ERROR, "DATA: failed to write temp import file: %s", tmp);
        return false;
    case plat::SAVE_SYNC_FAILED:
        plat::trace_log(plat::LOG_ERROR, "DATA: failed to close temp import file: %s", tmp);
        return false;
    case plat::SAVE_MOVE_FAILED:
        plat::trace_log(plat::LOG_ERROR, "DATA: failed to move temp import file to %s", target);
        return false;
    }
    return false;
}

// "runel-data/tables/YYYY/MM/DD/table-HHMMSS" with a real date: a table
// file, written back byte for byte once its text looks like one. true when
// written.
bool import_table(zip_t *za, zip_uint64_t index, const char *name) {
    const char *p = name + TABLES_PREFIX_LEN;
    if (std::strlen(p) < 11 || !all_digits(p, 4) || p[4] != '/' || !all_digits(p + 5, 2) || p[7] != '/' ||
        !all_digits(p + 8, 2) || p[10] != '/')
        return false;
    const int year = read_number(p, 4), month = read_number(p + 5, 2), day = read_number(p + 8, 2);
    const char *file = p + 11;
    char dir[PATH_SIZE], target[PATH_SIZE];
    bool copy = false;
    if (!data_is_real_date(year, month, day) || !record_file(file, DATA_RECORD_TABLE, &copy) ||
        !build_path(dir, "%s/%04d/%02d/%02d", data_root_dir(), year, month, day) ||
        !build_path(target, "%s/%s", dir, file))
        return false;
    size_t size = 0;
    char *text = extract_entry(za, index, &size);
    bool ok = text && data_table_text_plausible(text, size) && ensure_dir_logged(dir, plat::LOG_DEBUG) &&
              plat::save_file_atomic(target, text, size, plat::SAVE_REPLACE, nullptr, 0) == plat::SAVE_OK;
    std::free(text);
    if (ok) note_change();
    return ok;
}

} // namespace

int data_file_readable(const char *path) {
    // Only a regular file: opening a pipe picked by mistake would block.
    char probe[2];
    size_t n = 0;
    plat::ReadResult r = path ? plat::read_file_capped(path, probe, sizeof probe, &n) : plat::READ_MISSING;
    return r == plat::READ_OK || r == plat::READ_TOO_LARGE ? 1 : 0;
}

int data_import_archive(const char *path) { return data_import_archive_with(path, nullptr); }

int data_import_archive_with(const char *path, DataImportProgress *progress) {
    if (!path || !path[0]) {
        plat::trace_log(plat::LOG_ERROR, "DATA: import path is empty");
        return 0;
    }
    if (!data_file_readable(path)) {
        plat::trace_log(plat::LOG_ERROR, "DATA: import file validation failed: %s", path);
        return 0;
    }
    int zip_err = 0;
    zip_t *za = zip_lib() ? zip_lib()->zip_open(path, ZIP_RDONLY, &zip_err) : nullptr;
    if (!za) {
        plat::trace_log(plat::LOG_ERROR, "DATA: failed to open ZIP file: %s", path);
        return 0;
    }

    size_t meta_size = 0;
    zip_int64_t meta_index = zip_lib()->zip_name_locate(za, METADATA_ENTRY, 0);
    char *meta = meta_index >= 0 ? extract_entry(za, static_cast<zip_uint64_t>(meta_index), &meta_size) : nullptr;
    if (!meta) {
        plat::trace_log(plat::LOG_ERROR, "DATA: failed to extract metadata from ZIP");
        zip_lib()->zip_discard(za);
        return 0;
    }
    int expected = metadata_count(meta, meta_size);
    std::free(meta);
    if (expected < 0) {
        plat::trace_log(plat::LOG_ERROR, "DATA: invalid metadata format");
        zip_lib()->zip_discard(za);
        return 0;
    }
    plat::trace_log(plat::LOG_INFO, "DATA: metadata validated, expecting %d sessions", expected);

    int imported = 0, failed = 0, unwritten = 0, first_write_error = 0, tables = 0, copies = 0;
    zip_int64_t entries = zip_lib()->zip_get_num_entries(za, 0);
    if (progress) progress->total.store(entries > 0 ? static_cast<int>(entries) : 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        // Stopping between entries leaves every session either whole or untouched.
        if (progress) {
            progress->done.store(static_cast<int>(i));
            if (progress->stop.load()) {
                plat::trace_log(plat::LOG_WARNING, "DATA: import stopped after %d of %lld entries", static_cast<int>(i),
                                static_cast<long long>(entries));
                break;
            }
        }
        zip_stat_t st;
        zip_lib()->zip_stat_init(&st);
        if (zip_lib()->zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            continue;
        char name[PATH_SIZE];
        size_t name_len = std::strlen(st.name);
        if (name_len == 0 || st.name[name_len - 1] == '/') continue; // directory entry
        if (std::strncmp(st.name, TABLES_PREFIX, TABLES_PREFIX_LEN) == 0) {
            if (name_len < PATH_SIZE && import_table(za, static_cast<zip_uint64_t>(i), st.name))
                ++tables;
            else
                plat::trace_log(plat::LOG_WARNING, "DATA: table file left out: %s", st.name);
            continue;
        }
        const bool marks_entry = std::strncmp(st.name, MARKS_PREFIX, MARKS_PREFIX_LEN) == 0;
        if (!marks_entry && std::strncmp(st.name, SESSIONS_PREFIX, SESSIONS_PREFIX_LEN) != 0) continue;
        if (name_len >= sizeof name) {
            // Cut to fit, a name could map to a different file: refuse it.
            std::memcpy(name, st.name, sizeof name - 1);
            name[sizeof name - 1] = '\0';
            plat::trace_log(plat::LOG_WARNING, "DATA: invalid session path: %s", name);
            ++failed;
            continue;
        }
        std::memcpy(name, st.name, name_len + 1);
        int write_error = 0;
        errno = 0;
        if (marks_entry) {
            // Marks are part of their session, not a session of their own.
            if (!import_marks_entry(za, static_cast<zip_uint64_t>(i), name, &write_error)) {
                ++failed;
                if (write_error && unwritten++ == 0) first_write_error = write_error;
            }
        } else if (bool copy = false; import_entry(za, static_cast<zip_uint64_t>(i), name, &write_error, &copy)) {
            ++(copy ? copies : imported);
        } else {
            ++failed;
            if (write_error && unwritten++ == 0) first_write_error = write_error;
        }
    }
    zip_lib()->zip_discard(za); // read-only: nothing to write back
    if (progress) {
        if (!progress->stop.load()) progress->done.store(progress->total.load());
        progress->imported = imported;
        progress->failed = failed;
        progress->unwritten = unwritten;
        progress->write_error = first_write_error;
        progress->tables = tables;
        progress->copies = copies;
    }
    if (tables > 0) plat::trace_log(plat::LOG_INFO, "DATA: imported %d table files", tables);

    if (copies > 0) plat::trace_log(plat::LOG_INFO, "DATA: imported %d conflict copies of sessions", copies);
    // A tree of tables only is data too: bringing back any record is an import.
    if (imported > 0 || tables > 0 || copies > 0) {
        plat::trace_log(plat::LOG_INFO, "DATA: import completed: %d imported, %d failed", imported, failed);
        return 1;
    }
    plat::trace_log(plat::LOG_WARNING, "DATA: no sessions imported");
    return 0;
}

int data_archive_summary(const char *path, DataArchiveSummary *out) {
    if (!out) return 0;
    *out = DataArchiveSummary{};
    if (!path || !path[0] || !data_file_readable(path)) return 0;
    int zip_err = 0;
    zip_t *za = zip_lib() ? zip_lib()->zip_open(path, ZIP_RDONLY, &zip_err) : nullptr;
    if (!za) return 0;
    size_t meta_size = 0;
    zip_int64_t meta_index = zip_lib()->zip_name_locate(za, METADATA_ENTRY, 0);
    char *meta = meta_index >= 0 ? extract_entry(za, static_cast<zip_uint64_t>(meta_index), &meta_size) : nullptr;
    int expected = meta ? metadata_count(meta, meta_size) : -1;
    std::free(meta);
    if (expected < 0) {
        zip_lib()->zip_discard(za);
        return 0;
    }
    // The same checks as the import, without writing or logging, so the counts
    // shown before the import are the ones it will reach.
    zip_int64_t entries = zip_lib()->zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t st;
        zip_lib()->zip_stat_init(&st);
        if (zip_lib()->zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            continue;
        size_t name_len = std::strlen(st.name);
        if (name_len == 0 || st.name[name_len - 1] == '/') continue;
        if (std::strncmp(st.name, TABLES_PREFIX, TABLES_PREFIX_LEN) == 0) {
            out->tables++;
            continue;
        }
        if (std::strncmp(st.name, SESSIONS_PREFIX, SESSIONS_PREFIX_LEN) != 0) continue;
        int year, month, day;
        const char *file;
        char target[PATH_SIZE];
        bool copy = false;
        bool ok = name_len < PATH_SIZE && parse_session_name(st.name, &year, &month, &day, &file, &copy);
        if (ok) {
            int n =
                std::snprintf(target, sizeof target, "%s/%04d/%02d/%02d/%s", data_root_dir(), year, month, day, file);
            ok = n > 0 && static_cast<size_t>(n) < sizeof target;
        }
        if (ok) {
            size_t size = 0;
            char *text = extract_entry(za, static_cast<zip_uint64_t>(i), &size);
            int holds[MAX_ROUNDS];
            ok = text && data_parse_session_text(text, holds, MAX_ROUNDS) > 0;
            std::free(text);
        }
        if (!ok) {
            out->unreadable++;
            continue;
        }
        if (copy) {
            out->copies++; // taken back as a copy: no session of its own
            continue;
        }
        out->sessions++;
        if (path_exists(target))
            out->replace++;
        else
            out->fresh++;
    }
    zip_lib()->zip_discard(za);
    return 1;
}
