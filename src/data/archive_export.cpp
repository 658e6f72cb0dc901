// Packs every record of the tree (sessions, tables, marks and the copies of
// each a sync tool or a move left) into one ZIP archive with a short metadata text,
// keeping the dated layout below a fixed top folder so the same tree can be
// restored on another machine. The archive is built in memory, entries stored
// uncompressed, and reaches the user's chosen name only once it is complete.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "data/data.h"
#include "data/data_internal.h"
#include "data/zip_lib.h"
#include "locale/locale.h"
#include "plat.h"

using namespace data_detail;

namespace {

constexpr const char *APP_VERSION = VELUMO_VERSION;
constexpr const char *METADATA_ENTRY = "runel-data/metadata.txt";

// Adds bytes (copied; the archive frees the copy) as an uncompressed entry.
bool add_stored_entry(zip_t *za, const char *name, const void *bytes, size_t size) {
    void *copy = std::malloc(size ? size : 1);
    if (!copy) return false;
    if (size) std::memcpy(copy, bytes, size);
    zip_source_t *src = zip_lib()->zip_source_buffer(za, copy, size, 1);
    if (!src) {
        std::free(copy);
        return false;
    }
    zip_int64_t index = zip_lib()->zip_file_add(za, name, src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_lib()->zip_source_free(src);
        return false;
    }
    return zip_lib()->zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) == 0;
}

// The file's text, or null when it cannot be read, is empty or is no regular
// file (skipped). A session file holds at most 96 bytes: a longer one is
// damaged and only its beginning goes into the archive, cut back to its last
// whole line so no number arrives shortened.
char *read_session_text(const char *path, size_t *size) {
    char *buf = static_cast<char *>(std::malloc(SESSION_READ_CAP));
    if (!buf) return nullptr;
    size_t used = 0;
    plat::ReadResult r = plat::read_file_capped(path, buf, SESSION_READ_CAP, &used);
    if (r == plat::READ_TOO_LARGE) {
        plat::trace_log(plat::LOG_WARNING, "DATA: session file too large, exporting its beginning: %s", path);
        const char *nl = static_cast<const char *>(memrchr(buf, '\n', used));
        used = nl ? static_cast<size_t>(nl - buf) + 1 : 0;
    } else if (r != plat::READ_OK) {
        used = 0;
    }
    if (used == 0) {
        std::free(buf);
        return nullptr;
    }
    *size = used;
    return buf;
}

void build_metadata(char *out, size_t out_size, int count) {
    char date[64] = "Unknown";
    struct tm tm;
    if (local_now(&tm)) {
        std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_hour, tm.tm_min, tm.tm_sec);
    }
    char header[128], version[128], when[128], total[128];
    locale_format(header, sizeof header, "export_metadata_header");
    locale_format(version, sizeof version, "export_metadata_version", APP_VERSION);
    locale_format(when, sizeof when, "export_metadata_date", date);
    locale_format(total, sizeof total, "export_metadata_count", count);
    // Four texts of at most 127 bytes each plus their line ends fit 512 bytes.
    int n = std::snprintf(out, out_size, "%s\n%s\n%s\n%s\n", header, version, when, total);
    if (n < 0) out[0] = '\0';
}

// Closes the archive into its memory source and copies the bytes out.
// Returns 1 with the bytes, 0 when finishing failed, -1 when no bytes came back.
int finish_archive(zip_t *za, zip_source_t *src, char **bytes, zip_int64_t *size) {
    *bytes = nullptr;
    *size = 0;
    if (zip_lib()->zip_close(za) != 0) return 0;
    if (zip_lib()->zip_source_open(src) != 0) return -1;
    int result = -1;
    if (zip_lib()->zip_source_seek(src, 0, SEEK_END) == 0) {
        zip_int64_t n = zip_lib()->zip_source_tell(src);
        if (n > 0 && zip_lib()->zip_source_seek(src, 0, SEEK_SET) == 0) {
            char *buf = static_cast<char *>(std::malloc(static_cast<size_t>(n)));
            if (buf && zip_lib()->zip_source_read(src, buf, static_cast<zip_uint64_t>(n)) == n) {
                *bytes = buf;
                *size = n;
                result = 1;
            } else {
                std::free(buf);
            }
        }
    }
    zip_lib()->zip_source_close(src);
    return result;
}

} // namespace

