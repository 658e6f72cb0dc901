// The walk over every session file, in date order, and the figures built on
// it (count, size, presence) plus deleting everything. The Data tab's figures
// walk on a worker thread while the frame thread may walk for an export or a
// delete-all, so a walk keeps all of its state (buffers included) on its own
// stack. It opens each directory once, relative to its parent, instead of
// probing whole paths: a tree of ten years holds thousands of day folders.

#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "data/data.h"
#include "data/data_internal.h"
#include "plat.h"

using namespace data_detail;

namespace {

constexpr int FIRST_YEAR = 1970;
constexpr int LAST_YEAR = 2100;

// One visit: the day directory (open, for calls relative to it), the entry's
// name in it and its full path (null when that path does not fit a path
// buffer: such a file is counted and sized by name, but never handed to a
// visitor under a cut name). An inner visitor returns false to stop the walk.
struct Visit {
    int day_fd;
    const char *name;
    const char *path;
    int year, month, day;
};
using InnerVisitor = bool (*)(const Visit &v, void *ctx);

int open_subdir(int parent_fd, const char *name) {
    return ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The per-walk scratch space: the names of one day and the raw directory
// entries they are read from. One per walk, never shared between walks.
struct DayBuffer {
    std::vector<std::string> names;
#ifdef __linux__
    alignas(8) char raw[16384];
#endif
};

// Lists a day directory completely before any visit, so a visitor may delete
// or rename entries without disturbing the listing. Reads the entries straight
// from the open directory, without a second descriptor or a stream around it:
// a walk lists every day folder of every year.
void list_day(int day_fd, DayBuffer &buf) {
    std::vector<std::string> &names = buf.names;
    names.clear();
#ifdef __linux__
    for (;;) {
        ssize_t n = ::getdents64(day_fd, buf.raw, sizeof buf.raw);
        if (n <= 0) break;
        for (ssize_t off = 0; off < n;) {
            const auto *e = reinterpret_cast<const struct dirent64 *>(buf.raw + off);
            if (std::strncmp(e->d_name, "velu-", 5) == 0) names.emplace_back(e->d_name);
            off += e->d_reclen;
        }
    }
#else
    int fd = ::dup(day_fd);
    if (fd < 0) return;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent *e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, "velu-", 5) == 0) names.emplace_back(e->d_name);
    }
    ::closedir(dir);
#endif
}

// Returns false when the visitor stopped the walk.
bool walk_day(int day_fd, const char *day_path, int y, int m, int d, DayBuffer &buf, InnerVisitor visit, void *ctx) {
    list_day(day_fd, buf);
    char path[PATH_SIZE];
    for (const std::string &name : buf.names) {
        bool fits = day_path[0] && build_path(path, "%s/%s", day_path, name.c_str());
        if (!visit(Visit{day_fd, name.c_str(), fits ? path : nullptr, y, m, d}, ctx)) return false;
    }
    return true;
}

// Told of each folder the walk enters (depth 0 root, 1 year, 2 month, 3 day;
// path "" when it does not fit a path buffer); false keeps the walk out of it.
using FolderVisitor = bool (*)(const char *path, int depth, int y, int m, int d, void *ctx);

void walk_at(const char *root, InnerVisitor visit, void *ctx, FolderVisitor folder = nullptr) {
    int root_fd = open_subdir(AT_FDCWD, root);
    if (root_fd < 0) return;
    if (folder && !folder(root, 0, 0, 0, 0, ctx)) {
        ::close(root_fd);
        return;
    }
    auto buf = std::make_unique<DayBuffer>();
    char name[16], year_path[PATH_SIZE], month_path[PATH_SIZE], day_path[PATH_SIZE];
    bool go_on = true;
    for (int y = FIRST_YEAR; y <= LAST_YEAR && go_on; ++y) {
        std::snprintf(name, sizeof name, "%04d", y);
        int year_fd = open_subdir(root_fd, name);
        if (year_fd < 0) continue;
        if (!build_path(year_path, "%s/%s", root, name)) year_path[0] = '\0';
        if (folder && !folder(year_path, 1, y, 0, 0, ctx)) {
            ::close(year_fd);
            continue;
        }
        for (int m = 1; m <= 12 && go_on; ++m) {
            std::snprintf(name, sizeof name, "%02d", m);
            int month_fd = open_subdir(year_fd, name);
            if (month_fd < 0) continue;
            if (!year_path[0] || !build_path(month_path, "%s/%s", year_path, name)) month_path[0] = '\0';
            if (folder && !folder(month_path, 2, y, m, 0, ctx)) {
                ::close(month_fd);
                continue;
            }
            for (int d = 1; d <= 31 && go_on; ++d) {
                std::snprintf(name, sizeof name, "%02d", d);
                int day_fd = open_subdir(month_fd, name);
                if (day_fd < 0) continue;
                if (!month_path[0] || !build_path(day_path, "%s/%s", month_path, name)) day_path[0] = '\0';
                if (!folder || folder(day_path, 3, y, m, d, ctx))
                    go_on = walk_day(day_fd, day_path, y, m, d, *buf, visit, ctx);
                ::close(day_fd);
            }
            ::close(month_fd);
        }
        ::close(year_fd);
    }
    ::close(root_fd);
}

