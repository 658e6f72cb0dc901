// Saving, rewriting, renaming and deleting single session files. The file name
// carries the local time of the save and its directory the local date, so the
// tree itself is the index; these functions keep no list of their own.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "data/data.h"
#include "data/data_internal.h"
#include "plat.h"

using namespace data_detail;

namespace {

// A save never replaces a session: when the second it would be named after
// already has a file (a time edit moved one there, or the clock went back),
// it takes the next free second. A whole day of taken seconds ends the search.
constexpr int MAX_SECONDS_AHEAD = 24 * 60 * 60;

// Removes the files kept beside a session (its first-contraction marks and
// its program), if any.
void drop_marks(const char *session_path) {
    char marks[PATH_SIZE];
    if (data_contraction_path(session_path, marks, sizeof marks) && ::unlink(marks) == 0) note_change();
    if (data_program_path(session_path, marks, sizeof marks) && ::unlink(marks) == 0) note_change();
}

// The files beside a session follow it to its new name; such files some
// other session left at that name (deleted by a build that knew nothing of
// them) go.
void move_marks(const char *old_session, const char *new_session) {
    using PathOf = int (*)(const char *, char *, size_t);
    for (PathOf path_of : {data_contraction_path, data_program_path}) {
        char from[PATH_SIZE], to[PATH_SIZE];
        if (!path_of(old_session, from, sizeof from) || !path_of(new_session, to, sizeof to)) continue;
        if (std::rename(from, to) == 0)
            note_change();
        else if (::unlink(to) == 0)
            note_change();
    }
}

// Returns 0 after noting why, so a refusal is one statement.
int refuse(DataRefusal *why, DataRefusal reason) {
    if (why) *why = reason;
    return 0;
}

} // namespace

const char *data_refusal_key(int refusal) {
    switch (refusal) {
    case DATA_DONE: return "";
    case DATA_REFUSED_VALUES_TOO_LONG: return "refused_values_too_long";
    case DATA_REFUSED_NAME_TAKEN: return "refused_time_taken";
    case DATA_REFUSED_MISSING: return "refused_session_gone";
    case DATA_REFUSED_PATH_TOO_LONG: return "refused_path_too_long";
    case DATA_REFUSED_DAY_FULL: return "refused_day_full";
    case DATA_REFUSED_INVALID: return "refused_nothing_to_save";
    default: return "refused_write";
    }
}

int data_save_session(const int *holds, int count, char *out_path, size_t out_size, DataRefusal *why) {
    if (why) *why = DATA_DONE;
    if (!holds || count < 1 || count > MAX_ROUNDS) return refuse(why, DATA_REFUSED_INVALID);
    char content[CONTENT_SIZE];
    int len = format_session(holds, count, content);
    if (len < 0) return refuse(why, DATA_REFUSED_INVALID);
    return data_detail::save_dated("velu-", "session", content, static_cast<size_t>(len), out_path, out_size, why);
}