int data_export_add_session(const char *path, int year, int month, int day, void *user) {
    auto *za = static_cast<zip_t *>(user);
    char name[PATH_SIZE];
    if (!path ||
        !build_path(name, "runel-data/sessions/%04d/%02d/%02d/%s", year, month, day, plat::get_file_name(path)))
        return 1;
    size_t size = 0;
    char *text = read_session_text(path, &size);
    if (!text) return 1;
    if (!add_stored_entry(za, name, text, size))
        plat::trace_log(plat::LOG_WARNING, "DATA: failed to add file: %s", path);
    std::free(text);
    // The session's first-contraction marks travel in a folder of their own:
    // an import of an older build passes over entries outside "sessions/",
    // where it would count a file it does not know as a failure.
    // A copy's marks are copies themselves: they come with the copies' walk.
    char marks_path[PATH_SIZE];
    if (data_parse_session_name(plat::get_file_name(path), nullptr, nullptr, nullptr) &&
        data_contraction_path(path, marks_path, sizeof marks_path) &&
        build_path(name, "runel-data/contractions/%04d/%02d/%02d/%s", year, month, day,
                   plat::get_file_name(marks_path))) {
        char marks[256];
        size_t used = 0;
        if (plat::read_file_capped(marks_path, marks, sizeof marks, &used) == plat::READ_OK && used > 0 &&
            !add_stored_entry(za, name, marks, used))
            plat::trace_log(plat::LOG_WARNING, "DATA: failed to add file: %s", marks_path);
    }
    return 1;
}

namespace {

// A table file goes in beside the sessions under a folder of its own, which
// the import of older builds passes over (it reads the sessions' folder only).
void add_table(const char *path, const char *name, int year, int month, int day, void *user) {
    auto *za = static_cast<zip_t *>(user);
    char entry[PATH_SIZE];
    if (!build_path(entry, "runel-data/tables/%04d/%02d/%02d/%s", year, month, day, name)) return;
    char *buf = static_cast<char *>(std::malloc(SESSION_READ_CAP));
    if (!buf) return;
    size_t used = 0;
    if (plat::read_file_capped(path, buf, SESSION_READ_CAP, &used) == plat::READ_OK &&
        data_table_text_plausible(buf, used) && !add_stored_entry(za, entry, buf, used))
        plat::trace_log(plat::LOG_WARNING, "DATA: failed to add file: %s", path);
    std::free(buf);
}

// The copies of tables and of marks travel in their kinds' folders under
// their own names, so an import or a restore takes them back as copies.
void add_copy(const char *path, const char *name, int year, int month, int day, void *user) {
    auto *za = static_cast<zip_t *>(user);
    const bool table = data_parse_record_name(name, nullptr, nullptr, nullptr, nullptr) == DATA_RECORD_TABLE;
    char entry[PATH_SIZE];
    if (!build_path(entry, "runel-data/%s/%04d/%02d/%02d/%s", table ? "tables" : "contractions", year, month, day,
                    name))
        return;
    char *buf = static_cast<char *>(std::malloc(SESSION_READ_CAP));
    if (!buf) return;
    size_t used = 0;
    if (plat::read_file_capped(path, buf, SESSION_READ_CAP, &used) == plat::READ_OK && used > 0 &&
        !add_stored_entry(za, entry, buf, used))
        plat::trace_log(plat::LOG_WARNING, "DATA: failed to add file: %s", path);
    std::free(buf);
}

} // namespace

int data_zip_available() { return zip_lib() ? 1 : 0; }

int data_export_archive(const char *path) { return data_export_archive_to(path, 0, nullptr); }

