// Moving the data into a folder of the user's choice. Years of history move
// here, perhaps into a sync folder another machine already fills, so the
// order of the steps is the safety: every file is written beside its place
// and renamed into it (the store's atomic save), read back and compared;
// the pointer that makes the new folder the data folder is written only once
// everything has arrived, and the old files are removed only after that. A
// kill at any moment leaves each file whole in the old folder, the new one or
// both, and the program pointed at a folder that holds all of them.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "data/data.h"
#include "data/data_internal.h"
#include "plat.h"

using namespace data_detail;

namespace {

// Folders nested deeper than this are no part of the tree the program keeps
// (and a link loop ends here).
constexpr int MAX_DEPTH = 8;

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

std::string real_dir_of(const std::string &root, const std::string &rel) {
    return real_path((rel.empty() ? root : root + "/" + rel).c_str());
}

struct Entry {
    std::string rel;  // below the old root, "2024/05/01/velu-071502"
    std::string dest; // the file in the new root that holds its bytes
    Stamp stamp;      // the old file when it was copied
    bool created = false;
};

// pointer: the real path of the pointer file, which stays where it is even
// when the default folder lies inside the tree being moved.
void list_tree(const std::string &root, const std::string &rel, int depth, const std::string &pointer,
               std::vector<std::string> *out) {
    const std::string dir = rel.empty() ? root : root + "/" + rel;
    DIR *d = ::opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (const dirent *e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(d);
    for (const std::string &name : names) {
        // The pointer belongs to the folder it sits in; leftovers of cut
        // writes are nobody's data.
        if (name == DATA_POINTER_NAME && (depth == 0 || real_dir_of(root, rel) + "/" + name == pointer)) continue;
        if (is_stale_temp_name(name.c_str())) continue;
        if (depth == 0 && name == DATA_COMPUTER_FILE) continue; // stays with the computer
        const std::string sub = rel.empty() ? name : rel + "/" + name;
        struct stat st;
        if (::stat((root + "/" + sub).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth + 1 < MAX_DEPTH) list_tree(root, sub, depth + 1, pointer, out);
        } else if (S_ISREG(st.st_mode)) {
            out->push_back(sub);
        }
    }
}

std::string parent_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

struct DataMoveJob {
    std::string from, to;
    std::string stamp;   // the local date the conflict names carry
    std::string pointer; // the pointer file's real path
    std::map<std::string, Entry> entries;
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

// The name a differing incoming file takes beside the one already there. A
// session's keeps the session's name in front, so the history shows it as a
// conflict copy of that session; any other file that starts like a session
// (a sidecar) gets the mark in front instead, so it is never taken for one.
std::string conflict_name(const std::string &name, const std::string &stamp, int n) {
    std::string mark = ".moved-" + stamp;
    if (n > 1) mark += "-" + std::to_string(n);
    if (data_parse_session_name(name.c_str(), nullptr, nullptr, nullptr) || name.compare(0, 5, "velu-") != 0)
        return name + mark;
    return mark.substr(1) + "-" + name;
}

// Puts one old file's bytes into the new tree. 1 when they are there
// (written or found), 0 on failure.
int place(DataMoveJob *job, const std::string &rel, const std::string &bytes, Entry *e, DataMoveProgress *p,
          bool may_replace_own) {
    const std::string dest = job->to + "/" + rel;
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
    const std::string name = name_of(rel);
    for (int n = 0; n < 1000; ++n) {
        const std::string path = n == 0 ? dest : dir + "/" + conflict_name(name, job->stamp, n);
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
        const int w = write_new(path, bytes, p);
        if (w < 0) return 0;
        if (w == 0) {
            --n; // made meanwhile by someone else: look at it again
            continue;
        }
        e->dest = path;
        e->created = true;
        p->copied++;
        if (n > 0) p->conflicts++;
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
    if (!place(job, rel, bytes, &e, p, again)) return false;
    e.stamp = before;
    return true;
}

// The copies this move made go again (a stop, a failure): the new folder is
// left as it was found, apart from empty folders.
void undo(DataMoveJob *job) {
    for (auto &[rel, e] : job->entries) {
        if (!e.created) continue;
        ::unlink(e.dest.c_str());
        e.created = false;
        // Its day, month and year folders, when this left them empty.
        std::string dir = parent_of(e.dest);
        for (int i = 0; i < 3 && dir.size() > job->to.size(); ++i, dir = parent_of(dir))
            if (::rmdir(dir.c_str()) != 0) break;
    }
}

std::string today_stamp() {
    struct tm tm;
    char text[16] = "0000-00-00";
    if (local_now(&tm)) std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

bool write_pointer(const std::string &to, DataMoveProgress *p) {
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
    const std::string text = to + "\n";
    const plat::SaveResult r =
        plat::save_file_atomic(pointer.c_str(), text.data(), text.size(), plat::SAVE_REPLACE, nullptr, 0);
    if (r != plat::SAVE_OK) {
        fail(p, DATA_FAIL_SYSTEM, errno ? errno : EIO, pointer);
        return false;
    }
    return true;
}

// Folders below root left empty by the move go, deepest first; root stays.
void remove_empty_dirs(const std::string &root, const std::string &rel, int depth) {
    const std::string dir = rel.empty() ? root : root + "/" + rel;
    DIR *d = ::opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> subs;
    while (const dirent *e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        struct stat st;
        const std::string sub = rel.empty() ? e->d_name : rel + "/" + e->d_name;
        if (::lstat((root + "/" + sub).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) subs.push_back(sub);
    }
    ::closedir(d);
    for (const std::string &sub : subs) {
        if (depth + 1 < MAX_DEPTH) remove_empty_dirs(root, sub, depth + 1);
        ::rmdir((root + "/" + sub).c_str());
    }
}

} // namespace

int data_move_check(const char *from, const char *to, int *error) {
    if (error) *error = 0;
    if (data_root_overridden()) return DATA_MOVE_OVERRIDDEN;
    if (!data_folder_path_ok(to) || !is_directory(to)) return DATA_MOVE_BAD_PATH;
    const std::string a = real_path(from), b = real_path(to);
    if (b.empty()) return DATA_MOVE_BAD_PATH;
    if (a == b) return DATA_MOVE_SAME;
    if (!a.empty() && b.compare(0, a.size() + 1, a + "/") == 0) return DATA_MOVE_INSIDE;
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

DataMoveJob *data_move_begin(const char *from, const char *to) {
    DataMoveJob *job = new DataMoveJob;
    job->from = from ? from : "";
    job->to = to ? to : "";
    while (job->to.size() > 1 && job->to.back() == '/') job->to.pop_back();
    job->stamp = today_stamp();
    job->pointer = real_path(data_default_root()) + "/" + DATA_POINTER_NAME;
    return job;
}

void data_move_end(DataMoveJob *job) {
    // Ended before its finish (the window closed): the copies go again.
    if (job && !job->finished) undo(job);
    delete job;
}

int data_move_copy(DataMoveJob *job, DataMoveProgress *p) {
    std::vector<std::string> files;
    list_tree(job->from, "", 0, job->pointer, &files);
    p->total.store(static_cast<int>(files.size()));
    for (const std::string &rel : files) {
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
        p->done.fetch_add(1);
    }
    return 1;
}

int data_move_finish(DataMoveJob *job, DataMoveProgress *p) {
    // The frame thread may have saved, renamed or deleted sessions in the old
    // folder while the copy ran; nothing else writes it now.
    std::vector<std::string> files;
    list_tree(job->from, "", 0, job->pointer, &files);
    std::map<std::string, bool> present;
    for (const std::string &rel : files) {
        present[rel] = true;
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
    if (!write_pointer(job->to, p)) {
        undo(job);
        return 0;
    }
    use_root(job->to.c_str());
    data_backups_follow_move(job->from.c_str(), job->to.c_str());
    job->finished = true;
    plat::trace_log(plat::LOG_INFO, "DATA: data folder is now %s (%d written, %d already there, %d kept twice)",
                    job->to.c_str(), p->copied, p->same, p->conflicts);
    // Only now, with every file in the new folder and the program pointed
    // there, do the old ones go.
    for (const auto &[rel, e] : job->entries) ::unlink((job->from + "/" + rel).c_str());
    remove_empty_dirs(job->from, "", 0);
    if (real_path(job->from.c_str()) != real_path(data_default_root())) ::rmdir(job->from.c_str());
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