namespace data_detail {

int save_dated(const char *prefix, const char *what, const char *content, size_t len, char *out_path, size_t out_size,
               DataRefusal *why) {
    if (why) *why = DATA_DONE;
    // The moment of saving names the file, not the start of the session: a
    // session finished after midnight belongs to the new day.
    const time_t start = now();
    char day_dir[PATH_SIZE] = "", ensured[PATH_SIZE] = "", path[PATH_SIZE], first[PATH_SIZE] = "";
    for (int ahead = 0; ahead < MAX_SECONDS_AHEAD; ++ahead) {
        time_t t = start + ahead;
        struct tm tm;
        if (!localtime_r(&t, &tm)) return refuse(why, DATA_REFUSED_WRITE);
        char year_dir[PATH_SIZE], month_dir[PATH_SIZE];
        bool fits = build_path(year_dir, "%s/%04d", data_root_dir(), tm.tm_year + 1900) &&
                    build_path(month_dir, "%s/%02d", year_dir, tm.tm_mon + 1) &&
                    build_path(day_dir, "%s/%02d", month_dir, tm.tm_mday) &&
                    build_path(path, "%s/%s%02d%02d%02d", day_dir, prefix, tm.tm_hour, tm.tm_min, tm.tm_sec);
        if (!fits) {
            // Two saves would share whatever a cut name left: refuse instead.
            plat::trace_log(plat::LOG_ERROR, "DATA: failed to save %s: path too long under %s", what, data_root_dir());
            return refuse(why, DATA_REFUSED_PATH_TOO_LONG);
        }
        if (std::strcmp(day_dir, ensured) != 0) {
            if (!ensure_dir(year_dir) || !ensure_dir(month_dir) || !ensure_dir(day_dir))
                return refuse(why, DATA_REFUSED_WRITE);
            std::memcpy(ensured, day_dir, PATH_SIZE);
        }
        if (ahead == 0) {
            std::memcpy(first, path, PATH_SIZE);
            plat::trace_log(plat::LOG_INFO, "DATA: saving %s to %s", what, path);
        }
        plat::SaveResult r = plat::save_file_atomic(path, content, len, plat::SAVE_NO_REPLACE, nullptr, 0);
        if (r == plat::SAVE_EXISTS || r == plat::SAVE_NOT_REGULAR) continue;
        if (r != plat::SAVE_OK) {
            plat::trace_log(plat::LOG_WARNING, "DATA: %s: %s", path, plat::save_result_text(r));
            plat::trace_log(plat::LOG_ERROR, "DATA: failed to save %s to %s", what, path);
            return refuse(why, DATA_REFUSED_WRITE);
        }
        if (ahead > 0) plat::trace_log(plat::LOG_INFO, "DATA: %s already exists, saved in the next free second", first);
        note_change();
        // Marks an older build left behind when it deleted the session once
        // at this second belong to no hold of this one.
        if (std::strcmp(prefix, "velu-") == 0) drop_marks(path);
        plat::trace_log(plat::LOG_INFO, "DATA: saved %s to %s", what, path);
        if (out_path && out_size) std::snprintf(out_path, out_size, "%s", path);
        return 1;
    }
    plat::trace_log(plat::LOG_WARNING, "DATA: no free second after %s", first);
    plat::trace_log(plat::LOG_ERROR, "DATA: failed to save %s to %s", what, first);
    return refuse(why, DATA_REFUSED_DAY_FULL);
}

} // namespace data_detail

int data_replace_session(const char *path, const int *holds, int count, DataRefusal *why) {
    if (why) *why = DATA_DONE;
    if (!path || !path[0] || !holds || static_cast<unsigned>(count) > MAX_ROUNDS)
        return refuse(why, DATA_REFUSED_INVALID);
    if (std::strlen(path) >= PATH_SIZE) return refuse(why, DATA_REFUSED_PATH_TOO_LONG);
    char content[CONTENT_SIZE];
    bool all_written = true;
    int len = format_session(holds, count, content, &all_written);
    // No round left with a hold time: the session itself goes.
    if (len < 0) return data_delete_session(path, why);
    // Values too long for the file (written by some other program) would
    // lose rounds the user never touched: leave the file as it is.
    if (!all_written) {
        plat::trace_log(plat::LOG_WARNING, "DATA: the values of %s do not fit a session file", path);
        plat::trace_log(plat::LOG_ERROR, "DATA: failed to replace session %s", path);
        return refuse(why, DATA_REFUSED_VALUES_TOO_LONG);
    }

    plat::SaveResult r =
        plat::save_file_atomic(path, content, static_cast<size_t>(len), plat::SAVE_REPLACE, nullptr, 0);
    if (r != plat::SAVE_OK) {
        plat::trace_log(plat::LOG_WARNING, "DATA: %s: %s", path, plat::save_result_text(r));
        plat::trace_log(plat::LOG_ERROR, "DATA: failed to replace session %s", path);
        return refuse(why, DATA_REFUSED_WRITE);
    }
    note_change();
    plat::trace_log(plat::LOG_INFO, "DATA: replaced session %s", path);
    return 1;
}

