// Moving the data into a folder of the user's choice. Years of history move
// here, perhaps into a sync folder another machine already fills, so the
// order of the steps is the safety: every file is written beside its place
// and renamed into it (the store's atomic save), read back and compared;
// the pointer that makes the new folder the data folder is written only once
// everything has arrived, and the old files are removed only after that.
//
// Only what the program owns moves: its year/month/day tree with the files it
// writes there, its settings and programs files with their copies. Anything
// else in either folder is somebody else's: it stays where it is and is never
// removed, and a chosen folder that holds such things gets the data in a
// folder of its own. A journal in the default folder records the move while
// it runs (the files it created, then the files it carries), so a move killed
// at any moment is finished or taken back at the next start, before anything
// else reads either folder.
//
// Sections: names of the tree; the listing; the journal; placing one file;
// the check and the destination; the job's steps; the recovery at start.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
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

void (*g_hook)(int stage, int count) = nullptr;

void hook(int stage, int count) {
    if (g_hook) g_hook(stage, count);
}

// ---- Names of the tree ----

bool digits(const std::string &s, size_t n) {
    if (s.size() != n) return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    return true;
}

bool year_name(const std::string &s) { return digits(s, 4); }
bool month_name(const std::string &s) { return digits(s, 2) && s >= "01" && s <= "12"; }
bool day_name(const std::string &s) { return digits(s, 2) && s >= "01" && s <= "31"; }

// prefix + HHMMSS at the start of name, a real time of day; the rest of the
// name (a conflict copy's mark) may be anything.
bool timed_name(const std::string &name, const char *prefix) {
    const size_t n = std::strlen(prefix);
    if (name.compare(0, n, prefix) != 0 || name.size() < n + 6) return false;
    const std::string as_session = "velu-" + name.substr(n, 6);
    return data_parse_session_name(as_session.c_str(), nullptr, nullptr, nullptr) != 0;
}

// An earlier build's merge put its mark in front of a name that is no
// session's: "moved-YYYY-MM-DD[-N]-velu-071502~". The mark and the name.
bool old_form(const std::string &name, std::string *mark, std::string *rest) {
    if (name.compare(0, 6, "moved-") != 0 || name.size() < 18 || name[16] != '-') return false;
    *mark = name.substr(0, 16);
    size_t at = 17;
    size_t digits_end = at;
    while (digits_end < name.size() && name[digits_end] >= '0' && name[digits_end] <= '9') ++digits_end;
    if (digits_end > at && digits_end < name.size() && name[digits_end] == '-') {
        *mark += "-" + name.substr(at, digits_end - at);
        at = digits_end + 1;
    }
    *rest = name.substr(at);
    return !rest->empty();
}

// What the program keeps in a day folder: sessions, tables, marks, and the
// copies sync tools and earlier merges made of them.
bool day_file_name(const std::string &name) {
    if (timed_name(name, "velu-") || timed_name(name, "table-") || timed_name(name, "cont-")) return true;
    std::string mark, rest;
    return old_form(name, &mark, &rest) && day_file_name(rest);
}

// The settings and programs files at the top, with their copies
// ("settings.ini.moved-...", "settings.sync-conflict-....ini").
bool top_file_name(const std::string &name) {
    return (name.compare(0, 8, "settings") == 0 || name.compare(0, 8, "programs") == 0) &&
           name.find(".ini") != std::string::npos;
}

// The program's own files at the top that stay where they are (a lock file
// is never data).
bool kept_name(const std::string &name) {
    return name == DATA_POINTER_NAME || name == DATA_MOVE_JOURNAL_NAME || name == DATA_COMPUTER_FILE ||
           name.compare(0, 5, ".velu") == 0 || (name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0);
}

struct Stamp {
    long long size = -1;
    long long mtime_ns = 0;
    unsigned long long inode = 0;
    bool operator==(const Stamp &o) const { return size == o.size && mtime_ns == o.mtime_ns && inode == o.inode; }
};

bool stamp_of(const std::string &path, Stamp *out) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    out->size = static_cast<long long>(st.st_size);
    out->mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    out->inode = static_cast<unsigned long long>(st.st_ino);
    return true;
}

// A file's whole content; false (errno kept) when it cannot be read.
bool read_all(const std::string &path, std::string *out) {
    out->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            out->append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        errno = error;
        return n == 0;
    }
}

