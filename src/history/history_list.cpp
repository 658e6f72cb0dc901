// The list of saved sessions the history shows, kept between frames. Reading
// ten years of session files takes a tenth of a second, far too long for a
// frame, so the list is rebuilt only where the disk changed: on Linux the
// kernel reports changes in the watched directories (inotify); elsewhere, or
// when watches run out, the data store's change counter and a slice of the
// tree's file stamps checked each frame (all of it about once a second) tell.
// A change confined to one day directory, the usual case, rereads that day
// only; a full rebuild reuses every file whose stamp did not move.
//
// Sections, in order: file stamps and the inotify watches; scanning a day and
// the whole tree; rebuilding and refreshing one day or the tree's structure;
// the pending changes (inotify events, the polled slice) and catching up;
// then the public functions.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/inotify.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "data/data.h"
#include "history/history.h"

namespace {

// What polling compares. The modification time and size alone miss a rewrite
// of the same size within the file system's clock tick (a rename right after
// a write, common on ext4); the file's identity and change time catch it.
struct Stamp {
    long long mtime_ns = -1;
    long long ctime_ns = -1;
    long long size = -1;
    unsigned long long inode = 0;
    // A session's first-contraction marks live in a file beside it: the
    // change time of that file (-1 without one) is part of the session's stamp.
    long long marks_ctime_ns = -1;
    bool operator==(const Stamp &o) const {
        return mtime_ns == o.mtime_ns && ctime_ns == o.ctime_ns && size == o.size && inode == o.inode &&
               marks_ctime_ns == o.marks_ctime_ns;
    }
};

Stamp stamp_from(const struct stat &st) {
    Stamp s;
    s.mtime_ns = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    s.ctime_ns = (long long)st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    s.size = (long long)st.st_size;
    s.inode = (unsigned long long)st.st_ino;
    return s;
}

enum Depth { DEPTH_ROOT = 0, DEPTH_YEAR = 1, DEPTH_MONTH = 2, DEPTH_DAY = 3, DEPTH_FILE = 4 };

// A directory or session file of the tree, in scan order: every directory
// comes before what it holds, so a day and its files form one run.
struct Watched {
    std::string path;
    Stamp stamp;
    int depth;
    int year, month, day; // day directories only
};

struct WatchedDir {
    std::string path;
    int depth;
};

struct Cache {
    std::vector<HistoryEntry> entries; // newest first
    std::vector<Watched> watched;      // [0] is the root
    size_t next_check = 1;
    unsigned seen_counter = 0;
    std::string root;
    bool valid = false;
    std::vector<std::string> pending_days; // changed by this program, reread next refresh
    // Session files named by the kernel's reports or changed by this program
    // since the last catch-up: while the kernel reports, the other files of a
    // changed day are known unchanged and not read again (a day may hold
    // thousands).
    std::unordered_set<std::string> changed_files;
    int notify_fd = -1;
    std::unordered_map<int, WatchedDir> notify_dirs; // watch descriptor -> directory
    bool notify_exhausted = false;                   // the kernel ran out of watches: poll from now on
};

Cache g_cache;
// Moves whenever the kept list may have changed, so views that derive
// figures from it know when to derive them again.
unsigned g_generation = 0;
bool g_notify_allowed = true;
size_t g_watch_limit = 0; // tests: watches the kernel pretends to allow (0: its own limit)

// Frames over which the whole tree is checked once when polling.
constexpr size_t kCheckFrames = 60;

// More changed days than this are read in one pass over the tree.
constexpr size_t kMaxDaysOneByOne = 32;

// What a look at the disk found.
enum Found {
    FOUND_DAYS = 0,      // at most some known days changed (queued in pending_days)
    FOUND_STRUCTURE = 1, // a year, month or day directory came or went
    FOUND_ALL = 2,       // track was lost: read everything again
};

Stamp stamp_of(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 ? stamp_from(st) : Stamp{};
}

// Stamps are what polling compares; while the kernel reports changes they
// are not needed, and not taking them saves a stat per file and directory.
bool polling() { return g_cache.notify_fd < 0; }

Stamp stamp_if_polling(const char *path) { return polling() ? stamp_of(path) : Stamp{}; }

// Whether a listed name is a directory, with its stamp when polling.
bool is_day_dir(const char *path, unsigned char d_type, Stamp *stamp) {
    if (!polling() && d_type == DT_DIR) {
        *stamp = Stamp{};
        return true;
    }
    if (d_type != DT_DIR && d_type != DT_UNKNOWN && d_type != DT_LNK) return false;
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    *stamp = polling() ? stamp_from(st) : Stamp{};
    return true;
}

// false when the joined path does not fit; such an entry is passed over.
bool join(char *out, size_t size, const char *dir, const char *name) {
    int n = snprintf(out, size, "%s/%s", dir, name);
    return n >= 0 && (size_t)n < size;
}

// What a rebuild may take over from the list it replaces: each session
// file's stamp and, when it was listed, its entry. A trusted file is taken
// over whatever its stamp: the kernel would have named it had it changed.
struct Known {
    Stamp stamp;
    const HistoryEntry *entry;
    bool trusted = false;
};
using KnownFiles = std::unordered_map<std::string, Known>;

KnownFiles known_files(const std::vector<Watched> &watched, const std::vector<HistoryEntry> &entries,
                       const std::string &prefix) {
    KnownFiles known;
    for (const Watched &w : watched)
        if (w.depth == DEPTH_FILE && w.path.compare(0, prefix.size(), prefix) == 0)
            known[w.path] = Known{w.stamp, nullptr, false};
    for (const HistoryEntry &e : entries) {
        auto it = known.find(e.path);
        if (it != known.end()) it->second.entry = &e;
    }
    return known;
}

// Watches a directory for changes when the kernel offers it; a failure
// (no more watches allowed) drops back to polling for the whole tree.
void notify_add(Cache *c, const char *path, int depth) {
#ifdef __linux__
    if (!c || c->notify_fd < 0) return;
    const bool test_limit = g_watch_limit > 0 && c->notify_dirs.size() >= g_watch_limit;
    int wd = test_limit ? -1
                        : inotify_add_watch(c->notify_fd, path,
                                            IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                                IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (wd < 0) {
        c->notify_exhausted = true;
        close(c->notify_fd);
        c->notify_fd = -1;
        c->notify_dirs.clear();
        return;
    }
    c->notify_dirs[wd] = WatchedDir{path, depth};
#else
    (void)c;
    (void)path;
    (void)depth;
#endif
}

// One entry of a day directory. With watched, records a session file's
// stamp; with known, takes over the entry of a file whose stamp did not move.
void scan_file(const char *fpath, const char *name, int year, int month, int day, std::vector<HistoryEntry> &out,
               std::vector<Watched> *watched, const KnownFiles *known) {
    // Only the names the program writes are records; a longer name that
    // starts with one is a sync tool's (or a move's) copy of that record. A
    // marks file is part of its session, and so is a marks copy that belongs
    // to a session copy; one on its own is listed as a copy of its session.
    int hour, minute, second;
    int conflict = 0;
    const int kind = data_parse_record_name(name, &conflict, &hour, &minute, &second);
    if (kind == DATA_RECORD_NONE || (kind == DATA_RECORD_MARKS && (!conflict || !data_contraction_copy_alone(fpath))))
        return;
    const bool table = kind == DATA_RECORD_TABLE;
    Stamp stamp;
    if (watched) {
        stamp = stamp_if_polling(fpath);
        char marks[512];
        struct stat mst;
        if (polling() && data_contraction_path(fpath, marks, sizeof marks) && stat(marks, &mst) == 0)
            stamp.marks_ctime_ns = (long long)mst.st_ctim.tv_sec * 1000000000LL + mst.st_ctim.tv_nsec;
        watched->push_back(Watched{fpath, stamp, DEPTH_FILE, 0, 0, 0});
    }
    if (known) {
        auto it = known->find(fpath);
        if (it != known->end() && (it->second.trusted || (it->second.stamp == stamp && stamp.mtime_ns >= 0))) {
            if (it->second.entry) out.push_back(*it->second.entry);
            return; // unchanged, and listed only if it was before
        }
    }
    HistoryEntry e;
    memset(&e, 0, sizeof e);
    snprintf(e.path, sizeof e.path, "%s", fpath);
    e.year = year;
    e.month = month;
    e.day = day;
    e.hour = hour;
    e.minute = minute;
    e.second = second;
    e.conflict = conflict;
    if (table)
        history_read_table(e.path, &e);
    else if (kind == DATA_RECORD_MARKS)
        history_read_marks_copy(e.path, &e);
    else
        history_read_session(e.path, &e);
    if (e.hold_count == 0) return;
    out.push_back(e);
}

// Lists one day directory again on its own (a change reported inside it).
void scan_day(const char *dpath, int year, int month, int day, std::vector<HistoryEntry> &out,
              std::vector<Watched> *watched, const KnownFiles *known) {
    DIR *dd = opendir(dpath);
    if (!dd) return;
    while (dirent *fe = readdir(dd)) {
        if (fe->d_name[0] == '.') continue;
        char fpath[512];
        if (!join(fpath, sizeof fpath, dpath, fe->d_name)) continue;
        scan_file(fpath, fe->d_name, year, month, day, out, watched, known);
    }
    closedir(dd);
}

// Lists the whole tree into out (unsorted), over the store's own walk, so
// the history lists exactly the folders an export or the Data tab's count
// goes through. With c, also records the stamps and watches of the cache.
void scan_tree(const char *root, std::vector<HistoryEntry> &out, Cache *c, const KnownFiles *known) {
    out.clear();
    struct Scan {
        std::vector<HistoryEntry> *out;
        Cache *c;
        const KnownFiles *known;
    } scan{&out, c, known};
    if (c) c->watched.push_back(Watched{root, stamp_of(root), DEPTH_ROOT, 0, 0, 0});
    DataTreeVisitor visitor{};
    visitor.user = &scan;
    visitor.folder = [](const char *path, int depth, int year, int month, int day, void *user) {
        Scan *sc = static_cast<Scan *>(user);
        static const int kDepths[] = {DEPTH_ROOT, DEPTH_YEAR, DEPTH_MONTH, DEPTH_DAY};
        const int d = kDepths[depth];
        if (sc->c) {
            if (d == DEPTH_YEAR || d == DEPTH_MONTH)
                sc->c->watched.push_back(Watched{path, stamp_of(path), d, 0, 0, 0});
            else if (d == DEPTH_DAY)
                sc->c->watched.push_back(Watched{path, stamp_if_polling(path), d, year, month, day});
        }
        notify_add(sc->c, path, d);
        // The store's walk hands over sessions and their copies only: a
        // day's tables and the copies of tables and marks are listed here.
        if (d == DEPTH_DAY) {
            auto listed = [](const char *fpath, const char *name, int y, int m, int dd, void *u) {
                Scan *s2 = static_cast<Scan *>(u);
                scan_file(fpath, name, y, m, dd, *s2->out, s2->c ? &s2->c->watched : nullptr, s2->known);
            };
            data_list_day_tables(path, listed, year, month, day, sc);
            data_list_day_copies(path, listed, year, month, day, sc);
        }
        return true;
    };
    visitor.file = [](const char *path, const char *name, int year, int month, int day, void *user) {
        Scan *sc = static_cast<Scan *>(user);
        scan_file(path, name, year, month, day, *sc->out, sc->c ? &sc->c->watched : nullptr, sc->known);
    };
    data_walk_tree(root, visitor);
}

void close_notify(Cache *c) {
#ifdef __linux__
    if (c->notify_fd >= 0) close(c->notify_fd);
#endif
    c->notify_fd = -1;
    c->notify_dirs.clear();
}

void rebuild() {
    const char *root = data_root_dir();
    std::vector<HistoryEntry> old_entries = std::move(g_cache.entries);
    std::vector<Watched> old_watched = std::move(g_cache.watched);
    // Stamps of an earlier tree under another root mean nothing here.
    bool same_root = g_cache.valid && g_cache.root == (root ? root : "");
    KnownFiles known;
    if (same_root) known = known_files(old_watched, old_entries, std::string());
    g_cache.entries.clear();
    g_cache.watched.clear();
    g_cache.root = root ? root : "";
    close_notify(&g_cache);
#ifdef __linux__
    if (!same_root) g_cache.notify_exhausted = false;
    if (g_notify_allowed && !g_cache.notify_exhausted) g_cache.notify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
#endif
    scan_tree(g_cache.root.c_str(), g_cache.entries, &g_cache, same_root ? &known : nullptr);
    // Without a watch on the root nothing would ever be reported: poll instead.
    if (g_cache.notify_dirs.empty()) close_notify(&g_cache);
    std::sort(g_cache.entries.begin(), g_cache.entries.end(), history_compare_newest_first);
    g_cache.next_check = 1;
    g_cache.seen_counter = data_change_counter();
    g_cache.pending_days.clear();
    g_cache.changed_files.clear();
    g_cache.valid = true;
    g_generation++;
}

// Rereads one day directory and puts its sessions in place in the list;
// false when the day is not (or no longer) a directory of the kept tree.
bool refresh_day(const std::string &day_path) {
    std::vector<Watched> &w = g_cache.watched;
    size_t at = 0;
    while (at < w.size() && !(w[at].depth == DEPTH_DAY && w[at].path == day_path)) at++;
    if (at == w.size()) return false;
    struct stat st;
    if (stat(day_path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    size_t end = at + 1;
    while (end < w.size() && w[end].depth == DEPTH_FILE) end++;

    const std::string prefix = day_path + "/";
    std::vector<Watched> old_files(w.begin() + (long)at + 1, w.begin() + (long)end);
    std::vector<HistoryEntry> &list = g_cache.entries;
    auto has_prefix = [&](const HistoryEntry &e) { return strncmp(e.path, prefix.c_str(), prefix.size()) == 0; };
    auto first = std::find_if(list.begin(), list.end(), has_prefix);
    auto last = std::find_if_not(first, list.end(), has_prefix);
    std::vector<HistoryEntry> old_day(first, last);
    KnownFiles known = known_files(old_files, old_day, prefix);
    if (!polling())
        for (auto &[path, k] : known) k.trusted = !g_cache.changed_files.count(path);

    std::vector<HistoryEntry> fresh;
    std::vector<Watched> files;
    const Watched day = w[at];
    scan_day(day_path.c_str(), day.year, day.month, day.day, fresh, &files, &known);
    std::sort(fresh.begin(), fresh.end(), history_compare_newest_first);

    w[at].stamp = stamp_if_polling(day_path.c_str());
    w.erase(w.begin() + (long)at + 1, w.begin() + (long)end);
    w.insert(w.begin() + (long)at + 1, files.begin(), files.end());
    if (g_cache.next_check >= w.size()) g_cache.next_check = 1;

    g_generation++;
    list.erase(first, last);
    if (!fresh.empty()) {
        auto pos = std::lower_bound(list.begin(), list.end(), fresh.front(), history_compare_newest_first);
        list.insert(pos, fresh.begin(), fresh.end());
    }
    return true;
}

// Lists the years, months and days again after one of them came or went.
// A day already known keeps its sessions and stamps (a change inside it is
// reported or polled on its own); only new days are read. false when the
// root cannot be listed.
bool refresh_structure() {
    const std::string &root = g_cache.root;
    struct stat root_st;
    if (stat(root.c_str(), &root_st) != 0 || !S_ISDIR(root_st.st_mode)) return false;
    std::vector<Watched> old_watched = std::move(g_cache.watched);
    std::vector<HistoryEntry> old_entries = std::move(g_cache.entries);
    g_cache.watched.clear();
    g_cache.entries.clear();

    // Each known day's place among the old stamps and the old entries.
    struct OldDay {
        size_t at, files_end;
        size_t first = 0, last = 0;
    };
    std::unordered_map<std::string, OldDay> old_days;
    for (size_t i = 0; i < old_watched.size(); i++) {
        const Watched &w = old_watched[i];
        if (w.depth != DEPTH_DAY) continue;
        size_t end = i + 1;
        while (end < old_watched.size() && old_watched[end].depth == DEPTH_FILE) end++;
        old_days[w.path] = OldDay{i, end};
    }
    for (size_t i = 0; i < old_entries.size();) {
        const char *slash = strrchr(old_entries[i].path, '/');
        std::string day(old_entries[i].path, slash ? (size_t)(slash - old_entries[i].path) : 0);
        size_t j = i + 1;
        while (j < old_entries.size() && strncmp(old_entries[j].path, day.c_str(), day.size()) == 0 &&
               old_entries[j].path[day.size()] == '/')
            j++;
        auto it = old_days.find(day);
        if (it != old_days.end()) {
            it->second.first = i;
            it->second.last = j;
        }
        i = j;
    }

    // A directory removed and made again under the same name lost its watch:
    // it is watched again, and as a day it is read again.
    const bool notify = g_cache.notify_fd >= 0;
    std::unordered_set<std::string> live;
    for (const auto &[wd, dir] : g_cache.notify_dirs) live.insert(dir.path);

    struct Day {
        std::string path;
        int year, month, day;
        unsigned char d_type;
    };
    std::vector<Day> days;
    g_cache.watched.push_back(Watched{root, stamp_of(root.c_str()), DEPTH_ROOT, 0, 0, 0});
    struct Walk {
        bool notify;
        const std::unordered_set<std::string> *live;
        std::vector<Day> *days;
    } walk{notify, &live, &days};
    DataTreeVisitor visitor{};
    visitor.user = &walk;
    visitor.folder = [](const char *path, int depth, int year, int month, int day, void *user) {
        Walk *w = static_cast<Walk *>(user);
        if (depth == 1 || depth == 2) {
            const int d = depth == 1 ? DEPTH_YEAR : DEPTH_MONTH;
            g_cache.watched.push_back(Watched{path, stamp_of(path), d, 0, 0, 0});
            if (w->notify && !w->live->count(path)) notify_add(&g_cache, path, d);
        } else if (depth == 3) {
            // Days are read below, newest first, each only if it is new.
            w->days->push_back(Day{path, year, month, day, DT_DIR});
            return false;
        }
        return true;
    };
    data_walk_tree(root.c_str(), visitor);

    // Newest day first: every day's sessions are already in order, so the
    // list comes out sorted.
    std::sort(days.begin(), days.end(), [](const Day &a, const Day &b) { return a.path > b.path; });
    for (const Day &d : days) {
        auto it = old_days.find(d.path);
        if (it != old_days.end() && (!notify || live.count(d.path))) {
            const OldDay &o = it->second;
            g_cache.watched.insert(g_cache.watched.end(), std::make_move_iterator(old_watched.begin() + (long)o.at),
                                   std::make_move_iterator(old_watched.begin() + (long)o.files_end));
            g_cache.entries.insert(g_cache.entries.end(), old_entries.begin() + (long)o.first,
                                   old_entries.begin() + (long)o.last);
            continue;
        }
        Stamp stamp;
        if (!is_day_dir(d.path.c_str(), d.d_type, &stamp)) continue;
        g_cache.watched.push_back(Watched{d.path, stamp, DEPTH_DAY, d.year, d.month, d.day});
        notify_add(&g_cache, d.path.c_str(), DEPTH_DAY);
        std::vector<HistoryEntry> fresh;
        scan_day(d.path.c_str(), d.year, d.month, d.day, fresh, &g_cache.watched, nullptr);
        std::sort(fresh.begin(), fresh.end(), history_compare_newest_first);
        g_cache.entries.insert(g_cache.entries.end(), fresh.begin(), fresh.end());
    }
    // Watches of directories that went are dropped by the kernel itself.
    g_cache.next_check = 1;
    g_generation++;
    return true;
}

std::string parent_of(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void add_pending(const std::string &day) {
    auto &p = g_cache.pending_days;
    if (std::find(p.begin(), p.end(), day) == p.end()) p.push_back(day);
}

// Rereads every day waiting for it. A day that is not (or no longer) a
// directory of the kept tree does not stop the others: it is noted, and the
// caller lists the structure again.
Found apply_pending() {
    std::vector<std::string> days = std::move(g_cache.pending_days);
    g_cache.pending_days.clear();
    // Past a few dozen days (an import, a restored backup) one pass over the
    // whole tree is cheaper than finding each day's place in the list.
    if (days.size() > kMaxDaysOneByOne) return FOUND_ALL;
    Found found = FOUND_DAYS;
    for (const std::string &d : days)
        if (!refresh_day(d)) found = FOUND_STRUCTURE;
    g_cache.changed_files.clear();
    return found;
}

// Reads what the kernel reported: changed days go to pending_days.
Found drain_notify() {
    Found found = FOUND_DAYS;
#ifdef __linux__
    alignas(struct inotify_event) char buf[16384];
    for (;;) {
        ssize_t n = read(g_cache.notify_fd, buf, sizeof buf);
        if (n <= 0) break;
        for (char *p = buf; p < buf + n;) {
            const struct inotify_event *ev = reinterpret_cast<const struct inotify_event *>(p);
            p += sizeof(struct inotify_event) + ev->len;
            if (ev->mask & IN_Q_OVERFLOW) return FOUND_ALL;
            auto it = g_cache.notify_dirs.find(ev->wd);
            if (it == g_cache.notify_dirs.end()) continue; // a watch already dropped
            if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                if (it->second.depth == DEPTH_ROOT) return FOUND_ALL;
                if (ev->mask & IN_IGNORED) g_cache.notify_dirs.erase(it);
                found = FOUND_STRUCTURE;
                continue;
            }
            const WatchedDir &dir = it->second;
            if (dir.depth == DEPTH_DAY) {
                if (ev->len) g_cache.changed_files.insert(dir.path + "/" + ev->name);
                // A change to a session's marks or program is a change to the session.
                if (ev->len && (data_parse_contraction_name(ev->name, nullptr, nullptr, nullptr) ||
                                data_parse_program_name(ev->name, nullptr, nullptr, nullptr)))
                    g_cache.changed_files.insert(dir.path + "/velu-" + (ev->name + 5));
                add_pending(dir.path);
                if (g_cache.pending_days.size() > kMaxDaysOneByOne) return FOUND_ALL;
                continue;
            }
            // Above the days only a new or vanished year, month or day matters
            // (the settings file beside the years changes often).
            const char *name = ev->len ? ev->name : "";
            if (is_all_digits(name, dir.depth == DEPTH_ROOT ? 4 : 2)) found = FOUND_STRUCTURE;
        }
    }
#endif
    return found;
}

// One slice of the polled stamps (the root's every time). A changed day or
// file queues its day.
Found poll_slice() {
    std::vector<Watched> &w = g_cache.watched;
    if (w.empty() || !(stamp_of(w[0].path.c_str()) == w[0].stamp)) return FOUND_STRUCTURE;
    size_t n = w.size() - 1;
    size_t slice = n / kCheckFrames + 1;
    for (size_t i = 0; i < slice && n > 0; i++) {
        if (g_cache.next_check >= w.size()) g_cache.next_check = 1;
        const Watched &x = w[g_cache.next_check];
        g_cache.next_check++;
        if (stamp_of(x.path.c_str()) == x.stamp) continue;
        if (x.depth == DEPTH_FILE)
            add_pending(parent_of(x.path));
        else if (x.depth == DEPTH_DAY)
            add_pending(x.path);
        else
            return FOUND_STRUCTURE;
    }
    return FOUND_DAYS;
}

// Brings the kept list up to what was found. The structure is listed first
// (days that came or went), then every changed day is reread; a changed day
// the structure did not know yet means it changed again meanwhile, so the
// structure is listed once more (new days are read whole there).
void catch_up(Found found) {
    if (found == FOUND_ALL) {
        rebuild();
        return;
    }
    if (found == FOUND_STRUCTURE && !refresh_structure()) {
        rebuild();
        return;
    }
    Found days = apply_pending();
    if (days == FOUND_ALL || (days == FOUND_STRUCTURE && !refresh_structure())) rebuild();
}

} // namespace

void history_scan(std::vector<HistoryEntry> &out) {
    const char *root = data_root_dir();
    scan_tree(root ? root : "", out, nullptr, nullptr);
    std::sort(out.begin(), out.end(), history_compare_newest_first);
}

void history_refresh() {
    const char *root = data_root_dir();
    if (!g_cache.valid || g_cache.root != (root ? root : "")) {
        rebuild();
        return;
    }
    if (g_cache.notify_fd >= 0) {
        catch_up(drain_notify());
        return;
    }
    // Polling: a change by the data store that this module did not account
    // for can lie anywhere, so everything is listed again (unchanged files
    // are not reread).
    if (data_change_counter() != g_cache.seen_counter) {
        rebuild();
        return;
    }
    catch_up(poll_slice());
}

void history_note_own_change(const char *path, unsigned counter_before) {
    if (!path || !g_cache.valid) return;
    // The counter moved only by this change: the reread of its day covers it.
    if (counter_before == g_cache.seen_counter) g_cache.seen_counter = data_change_counter();
    g_cache.changed_files.insert(path);
    add_pending(parent_of(path));
}

const std::vector<HistoryEntry> &history_entries() { return g_cache.entries; }

unsigned history_generation() { return g_generation; }

void history_invalidate() {
    g_generation++;
    g_cache.valid = false;
    g_cache.notify_exhausted = false;
    g_cache.entries.clear();
    g_cache.watched.clear();
    g_cache.pending_days.clear();
    g_cache.changed_files.clear();
    close_notify(&g_cache);
}

void history_set_notify_for_test(int mode) {
    g_notify_allowed = mode != 0;
    g_watch_limit = mode == 2 ? 3 : 0;
    history_invalidate();
}

int history_uses_notify() { return g_cache.notify_fd >= 0; }

const HistoryEntry *history_find_entry(const char *path) {
    if (!path || !path[0]) return nullptr;
    for (const HistoryEntry &e : g_cache.entries)
        if (strcmp(e.path, path) == 0) return &e;
    return nullptr;
}