int data_export_archive_to(const char *path, int keep_existing, DataFailureInfo *why) {
    DataFailureInfo ignored;
    if (!why) why = &ignored;
    *why = DataFailureInfo{DATA_FAIL_OTHER, 0};
    if (!path || !path[0]) {
        plat::trace_log(plat::LOG_ERROR, "DATA: export path is empty");
        return 0;
    }
    // Tables and unsettled copies are the user's data as much as sessions.
    if (!data_has_records()) {
        plat::trace_log(plat::LOG_WARNING, "DATA: no data to export");
        return 0;
    }

    const ZipLib *zl = zip_lib();
    if (!zl) {
        plat::trace_log(plat::LOG_ERROR, "DATA: cannot write ZIP archives: libzip is missing");
        why->failure = DATA_FAIL_NO_ZIP_LIBRARY;
        return 0;
    }
    zip_source_t *src = nullptr;
    zip_t *za = nullptr;
    if (zl) {
        zip_error_t error;
        zl->zip_error_init(&error);
        src = zl->zip_source_buffer_create(nullptr, 0, 0, &error);
        za = src ? zl->zip_open_from_source(src, ZIP_TRUNCATE, &error) : nullptr;
        zl->zip_error_fini(&error);
    }
    if (!za) {
        if (src) zip_lib()->zip_source_free(src);
        plat::trace_log(plat::LOG_ERROR, "DATA: failed to initialize ZIP archive");
        return 0;
    }
    // The source must outlive the archive's close, which writes into it.
    zip_lib()->zip_source_keep(src);

    int count = data_count_sessions();
    char metadata[512];
    build_metadata(metadata, sizeof metadata, count);
    if (!add_stored_entry(za, METADATA_ENTRY, metadata, std::strlen(metadata))) {
        plat::trace_log(plat::LOG_ERROR, "DATA: failed to write metadata");
        zip_lib()->zip_discard(za);
        zip_lib()->zip_source_free(src);
        return 0;
    }

    data_walk_sessions_dated(data_export_add_session, za);
    data_walk_tables_at(data_root_dir(), add_table, za);
    data_walk_copies_at(data_root_dir(), add_copy, za);

    char *bytes = nullptr;
    zip_int64_t size = 0;
    int finished = finish_archive(za, src, &bytes, &size);
    if (finished == 0) {
        plat::trace_log(plat::LOG_ERROR, "DATA: failed to finalize ZIP archive");
        zip_lib()->zip_discard(za);
    } else if (finished < 0) {
        plat::trace_log(plat::LOG_ERROR, "DATA: failed to get ZIP data");
    }
    zip_lib()->zip_source_free(src);
    if (finished != 1) return 0;

    // One write to a temporary file beside the target, then a rename: a failed
    // export never leaves a partial archive under the chosen name.
    plat::SaveResult written = plat::save_file_atomic(
        path, bytes, static_cast<size_t>(size), keep_existing ? plat::SAVE_NO_REPLACE : plat::SAVE_REPLACE, nullptr, 0);
    // The failing step's errno is still there: the clean-up after it succeeds.
    const int error = errno;
    std::free(bytes);
    if (written != plat::SAVE_OK) {
        why->failure = written == plat::SAVE_EXISTS        ? DATA_FAIL_EXISTS
                       : written == plat::SAVE_NOT_REGULAR ? DATA_FAIL_NOT_REGULAR
                                                           : DATA_FAIL_SYSTEM;
        why->error = why->failure == DATA_FAIL_SYSTEM ? error : 0;
    }
    if (written == plat::SAVE_OPEN_FAILED || written == plat::SAVE_NOT_REGULAR) {
        plat::trace_log(plat::LOG_ERROR, "DATA: failed to open export file: %s", path);
        return 0;
    }
    if (written != plat::SAVE_OK) {
        plat::trace_log(plat::LOG_ERROR, "DATA: failed to write ZIP data");
        return 0;
    }
    *why = DataFailureInfo{};
    plat::trace_log(plat::LOG_INFO, "DATA: exported %d sessions to %s", count, path);
    return 1;
}