std::string real_path(const char *path) {
    char buf[PATH_MAX];
    if (!path || !::realpath(path, buf)) return {};
    return buf;
}

std::string parent_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---- The listing ----

struct Listing {
    std::vector<std::string> files;   // what the program owns, below the root
    std::vector<std::string> foreign; // anything else, as found (a folder once)
};

std::vector<std::string> entries_of(const std::string &dir) {
    std::vector<std::string> names;
    DIR *d = ::opendir(dir.c_str());
    if (!d) return names;
    while (const dirent *e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(d);
    return names;
}

// depth 0 is the root, 1 a year, 2 a month, 3 a day folder. dated_only: the
// tree without the files at the top (sessions gathered from another folder).
void list_tree(const std::string &root, const std::string &rel, int depth, bool dated_only, Listing *out) {
    const std::string dir = rel.empty() ? root : root + "/" + rel;
    for (const std::string &name : entries_of(dir)) {
        if (is_stale_temp_name(name.c_str())) continue;
        if (depth == 0 && kept_name(name)) continue;
        const std::string sub = rel.empty() ? name : rel + "/" + name;
        struct stat st;
        if (::stat((root + "/" + sub).c_str(), &st) != 0) continue;
        const bool folder = S_ISDIR(st.st_mode), file = S_ISREG(st.st_mode);
        bool descend = false, carry = false;
        switch (depth) {
        case 0:
            descend = folder && year_name(name);
            carry = file && !dated_only && top_file_name(name);
            if (dated_only && file && top_file_name(name)) continue; // stays, and is no stranger's
            break;
        case 1: descend = folder && month_name(name); break;
        case 2: descend = folder && day_name(name); break;
        default: carry = file && day_file_name(name); break;
        }
        if (descend)
            list_tree(root, sub, depth + 1, dated_only, out);
        else if (carry)
            out->files.push_back(sub);
        else
            out->foreign.push_back(sub);
    }
}

// Whether dir holds a year/month/day tree with a file of the program in it.
bool holds_data_tree(const std::string &dir) {
    for (const std::string &y : entries_of(dir)) {
        if (!year_name(y)) continue;
        for (const std::string &m : entries_of(dir + "/" + y)) {
            if (!month_name(m)) continue;
            for (const std::string &d : entries_of(dir + "/" + y + "/" + m)) {
                if (!day_name(d)) continue;
                for (const std::string &f : entries_of(dir + "/" + y + "/" + m + "/" + d))
                    if (day_file_name(f)) return true;
            }
        }
    }
    return false;
}

// ---- The journal ----
//
// A text file in the default folder, one record a line:
//   velumo-move 1 | from PATH | to PATH | made 0/1 | gather 0/1
//   new DEST<TAB>REL   before each file this move creates in the new folder
//   carry REL<TAB>DEST once every file has arrived, each file it carries
//   switch             after the carry lines: from here on the move goes forward
// Paths never hold a line break (data_folder_path_ok refuses control
// characters, the tree's names are the program's own).

std::string journal_path() { return std::string(data_default_root()) + "/" + DATA_MOVE_JOURNAL_NAME; }

struct Journal {
    int fd = -1;
    bool open(const std::string &head) {
        ensure_dir_logged(data_default_root(), plat::LOG_DEBUG);
        fd = ::open(journal_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        // Held while the move runs: another process starting meanwhile (a
        // reminder's run) must not settle a move that is still going.
        ::flock(fd, LOCK_EX);
        return append(head) && sync();
    }
    bool append(const std::string &text) {
        if (fd < 0) return false;
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    bool sync() { return fd >= 0 && ::fsync(fd) == 0; }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    // The move is settled: nothing left to finish or take back.
    void remove() {
        close();
        ::unlink(journal_path().c_str());
        const int dfd = ::open(data_default_root(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
};

} // namespace

struct Entry {
    std::string rel;  // below the old root, "2024/05/01/velu-071502"
    std::string dest; // the file in the new root that holds its bytes
    Stamp stamp;      // the old file when it was copied
    bool created = false;
};

struct DataMoveJob {
    std::string from, to;   // to: where the data lands (the chosen folder, or a folder made in it)
    std::string stamp;      // the local date the conflict names carry
    bool made = false;      // to did not exist: the move makes it (and may remove it again)
    bool from_made = false; // the old folder was made by an earlier move
    bool gather = false;    // the dated tree only, into the folder in use; no pointer change
    std::map<std::string, Entry> entries;
    Journal journal;
    bool finished = false;
};

namespace {

void fail(DataMoveProgress *p, int failure, int error, const std::string &path) {
    if (p->why.failure != DATA_FAIL_NONE) return;
    p->why = DataFailureInfo{failure, error};
    plat::trace_log(plat::LOG_WARNING, "DATA: move: %s: %s", path.c_str(),
                    error ? std::strerror(error) : "the copy does not read back equal");
}

// Writes bytes to path only when nothing is there, and reads them back.
// 1 written, 0 something else is there, -1 failed.
int write_new(const std::string &path, const std::string &bytes, DataMoveProgress *p) {
    const plat::SaveResult r =
        plat::save_file_atomic(path.c_str(), bytes.data(), bytes.size(), plat::SAVE_NO_REPLACE, nullptr, 0);
    if (r == plat::SAVE_EXISTS) return 0;
    if (r != plat::SAVE_OK) {
        fail(p, r == plat::SAVE_NOT_REGULAR ? DATA_FAIL_NOT_REGULAR : DATA_FAIL_SYSTEM, errno ? errno : EIO, path);
        return -1;
    }
    std::string back;
    if (!read_all(path, &back) || back != bytes) {
        fail(p, DATA_FAIL_OTHER, 0, path);
        ::unlink(path.c_str());
        return -1;
    }
    return 1;
}

// The mark a file kept twice carries after its own name, so every kind reads
// as a copy of the file it differs from: "velu-071502.moved-2026-12-18",
// "table-100000.moved-2026-12-18-2", "cont-071502.moved-2026-12-18".
std::string conflict_mark(const std::string &stamp, int n) {
    std::string mark = ".moved-" + stamp;
    if (n > 1) mark += "-" + std::to_string(n);
    return mark;
}

// An earlier build's "moved-DATE-velu-071502~" becomes "velu-071502~.moved-DATE".
std::string current_form(const std::string &rel) {
    std::string mark, rest;
    if (!old_form(name_of(rel), &mark, &rest)) return rel;
    const std::string fixed = rest + "." + mark;
    return rel.find('/') == std::string::npos ? fixed : parent_of(rel) + "/" + fixed;
}

// The marks of a session kept twice go with it, under the same mark.
std::string session_of_marks(const std::string &rel) {
    const std::string name = name_of(rel);
    if (name.size() != 11 || !timed_name(name, "cont-")) return {};
    return parent_of(rel) + "/velu-" + name.substr(5);
}

// Puts one old file's bytes into the new tree. 1 when they are there
// (written or found), 0 on failure. first_mark: the mark to try first (a
// marks file following its session).
int place(DataMoveJob *job, const std::string &rel, const std::string &bytes, Entry *e, DataMoveProgress *p,
          bool may_replace_own, const std::string &first_mark) {
    const std::string want = current_form(rel);
    const std::string dest = job->to + "/" + want;
    const std::string dir = parent_of(dest);
    if (!ensure_dir_logged(dir.c_str(), plat::LOG_DEBUG)) {
        fail(p, DATA_FAIL_SYSTEM, errno ? errno : EACCES, dir);
        return 0;
    }
    // A file this move wrote itself and the old one changed since: the new
    // bytes replace the copy (nobody else's data is there).
    if (may_replace_own && e->created) {
        const plat::SaveResult r =
            plat::save_file_atomic(e->dest.c_str(), bytes.data(), bytes.size(), plat::SAVE_REPLACE, nullptr, 0);
        std::string back;
        if (r != plat::SAVE_OK || !read_all(e->dest, &back) || back != bytes) {
            fail(p, DATA_FAIL_SYSTEM, errno ? errno : EIO, e->dest);
            return 0;
        }
        return 1;
    }
    const std::string name = name_of(want);
    for (int n = first_mark.empty() ? 0 : -1; n < 1000; ++n) {
        const std::string path = n < 0    ? dest + first_mark
                                 : n == 0 ? dest
                                          : dir + "/" + name + conflict_mark(job->stamp, n);
        // A session's marks never land beside another session.
        if (n == 0 && !first_mark.empty()) continue;
        std::string there;
        if (read_all(path, &there)) {
            if (there == bytes) {
                e->dest = path;
                e->created = false;
                if (n == 0) p->same++;
                return 1;
            }
            if (n == 0 && rel == "settings.ini") p->adopted_settings = 1;
            continue; // other bytes: both are kept, this one under the next name
        }
        if (errno != ENOENT) {
            struct stat st;
            if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
            fail(p, DATA_FAIL_SYSTEM, errno, path);
            return 0;
        }
        // Recorded before it exists: a kill after the write takes it back.
        job->journal.append("new " + path.substr(job->to.size() + 1) + "\t" + rel + "\n");
        const int w = write_new(path, bytes, p);
        if (w < 0) return 0;
        if (w == 0) {
            --n; // made meanwhile by someone else: look at it again
            continue;
        }
        e->dest = path;
        e->created = true;
        p->copied++;
        if (n != 0) p->conflicts++;
        return 1;
    }
    fail(p, DATA_FAIL_EXISTS, 0, dest);
    return 0;
}

// Copies one old file; false on failure.
bool copy_one(DataMoveJob *job, const std::string &rel, DataMoveProgress *p, bool again) {
    const std::string src = job->from + "/" + rel;
    Entry &e = job->entries[rel];
    e.rel = rel;
    // Stamped before reading: a change after the stamp shows at the finish.
    Stamp before;
    std::string bytes;
    if (!stamp_of(src, &before)) {
        job->entries.erase(rel); // gone meanwhile: nothing to carry
        return true;
    }
    if (!read_all(src, &bytes)) {
        fail(p, DATA_FAIL_SYSTEM, errno ? errno : EIO, src);
        return false;
    }
    // Marks follow their session when it was kept under another name.
    std::string first_mark;
    const std::string session = session_of_marks(rel);
    if (!session.empty()) {
        auto it = job->entries.find(session);
        const std::string plain = job->to + "/" + session;
        if (it != job->entries.end() && !it->second.dest.empty() && it->second.dest != plain &&
            it->second.dest.compare(0, plain.size(), plain) == 0)
            first_mark = it->second.dest.substr(plain.size());
    }
    if (!place(job, rel, bytes, &e, p, again, first_mark)) return false;
    e.stamp = before;
    return true;
}

// Removes dir and its empty parents up to (not including) top, as far as
// each is empty: the year, month and day folders the program made.
void remove_empty_up(std::string dir, const std::string &top) {
    for (int i = 0; i < 3 && dir.size() > top.size() && dir.compare(0, top.size() + 1, top + "/") == 0;
         ++i, dir = parent_of(dir))
        if (::rmdir(dir.c_str()) != 0) break;
}

// The copies this move made go again (a stop, a failure): the new folder is
// left as it was found, apart from empty folders of the tree.
void undo(DataMoveJob *job) {
    for (auto &[rel, e] : job->entries) {
        if (!e.created) continue;
        ::unlink(e.dest.c_str());
        e.created = false;
        remove_empty_up(parent_of(e.dest), job->to);
    }
    if (job->made) ::rmdir(job->to.c_str());
    job->journal.remove();
}

std::string today_stamp() {
    struct tm tm;
    char text[16] = "0000-00-00";
    if (local_now(&tm)) std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

// The pointer names the folder; its second line (which no build reads as a
// folder) says the program made that folder, so a later move may remove it.
bool write_pointer(const std::string &to, bool made, DataMoveProgress *p) {
    const std::string home = data_default_root();
    const std::string pointer = home + "/" + DATA_POINTER_NAME;
    if (real_path(home.c_str()) == real_path(to.c_str())) {
        // Back home: no pointer at all, as before any move.
        if (::unlink(pointer.c_str()) != 0 && errno != ENOENT) {
            fail(p, DATA_FAIL_SYSTEM, errno, pointer);
            return false;
        }
        const int dfd = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
        return true;
    }
    if (!ensure_dir(home.c_str())) {
        fail(p, DATA_FAIL_SYSTEM, errno ? errno : EACCES, home);
        return false;
    }
    const std::string text = to + "\n" + (made ? "made\n" : "");
    const plat::SaveResult r =
        plat::save_file_atomic(pointer.c_str(), text.data(), text.size(), plat::SAVE_REPLACE, nullptr, 0);
    if (r != plat::SAVE_OK) {
        fail(p, DATA_FAIL_SYSTEM, errno ? errno : EIO, pointer);
        return false;
    }
    return true;
}

// Whether the pointer says the program made the folder it names.
bool pointer_says_made(const std::string &folder) {
    std::string text;
    if (!read_all(std::string(data_default_root()) + "/" + DATA_POINTER_NAME, &text)) return false;
    return text == folder + "\nmade\n";
}

// The old files go once the new folder holds them; then the folders of the
// tree they leave empty, and the old folder itself only when the program
// made it and nothing else is in it.
void remove_carried(const std::string &from, bool from_made, const std::vector<std::string> &rels,
                    DataMoveProgress *p) {
    std::set<std::string> dirs;
    for (const std::string &rel : rels) {
        if (::unlink((from + "/" + rel).c_str()) == 0 && p) hook(2, p->removed.fetch_add(1) + 1);
        if (rel.find('/') != std::string::npos) dirs.insert(parent_of(from + "/" + rel));
    }
    for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) remove_empty_up(*it, from);
    if (from_made && real_path(from.c_str()) != real_path(data_default_root())) ::rmdir(from.c_str());
}

// ---- The check and the destination ----

bool under(const std::string &path, const char *top) {
    const size_t n = std::strlen(top);
    return path.compare(0, n, top) == 0 && (path.size() == n || path[n] == '/');
}

// Folders of the system itself: the data never goes there.
bool system_folder(const std::string &real) {
    static const char *const kSystem[] = {"/etc",   "/usr",    "/bin",  "/sbin", "/lib", "/lib32",
                                          "/lib64", "/libx32", "/boot", "/proc", "/sys"};
    if (real == "/") return true;
    for (const char *top : kSystem)
        if (under(real, top)) return true;
    // Kernel and runtime folders, apart from where removable disks and the
    // shared memory folder are.
    if (under(real, "/dev") && !under(real, "/dev/shm")) return true;
    if (under(real, "/run") && !under(real, "/run/media") && !under(real, "/run/mount")) return true;
    if (under(real, "/var") && !under(real, "/var/home") && !under(real, "/var/mnt")) return true;
    return false;
}

// Folders that never take the data straight in, whatever they hold: the
// home folder and the folders right under "/".
bool never_directly(const std::string &real) {
    char home[PATH_SIZE];
    if (plat::home_folder(home, sizeof home) && real == real_path(home)) return true;
    return parent_of(real) == "/";
}

// Where a move to the chosen folder puts the data: the folder itself when it
// is empty or holds only the program's files, else a folder of its own in it.
std::string destination_of(const std::string &real_to) {
    if (never_directly(real_to)) return real_to + "/" + DATA_OWN_FOLDER_NAME;
    Listing l;
    list_tree(real_to, "", 0, false, &l);
    return l.foreign.empty() ? real_to : real_to + "/" + DATA_OWN_FOLDER_NAME;
}

} // namespace

std::string data_move_tree_root(const char *from, const char *to) {
    const std::string real = real_path(to);
    if (real.empty()) return {};
    const std::string home = real_path(data_default_root()), own = real_path(from);
    for (std::string dir = parent_of(real);; dir = parent_of(dir)) {
        // The folder the data leaves: its tree goes, whatever else is in it.
        if (dir != own && ((!home.empty() && dir == home) || holds_data_tree(dir))) return dir;
        if (dir == "/") break;
    }
    return {};
}

std::string data_move_destination(const char *to) {
    const std::string real = real_path(to);
    return real.empty() ? std::string() : destination_of(real);
}

int data_move_check(const char *from, const char *to, int *error) {
    if (error) *error = 0;
    if (data_root_overridden()) return DATA_MOVE_OVERRIDDEN;
    if (!data_folder_path_ok(to) || !is_directory(to)) return DATA_MOVE_BAD_PATH;
    // An interrupted move is settled first; its copies are nobody's data.
    data_move_recover();
    if (path_exists(journal_path().c_str())) return DATA_MOVE_PENDING;
    const std::string a = real_path(from), b = real_path(to);
    if (b.empty()) return DATA_MOVE_BAD_PATH;
    if (system_folder(b)) return DATA_MOVE_SYSTEM;
    if (a == b) return DATA_MOVE_SAME;
    // Inside the data folder, a folder of the tree would be carried into
    // itself; any other folder there is no part of what moves.
    if (!a.empty() && b.compare(0, a.size() + 1, a + "/") == 0) {
        const std::string rest = b.substr(a.size() + 1);
        if (year_name(rest.substr(0, rest.find('/')))) return DATA_MOVE_INSIDE;
    }
    if (!data_move_tree_root(a.c_str(), b.c_str()).empty()) return DATA_MOVE_IN_TREE;
    const std::string dest = destination_of(b);
    if (dest == a) return DATA_MOVE_SAME;
    if (dest != b) {
        // A folder of its own that is there already must hold nothing else.
        struct stat st;
        if (::lstat(dest.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return DATA_MOVE_BAD_PATH;
            Listing l;
            list_tree(dest, "", 0, false, &l);
            if (!l.foreign.empty()) return DATA_MOVE_BAD_PATH;
        }
    }
    // Asked of the folder itself: permissions, a read-only mount, a full disk.
    const std::string probe = b + "/.velu-probe" + plat::TEMP_SUFFIX + "XXXXXX";
    std::vector<char> name(probe.begin(), probe.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno;
        return DATA_MOVE_NOT_WRITABLE;
    }
    ::close(fd);
    ::unlink(name.data());
    return DATA_MOVE_OK;
}

namespace {

DataMoveJob *begin_job(const char *from, const char *to, bool gather) {
    DataMoveJob *job = new DataMoveJob;
    job->from = from ? from : "";
    std::string chosen = to ? to : "";
    while (chosen.size() > 1 && chosen.back() == '/') chosen.pop_back();
    job->gather = gather;
    if (gather) {
        job->to = chosen;
    } else {
        const std::string real = real_path(chosen.c_str());
        const std::string dest = real.empty() ? chosen : destination_of(real);
        // The chosen path as given when the data goes straight in (a link
        // the user picked stays the name the pointer keeps).
        job->to = dest == real ? chosen : dest;
    }
    job->made = !path_exists(job->to.c_str());
    job->from_made = !gather && pointer_says_made(job->from);
    job->stamp = today_stamp();
    return job;
}

bool start_journal(DataMoveJob *job, DataMoveProgress *p) {
    if (job->journal.fd >= 0) return true;
    const std::string head = "velumo-move 1\nfrom " + job->from + "\nto " + job->to + "\nmade " +
                             (job->made ? "1" : "0") + "\nfrom_made " + (job->from_made ? "1" : "0") + "\ngather " +
                             (job->gather ? "1" : "0") + "\n";
    if (job->journal.open(head)) return true;
    fail(p, DATA_FAIL_SYSTEM, errno ? errno : EIO, journal_path());
    return false;
}

// Sessions, tables and other files first, the marks after them: a session
// kept under another name takes its marks along.
std::vector<std::string> in_copy_order(std::vector<std::string> files) {
    std::vector<std::string> out;
    for (int pass = 0; pass < 2; ++pass)
        for (const std::string &rel : files)
            if (session_of_marks(rel).empty() == (pass == 0)) out.push_back(rel);
    return out;
}

} // namespace

DataMoveJob *data_move_begin(const char *from, const char *to) { return begin_job(from, to, false); }

void data_move_end(DataMoveJob *job) {
    // Ended before its finish (the window closed): the copies go again.
    if (job && !job->finished) undo(job);
    if (job) job->journal.close();
    delete job;
}

int data_move_copy(DataMoveJob *job, DataMoveProgress *p) {
    // Into itself (a caller that skipped the check): every file would be
    // found "already there" and then removed.
    const std::string real_to = real_path(job->to.c_str());
    if (!real_to.empty() && real_to == real_path(job->from.c_str())) {
        fail(p, DATA_FAIL_EXISTS, 0, job->to);
        return 0;
    }
    Listing l;
    list_tree(job->from, "", 0, job->gather, &l);
    p->left_behind = static_cast<int>(l.foreign.size());
    std::snprintf(p->left_example, sizeof p->left_example, "%s", l.foreign.empty() ? "" : l.foreign.front().c_str());
    p->total.store(static_cast<int>(l.files.size()));
    if (!start_journal(job, p)) return 0;
    // The folder the pointer will name exists even when there is nothing to carry.
    if (!ensure_dir_logged(job->to.c_str(), plat::LOG_DEBUG)) {
        fail(p, DATA_FAIL_SYSTEM, errno ? errno : EACCES, job->to);
        undo(job);
        return 0;
    }
    for (const std::string &rel : in_copy_order(l.files)) {
        if (p->stop.load()) {
            undo(job);
            plat::trace_log(plat::LOG_INFO, "DATA: move to %s stopped; the data stays in %s", job->to.c_str(),
                            job->from.c_str());
            return 0;
        }
        if (!copy_one(job, rel, p, false)) {
            undo(job);
            return 0;
        }
        hook(0, p->done.fetch_add(1) + 1);
    }
    return 1;
}

int data_move_finish(DataMoveJob *job, DataMoveProgress *p) {
    // The frame thread may have saved, renamed or deleted sessions in the old
    // folder while the copy ran; nothing else writes it now.
    Listing l;
    list_tree(job->from, "", 0, job->gather, &l);
    std::set<std::string> present;
    for (const std::string &rel : in_copy_order(l.files)) {
        present.insert(rel);
        auto it = job->entries.find(rel);
        Stamp now_stamp;
        if (it != job->entries.end() && stamp_of(job->from + "/" + rel, &now_stamp) && now_stamp == it->second.stamp)
            continue;
        if (!copy_one(job, rel, p, it != job->entries.end())) {
            undo(job);
            return 0;
        }
    }
    for (auto it = job->entries.begin(); it != job->entries.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        // Deleted in the old folder meanwhile: its copy goes too.
        if (it->second.created) ::unlink(it->second.dest.c_str());
        it = job->entries.erase(it);
    }
    // Every file has arrived: from here on the move goes forward, whatever
    // cuts it short.
    std::string carry;
    std::vector<std::string> rels;
    for (const auto &[rel, e] : job->entries) {
        carry += "carry " + rel + "\t" + e.dest.substr(job->to.size() + 1) + "\n";
        rels.push_back(rel);
    }
    if (!job->journal.append(carry + "switch\n") || !job->journal.sync()) {
        fail(p, DATA_FAIL_SYSTEM, errno ? errno : EIO, journal_path());
        undo(job);
        return 0;
    }
    hook(1, 0);
    if (!job->gather) {
        if (!write_pointer(job->to, job->made, p)) {
            undo(job);
            return 0;
        }
        use_root(job->to.c_str());
        data_backups_follow_move(job->from.c_str(), job->to.c_str());
    } else {
        note_change();
    }
    job->finished = true;
    plat::trace_log(plat::LOG_INFO, "DATA: %s %s (%d written, %d already there, %d kept twice, %d left behind)",
                    job->gather ? "sessions gathered into" : "data folder is now", job->to.c_str(), p->copied, p->same,
                    p->conflicts, p->left_behind);
    // Only now, with every file in the new folder and the program pointed
    // there, do the old ones go.
    remove_carried(job->from, job->from_made, rels, p);
    job->journal.remove();
    return 1;
}

int data_move(const char *from, const char *to, DataMoveProgress *progress) {
    DataMoveProgress own;
    if (!progress) progress = &own;
    DataMoveJob *job = data_move_begin(from, to);
    const int ok = data_move_copy(job, progress) && data_move_finish(job, progress);
    data_move_end(job);
    return ok;
}

// ---- Sessions saved in the default folder while the chosen one was away ----

int data_stranded_sessions(std::string *where) {
    const std::string home = data_default_root();
    const char *root = data_root_dir();
    if (where) *where = home;
    if (data_root_overridden() || real_path(home.c_str()).empty() || real_path(home.c_str()) == real_path(root))
        return 0;
    Listing l;
    list_tree(home, "", 0, true, &l);
    return static_cast<int>(l.files.size());
}

int data_gather_stranded(DataMoveProgress *progress) {
    DataMoveProgress own;
    if (!progress) progress = &own;
    std::string home;
    if (data_stranded_sessions(&home) == 0) return 1;
    DataMoveJob *job = begin_job(home.c_str(), data_root_dir(), true);
    const int ok = data_move_copy(job, progress) && data_move_finish(job, progress);
    data_move_end(job);
    return ok;
}

// ---- The recovery at start ----

int data_move_recover() {
    // A move still running somewhere holds the journal's lock; one killed
    // holds nothing. The lock is kept while this settles it.
    const int lock_fd = ::open(journal_path().c_str(), O_RDONLY | O_CLOEXEC);
    if (lock_fd < 0) return 0;
    if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock_fd);
        return 0;
    }
    struct LockHolder {
        int fd;
        ~LockHolder() { ::close(fd); }
    } holder{lock_fd};
    std::string text;
    if (!read_all(journal_path(), &text)) return 0;
    std::map<std::string, std::string> head;
    std::vector<std::pair<std::string, std::string>> created, carried;
    bool forward = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A line cut by the kill is no record.
        if (end == std::string::npos) break;
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space), value = space == std::string::npos ? "" : line.substr(space + 1);
        const size_t tab = value.find('\t');
        if (key == "new" && tab != std::string::npos)
            created.emplace_back(value.substr(0, tab), value.substr(tab + 1));
        else if (key == "carry" && tab != std::string::npos)
            carried.emplace_back(value.substr(0, tab), value.substr(tab + 1));
        else if (key == "switch")
            forward = true;
        else
            head[key] = value;
    }
    const std::string from = head["from"], to = head["to"];
    Journal journal;
    // Cut before it made anything: nothing to take back.
    if (!forward && created.empty()) {
        journal.remove();
        return 1;
    }
    if (!data_folder_path_ok(from.c_str()) || !data_folder_path_ok(to.c_str())) {
        plat::trace_log(plat::LOG_WARNING, "DATA: the journal of an interrupted move cannot be read; left as it is");
        return 0;
    }
    // The new folder away (a disk unplugged): its copies cannot be told from
    // data until it is back, so the journal waits for it.
    if (!is_directory(to.c_str()) && (forward || !created.empty())) {
        plat::trace_log(plat::LOG_WARNING, "DATA: an interrupted move to %s waits for that folder", to.c_str());
        return 0;
    }
    if (!forward) {
        // Killed while copying: every copy it made goes, the old folder stays
        // the data folder.
        for (const auto &[dest, rel] : created) {
            const std::string path = to + "/" + dest;
            // A write the kill cut short leaves its temporary file beside it.
            const std::string temp = "." + name_of(path) + plat::TEMP_SUFFIX;
            for (const std::string &name : entries_of(parent_of(path)))
                if (name.compare(0, temp.size(), temp) == 0 && name.size() == temp.size() + 6)
                    ::unlink((parent_of(path) + "/" + name).c_str());
            if (::unlink(path.c_str()) == 0 || errno == ENOENT) {
                remove_empty_up(parent_of(path), to);
                continue;
            }
            plat::trace_log(plat::LOG_WARNING, "DATA: cannot take back %s: %s", path.c_str(), std::strerror(errno));
            return 0; // tried again at the next start
        }
        if (head["made"] == "1") ::rmdir(to.c_str());
        plat::trace_log(plat::LOG_INFO, "DATA: took back an interrupted move to %s (%zu copies)", to.c_str(),
                        created.size());
        journal.remove();
        note_change();
        return 1;
    }
    // Killed after every file arrived: the move is finished.
    DataMoveProgress p;
    if (head["gather"] != "1" && !write_pointer(to, head["made"] == "1", &p)) return 0;
    std::vector<std::string> rels;
    for (const auto &[rel, dest] : carried) {
        // An old file goes only when its copy is there.
        if (path_exists((to + "/" + dest).c_str()))
            rels.push_back(rel);
        else if (path_exists((from + "/" + rel).c_str()))
            plat::trace_log(plat::LOG_WARNING, "DATA: %s/%s stays: its copy is missing", from.c_str(), rel.c_str());
    }
    remove_carried(from, head["from_made"] == "1", rels, nullptr);
    plat::trace_log(plat::LOG_INFO, "DATA: finished an interrupted move to %s", to.c_str());
    journal.remove();
    note_change();
    return 1;
}

void data_move_set_hook_for_test(void (*h)(int stage, int count)) { g_hook = h; }