int data_rename_session(const char *old_path, const char *new_path, DataRefusal *why) {
    if (why) *why = DATA_DONE;
    if (!old_path || !old_path[0] || !new_path || !new_path[0]) return refuse(why, DATA_REFUSED_INVALID);
    if (std::strcmp(old_path, new_path) == 0) return 1;
    if (!path_exists(old_path)) return refuse(why, DATA_REFUSED_MISSING);
    if (path_exists(new_path)) return refuse(why, DATA_REFUSED_NAME_TAKEN);
    // RENAME_NOREPLACE closes the gap between the test above and the move, so
    // another session is never overwritten; file systems without it fall back
    // to the plain rename after the test.
    if (renameat2(AT_FDCWD, old_path, AT_FDCWD, new_path, RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return refuse(why, DATA_REFUSED_NAME_TAKEN);
        if (errno == ENOENT) return refuse(why, DATA_REFUSED_MISSING);
        if ((errno != EINVAL && errno != ENOSYS) || std::rename(old_path, new_path) != 0)
            return refuse(why, DATA_REFUSED_WRITE);
    }
    note_change();
    move_marks(old_path, new_path);
    plat::trace_log(plat::LOG_INFO, "DATA: renamed session %s to %s", old_path, new_path);
    return 1;
}

int data_delete_session(const char *path, DataRefusal *why) {
    if (why) *why = DATA_DONE;
    if (!path || !path[0]) return refuse(why, DATA_REFUSED_INVALID);
    // The marks go first: a session left without them is whole, marks left
    // without their session would wait for the next one saved in that second.
    drop_marks(path);
    if (!path_exists(path)) return 1;
    if (::unlink(path) != 0) return refuse(why, DATA_REFUSED_WRITE);
    note_change();
    plat::trace_log(plat::LOG_INFO, "DATA: deleted session %s", path);
    return 1;
}

namespace {

// rename without replacing: RENAME_NOREPLACE where the file system has it,
// else the plain rename after a test. 0, or the errno of the failure.
int rename_no_replace(const char *from, const char *to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (path_exists(to)) return EEXIST;
    return std::rename(from, to) == 0 ? 0 : errno;
}

} // namespace

namespace {

// Renames from to to, replacing what is there; true when done or nothing
// was there to move.
bool move_over(const char *from, const char *to) {
    if (std::rename(from, to) == 0) {
        note_change();
        return true;
    }
    return errno == ENOENT;
}

// Removes path if there; true unless the removal failed.
bool remove_if_there(const char *path) {
    if (::unlink(path) == 0) {
        note_change();
        return true;
    }
    return errno == ENOENT;
}

// A day's free name for a copy kept beside its record: the first free second
// after hhmmss, or before it when the day's end is full. The copy is renamed
// there without replacing anything; ENOENT, another errno or EEXIST (the
// day is full) when it could not be.
int place_in_free_second(const char *path, int dir_len, const char *prefix, int start, char *target) {
    for (int step = 1; step < 2 * 86400; ++step) {
        const int t = step < 86400 - start ? start + step : start - (step - (86400 - start) + 1);
        if (t < 0) break;
        if (!build_path(target, "%.*s%s%02d%02d%02d", dir_len, path, prefix, t / 3600, t / 60 % 60, t % 60))
            return ENAMETOOLONG;
        const int err = rename_no_replace(path, target);
        if (err != EEXIST) return err;
    }
    return EEXIST;
}

int refusal_for(int err) {
    return err == ENOENT         ? DATA_REFUSED_MISSING
           : err == EEXIST       ? DATA_REFUSED_DAY_FULL
           : err == ENAMETOOLONG ? DATA_REFUSED_PATH_TOO_LONG
                                 : DATA_REFUSED_WRITE;
}

// A marks copy standing alone: its holds and marks become what its choice says.
int resolve_marks_copy(const char *path, int dir_len, int start, int choice, char *target, DataRefusal *why) {
    char text[256];
    size_t used = 0;
    int holds[MAX_ROUNDS], marks[MAX_ROUNDS];
    if (plat::read_file_capped(path, text, sizeof text, &used) != plat::READ_OK)
        return refuse(why, DATA_REFUSED_MISSING);
    const int count = data_parse_contraction_lines(text, holds, marks, MAX_ROUNDS);
    if (choice == DATA_CONFLICT_KEEP_THIS) {
        if (!build_path(target, "%.*scont-%02d%02d%02d", dir_len, path, start / 3600, start / 60 % 60, start % 60))
            return refuse(why, DATA_REFUSED_PATH_TOO_LONG);
        if (std::rename(path, target) != 0)
            return refuse(why, errno == ENOENT ? DATA_REFUSED_MISSING : DATA_REFUSED_WRITE);
        note_change();
        return 1;
    }
    // Both: the copy's holds become a session of their own, beside the one
    // of that time, and the marks follow them there.
    if (count <= 0) return refuse(why, DATA_REFUSED_INVALID);
    char content[CONTENT_SIZE];
    const int len = format_session(holds, count, content);
    char session[PATH_SIZE];
    for (int step = 1; step < 86400; ++step) {
        const int t = (start + step) % 86400;
        if (!build_path(session, "%.*svelu-%02d%02d%02d", dir_len, path, t / 3600, t / 60 % 60, t % 60) ||
            !data_contraction_path(session, target, PATH_SIZE))
            return refuse(why, DATA_REFUSED_PATH_TOO_LONG);
        if (path_exists(target)) continue;
        const plat::SaveResult r =
            plat::save_file_atomic(session, content, static_cast<size_t>(len), plat::SAVE_NO_REPLACE, nullptr, 0);
        if (r == plat::SAVE_EXISTS || r == plat::SAVE_NOT_REGULAR) continue;
        if (r != plat::SAVE_OK) return refuse(why, DATA_REFUSED_WRITE);
        note_change();
        if (!move_over(path, target)) return refuse(why, DATA_REFUSED_WRITE);
        std::snprintf(target, PATH_SIZE, "%s", session);
        return 1;
    }
    return refuse(why, DATA_REFUSED_DAY_FULL);
}

} // namespace

int data_resolve_conflict(const char *path, int choice, char *out_path, size_t out_size, DataRefusal *why) {
    if (why) *why = DATA_DONE;
    if (out_path && out_size) out_path[0] = '\0';
    if (!path || !path[0]) return refuse(why, DATA_REFUSED_INVALID);
    const char *slash = std::strrchr(path, '/');
    const char *name = slash ? slash + 1 : path;
    int hour = 0, minute = 0, second = 0, copy = 0;
    const int kind = data_parse_record_name(name, &copy, &hour, &minute, &second);
    if (kind == DATA_RECORD_NONE || !copy) return refuse(why, DATA_REFUSED_INVALID);
    if (!path_exists(path)) return refuse(why, DATA_REFUSED_MISSING);
    const int dir_len = static_cast<int>(name - path);
    const int start = hour * 3600 + minute * 60 + second;

    // A session copy's marks, found before anything moves: its twin, or the
    // marks copy its holds name.
    char copy_marks[PATH_SIZE] = "";
    if (kind == DATA_RECORD_SESSION) {
        int holds[MAX_ROUNDS];
        const int n = data_read_session_file(path, holds, MAX_ROUNDS);
        if (!copy_marks_path(path, holds, n, copy_marks, sizeof copy_marks) || !path_exists(copy_marks))
            copy_marks[0] = '\0';
    }

    if (choice == DATA_CONFLICT_DELETE) {
        // The marks first: a copy left without them is whole.
        if (copy_marks[0] && !remove_if_there(copy_marks)) return refuse(why, DATA_REFUSED_WRITE);
        if (!remove_if_there(path)) return refuse(why, DATA_REFUSED_WRITE);
        plat::trace_log(plat::LOG_INFO, "DATA: deleted conflict copy %s", path);
        return 1;
    }
    char target[PATH_SIZE];
    if (kind == DATA_RECORD_MARKS) {
        if (!resolve_marks_copy(path, dir_len, start, choice, target, why)) return 0;
    } else if (choice == DATA_CONFLICT_KEEP_THIS) {
        // One rename: the record holds either its old values or the copy's,
        // whatever happens meanwhile.
        const char *prefix = kind == DATA_RECORD_TABLE ? "table-" : "velu-";
        if (!build_path(target, "%.*s%s%02d%02d%02d", dir_len, path, prefix, hour, minute, second))
            return refuse(why, DATA_REFUSED_PATH_TOO_LONG);
        if (std::rename(path, target) != 0)
            return refuse(why, errno == ENOENT ? DATA_REFUSED_MISSING : DATA_REFUSED_WRITE);
        note_change();
    } else {
        // Both stay on their day: the copy takes the first free second after
        // its record's, or before it when the day's end is full.
        const int err =
            place_in_free_second(path, dir_len, kind == DATA_RECORD_TABLE ? "table-" : "velu-", start, target);
        if (err != 0) return refuse(why, static_cast<DataRefusal>(refusal_for(err)));
        note_change();
    }
    if (kind == DATA_RECORD_SESSION) {
        // The version kept keeps its own marks, and only those: the copy's
        // go with it to its name, and without any, marks left at that name
        // belong to the other version's holds.
        char marks[PATH_SIZE];
        if (data_contraction_path(target, marks, sizeof marks)) {
            if (copy_marks[0])
                move_over(copy_marks, marks);
            else
                remove_if_there(marks);
        }
    }
    plat::trace_log(plat::LOG_INFO, "DATA: conflict copy %s kept as %s", path, target);
    if (out_path && out_size) std::snprintf(out_path, out_size, "%s", target);
    return 1;
}