void walk(InnerVisitor visit, void *ctx) { walk_at(data_root_dir(), visit, ctx); }

struct PlainCtx {
    SessionVisitor visitor;
    void *user;
};
struct DatedCtx {
    DatedSessionVisitor visitor;
    void *user;
};

} // namespace

void data_walk_tree(const char *root, const DataTreeVisitor &visitor) {
    if (!root) return;
    struct Ctx {
        const DataTreeVisitor *v;
    } ctx{&visitor};
    auto folder = [](const char *path, int depth, int y, int m, int d, void *c) {
        const DataTreeVisitor *v = static_cast<Ctx *>(c)->v;
        if (!path[0]) return false;
        return !v->folder || v->folder(path, depth, y, m, d, v->user);
    };
    auto file = [](const Visit &visit, void *c) {
        const DataTreeVisitor *v = static_cast<Ctx *>(c)->v;
        if (visit.path && v->file) v->file(visit.path, visit.name, visit.year, visit.month, visit.day, v->user);
        return true;
    };
    walk_at(root, file, &ctx, folder);
}

void data_walk_sessions(SessionVisitor visitor, void *user) {
    if (!visitor) return;
    PlainCtx ctx{visitor, user};
    walk(
        [](const Visit &v, void *c) {
            auto *p = static_cast<PlainCtx *>(c);
            return !v.path || p->visitor(v.path, p->user) != 0;
        },
        &ctx);
}

void data_walk_sessions_dated(DatedSessionVisitor visitor, void *user) {
    if (!visitor) return;
    DatedCtx ctx{visitor, user};
    walk(
        [](const Visit &v, void *c) {
            auto *p = static_cast<DatedCtx *>(c);
            return !v.path || p->visitor(v.path, v.year, v.month, v.day, p->user) != 0;
        },
        &ctx);
}

int data_count_sessions() {
    int count = 0;
    walk(
        [](const Visit &, void *c) {
            ++*static_cast<int *>(c);
            return true;
        },
        &count);
    return count;
}

long long data_total_size() {
    long long total = 0;
    data_count_and_size_at(data_root_dir(), nullptr, &total);
    return total;
}

void data_count_and_size_at(const char *root, int *count, long long *bytes) {
    data_count_size_conflicts_at(root, count, bytes, nullptr);
}

void data_count_size_conflicts_at(const char *root, int *count, long long *bytes, int *conflicts) {
    struct Totals {
        int count;
        long long bytes;
        int conflicts;
    } totals{0, 0, 0};
    if (root && root[0]) {
        walk_at(
            root,
            [](const Visit &v, void *c) {
                auto *t = static_cast<Totals *>(c);
                t->count++;
                if (data_parse_conflict_name(v.name, nullptr, nullptr, nullptr)) t->conflicts++;
                struct stat st;
                if (::fstatat(v.day_fd, v.name, &st, 0) == 0 && st.st_size > 0) t->bytes += st.st_size;
                return true;
            },
            &totals);
    }
    if (count) *count = totals.count;
    if (bytes) *bytes = totals.bytes;
    if (conflicts) *conflicts = totals.conflicts;
}

int data_has_sessions() {
    int found = 0;
    walk(
        [](const Visit &, void *c) {
            *static_cast<int *>(c) = 1;
            return false;
        },
        &found);
    return found;
}

