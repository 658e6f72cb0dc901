// Saving, rewriting, renaming and deleting single session files. The file name
// carries the local time of the save and its directory the local date, so the
// tree itself is the index; these functions keep no list of their own.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "data/data.h"
#include "data/data_internal.h"
#include "plat.h"

using namespace data_detail;

int data_save_session(const int *holds, int count, char *out_path, size_t out_size) {
    if (!holds || count < 1 || count > MAX_ROUNDS) return 0;
    char content[CONTENT_SIZE];
    int len = format_session(holds, count, content);
    if (len < 0) return 0;

    // The moment of saving names the file, not the start of the session: a
    // session finished after midnight belongs to the new day.
    struct tm tm;
    if (!local_now(&tm)) return 0;

    char year_dir[PATH_SIZE], month_dir[PATH_SIZE], day_dir[PATH_SIZE], path[PATH_SIZE];
    build_path(year_dir, "%s/%04d", data_root_dir(), tm.tm_year + 1900);
    if (!ensure_dir(year_dir)) return 0;
    build_path(month_dir, "%s/%02d", year_dir, tm.tm_mon + 1);
    if (!ensure_dir(month_dir)) return 0;
    build_path(day_dir, "%s/%02d", month_dir, tm.tm_mday);
    if (!ensure_dir(day_dir)) return 0;
    build_path(path, "%s/velu-%02d%02d%02d", day_dir, tm.tm_hour, tm.tm_min, tm.tm_sec);

    plat::trace_log(plat::LOG_INFO, "DATA: saving session to %s", path);
    // A second save within the same second replaces the first one.
    if (write_file_atomic(path, content, static_cast<size_t>(len), nullptr) != WRITE_OK) {
        plat::trace_log(plat::LOG_ERROR, "DATA: failed to save session to %s", path);
        return 0;
    }
    note_change();
    plat::trace_log(plat::LOG_INFO, "DATA: saved session to %s", path);
    if (out_path && out_size) std::snprintf(out_path, out_size, "%s", path);
    return 1;
}

int data_replace_session(const char *path, const int *holds, int count) {
    if (!path || !path[0] || !holds || static_cast<unsigned>(count) > MAX_ROUNDS) return 0;
    char content[CONTENT_SIZE];
    int len = format_session(holds, count, content);
    // No round left with a hold time: the session itself goes.
    if (len < 0) return data_delete_session(path);

    if (write_file_atomic(path, content, static_cast<size_t>(len), nullptr) != WRITE_OK) {
        plat::trace_log(plat::LOG_ERROR, "DATA: failed to replace session %s", path);
        return 0;
    }
    note_change();
    plat::trace_log(plat::LOG_INFO, "DATA: replaced session %s", path);
    return 1;
}

int data_rename_session(const char *old_path, const char *new_path) {
    if (!old_path || !old_path[0] || !new_path || !new_path[0]) return 0;
    if (std::strcmp(old_path, new_path) == 0) return 1;
    if (!path_exists(old_path) || path_exists(new_path)) return 0;
    // RENAME_NOREPLACE closes the gap between the test above and the move, so
    // another session is never overwritten; file systems without it fall back
    // to the plain rename after the test.
    if (renameat2(AT_FDCWD, old_path, AT_FDCWD, new_path, RENAME_NOREPLACE) != 0) {
        if ((errno != EINVAL && errno != ENOSYS) || std::rename(old_path, new_path) != 0) return 0;
    }
    note_change();
    plat::trace_log(plat::LOG_INFO, "DATA: renamed session %s to %s", old_path, new_path);
    return 1;
}

int data_delete_session(const char *path) {
    if (!path || !path[0]) return 0;
    if (!path_exists(path)) return 1;
    if (::unlink(path) != 0) return 0;
    note_change();
    plat::trace_log(plat::LOG_INFO, "DATA: deleted session %s", path);
    return 1;
}