int data_has_records() {
    if (data_has_sessions()) return 1;
    // Tables and the copies of tables and marks are listed day by day; the
    // first one found ends the search.
    struct Found {
        int any = 0;
    } found;
    DataTreeVisitor v{};
    v.user = &found;
    v.folder = [](const char *path, int depth, int year, int month, int day, void *u) {
        Found *f = static_cast<Found *>(u);
        if (f->any) return false;
        if (depth < 3) return true;
        auto note = [](const char *, const char *, int, int, int, void *user) { static_cast<Found *>(user)->any = 1; };
        data_list_day_tables(path, note, year, month, day, f);
        if (!f->any) data_list_day_copies(path, note, year, month, day, f);
        return false;
    };
    data_walk_tree(data_root_dir(), v);
    return found.any;
}

long long data_delete_all_sessions() {
    long long deleted = 0;
    walk(
        [](const Visit &v, void *c) {
            if (::unlinkat(v.day_fd, v.name, 0) == 0) {
                ++*static_cast<long long *>(c);
                note_change();
            }
            // The session's first-contraction marks and program go with it.
            if (data_parse_record_name(v.name, nullptr, nullptr, nullptr, nullptr) == DATA_RECORD_SESSION) {
                const std::string marks = std::string("cont-") + (v.name + 5);
                ::unlinkat(v.day_fd, marks.c_str(), 0);
                const std::string program = std::string("prog-") + (v.name + 5);
                ::unlinkat(v.day_fd, program.c_str(), 0);
            }
            return true;
        },
        &deleted);
    if (deleted > 0) plat::trace_log(plat::LOG_INFO, "DATA: deleted %lld session files", deleted);
    // The breath-hold tables are the user's data too: everything goes.
    long long tables = 0;
    data_walk_tables_at(
        data_root_dir(),
        [](const char *path, const char *, int, int, int, void *c) {
            if (::unlink(path) == 0) {
                ++*static_cast<long long *>(c);
                note_change();
            }
        },
        &tables);
    if (tables > 0) plat::trace_log(plat::LOG_INFO, "DATA: deleted %lld table files", tables);
    // So are the copies a sync tool or a move left of tables and marks.
    long long copies = 0;
    data_walk_copies_at(
        data_root_dir(),
        [](const char *path, const char *, int, int, int, void *c) {
            if (::unlink(path) == 0) {
                ++*static_cast<long long *>(c);
                note_change();
            }
        },
        &copies);
    if (copies > 0) plat::trace_log(plat::LOG_INFO, "DATA: deleted %lld copies of tables and marks", copies);
    return deleted;
}

namespace {

bool all_digits(const char *s, size_t n) {
    if (std::strlen(s) != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// A temporary file is a leftover only when nobody can still be writing it:
// another copy of the program may be saving at this very moment. A live write
// holds a lock on its file until the rename; the age covers the instant
// between the file's creation and its lock, and writers of older versions,
// which took no lock. Only a plain file is a temporary file of ours, whatever
// its name.
bool is_abandoned_temp(int dir_fd, const char *name) {
    int fd = ::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool abandoned = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                     std::time(nullptr) - st.st_mtime >= STALE_TEMP_AGE_SECONDS && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd); // lets go of the lock too
    return abandoned;
}

// Removes the leftovers in one open directory; with depth > 0, also in its
// subdirectories of the dated form (four digits for years, two below).
int remove_temps_in(int dir_fd, int depth) {
    int fd = ::dup(dir_fd);
    if (fd < 0) return 0;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    std::vector<std::string> temps, subdirs;
    while (const dirent *e = ::readdir(dir)) {
        if (is_stale_temp_name(e->d_name))
            temps.emplace_back(e->d_name);
        else if (depth > 0 && all_digits(e->d_name, depth == 3 ? 4 : 2))
            subdirs.emplace_back(e->d_name);
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string &t : temps)
        if (is_abandoned_temp(dir_fd, t.c_str()) && ::unlinkat(dir_fd, t.c_str(), 0) == 0) ++removed;
    for (const std::string &d : subdirs) {
        int sub = ::openat(dir_fd, d.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        removed += remove_temps_in(sub, depth - 1);
        ::close(sub);
    }
    return removed;
}

} // namespace

int data_remove_stale_temp_files() {
    // The settings file lives in the root beside the years; sessions in days.
    int root_fd = open_subdir(AT_FDCWD, data_root_dir());
    if (root_fd < 0) return 0;
    int removed = remove_temps_in(root_fd, 3);
    ::close(root_fd);
    if (removed > 0) plat::trace_log(plat::LOG_INFO, "DATA: removed %d temporary files of interrupted writes", removed);
    return removed;
}
