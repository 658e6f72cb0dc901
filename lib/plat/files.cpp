// File helpers, and the one way the program puts a file on disk: the bytes go
// to a temporary file created beside the target under a random name, are
// synced, and only then renamed over the old file, so a crash leaves either
// the old or the new content and a planted link cannot redirect the write.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plat.h"

namespace plat {

bool file_exists(const char *path) {
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool directory_exists(const char *path) {
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int make_directory(const char *path) {
    if (!path || !*path) return -1;
    std::string p(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // Create each missing parent in turn; an existing directory is fine.
    for (size_t i = 1; i <= p.size(); i++) {
        if (i != p.size() && p[i] != '/') continue;
        std::string part = p.substr(0, i);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return -1;
    }
    return directory_exists(p.c_str()) ? 0 : -1;
}

bool home_folder(char *out, size_t out_size) {
    if (!out || out_size == 0) return false;
    out[0] = '\0';
    auto take = [&](const char *dir) {
        if (!dir || dir[0] != '/') return false;
        int n = std::snprintf(out, out_size, "%s", dir);
        if (n > 0 && (size_t)n < out_size) return true;
        out[0] = '\0';
        return false;
    };
    if (take(std::getenv("HOME"))) return true;
    // Started without HOME (env -i, a service, some launchers) the user still
    // has a home: the one the password database names.
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(hint > 0 ? (size_t)hint : 4096);
    struct passwd entry {};
    struct passwd *found = nullptr;
    int rc;
    while ((rc = getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found)) == ERANGE && buf.size() < (1u << 20))
        buf.resize(buf.size() * 2);
    return rc == 0 && found && take(found->pw_dir);
}

FilePathList load_directory_files(const char *path) {
    FilePathList list{0, 0, nullptr};
    if (!path || !*path) return list;
    DIR *dir = opendir(path);
    if (!dir) return list;
    std::string base(path);
    if (base.back() != '/') base += '/';
    std::vector<std::string> names;
    while (dirent *e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    closedir(dir);
    // readdir order depends on the file system; byte order is the same everywhere.
    std::sort(names.begin(), names.end());
    if (names.empty()) return list;
    list.paths = static_cast<char **>(std::calloc(names.size(), sizeof(char *)));
    if (!list.paths) return list;
    list.capacity = static_cast<unsigned int>(names.size());
    for (const auto &n : names) {
        std::string full = base + n;
        char *copy = static_cast<char *>(std::malloc(full.size() + 1));
        if (!copy) break;
        std::memcpy(copy, full.c_str(), full.size() + 1);
        list.paths[list.count++] = copy;
    }
    return list;
}

void unload_directory_files(FilePathList files) {
    for (unsigned int i = 0; i < files.count; i++) std::free(files.paths[i]);
    std::free(files.paths);
}

const char *get_file_name(const char *path) {
    if (!path) return nullptr;
    const char *name = path;
    for (const char *p = path; *p; p++) {
        if (*p == '/' || *p == '\\') name = p + 1;
    }
    return name;
}

ReadResult read_file_capped(const char *path, char *buf, size_t cap, size_t *len) {
    if (len) *len = 0;
    if (buf && cap) buf[0] = '\0';
    if (!path || !*path || !buf || cap == 0) return READ_MISSING;
    // The type is checked before opening (opening some devices has effects of
    // its own) and again on the open file, which is what is actually read.
    struct stat st {};
    if (stat(path, &st) != 0) return errno == ENOENT || errno == ENOTDIR ? READ_MISSING : READ_UNREADABLE;
    if (!S_ISREG(st.st_mode)) return READ_NOT_REGULAR;
    // Non-blocking: a pipe swapped in after the check must not hang the program.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? READ_MISSING : READ_UNREADABLE;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return READ_NOT_REGULAR;
    }
    size_t used = 0;
    ReadResult result = READ_OK;
    while (used + 1 < cap) {
        ssize_t n = read(fd, buf + used, cap - 1 - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            result = READ_UNREADABLE;
            break;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    if (result == READ_OK && used + 1 == cap) {
        char probe;
        if (read(fd, &probe, 1) == 1) result = READ_TOO_LARGE;
    }
    close(fd);
    if (result == READ_UNREADABLE) used = 0;
    buf[used] = '\0';
    if (len) *len = used;
    return result;
}

char *load_file_text(const char *path) {
    if (!path) return nullptr;
    FILE *f = std::fopen(path, "rb");
    if (!f) return nullptr;
    std::string buf;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) buf.append(chunk, n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return nullptr;
    char *text = static_cast<char *>(std::malloc(buf.size() + 1));
    if (!text) return nullptr;
    std::memcpy(text, buf.data(), buf.size());
    text[buf.size()] = '\0';
    return text;
}

void unload_file_text(char *text) { std::free(text); }

namespace {

// The directory holding path, for the temporary file and the final fsync.
std::string parent_of(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The process's file-creation mask, read once: asking for it means setting
// it, and doing that on every save would race with other threads' writes.
mode_t creation_mask() {
    static const mode_t mask = [] {
        mode_t m = umask(0);
        umask(m);
        return m;
    }();
    return mask;
}

// Follows a chain of symbolic links to the file it ends at, which may not
// exist yet (a link made by a dotfile manager before the first save). False
// for a loop or a chain longer than the system would follow itself.
bool resolve_links(const std::string &path, std::string *out) {
    std::string at = path;
    for (int hop = 0; hop < 40; hop++) {
        struct stat st {};
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *out = at;
            return true;
        }
        char target[PATH_MAX];
        ssize_t n = readlink(at.c_str(), target, sizeof target - 1);
        if (n <= 0) return false;
        target[n] = '\0';
        if (target[0] == '/')
            at = target;
        else
            at = parent_of(at) + "/" + target;
    }
    return false;
}

bool write_all(int fd, const unsigned char *p, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Moves tmp to target without ever replacing a file already there. The
// rename flag does it in one step; where the file system lacks it, a hard
// link fails the same way on an existing name.
SaveResult move_no_replace(const char *tmp, const char *target) {
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, tmp, AT_FDCWD, target, RENAME_NOREPLACE) == 0) return SAVE_OK;
    if (errno == EEXIST) return SAVE_EXISTS;
    if (errno != EINVAL && errno != ENOSYS) return SAVE_MOVE_FAILED;
#endif
    if (link(tmp, target) == 0) {
        unlink(tmp);
        return SAVE_OK;
    }
    return errno == EEXIST ? SAVE_EXISTS : SAVE_MOVE_FAILED;
}

} // namespace

bool is_temp_file_name(const char *name) {
    if (!name || name[0] != '.') return false;
    size_t len = std::strlen(name);
    const size_t tail = std::strlen(TEMP_SUFFIX) + 6;
    if (len < 2 + tail) return false;
    const char *suffix = name + len - tail;
    if (std::strncmp(suffix, TEMP_SUFFIX, std::strlen(TEMP_SUFFIX)) != 0) return false;
    for (const char *p = suffix + std::strlen(TEMP_SUFFIX); *p; p++)
        if (!std::isalnum(static_cast<unsigned char>(*p))) return false;
    return true;
}

SaveResult save_file_atomic(const char *path, const void *data, size_t size, int flags, char *temp_out,
                            size_t temp_out_size) {
    if (temp_out && temp_out_size) temp_out[0] = '\0';
    if (!path || !*path || (!data && size > 0)) return SAVE_OPEN_FAILED;
    std::string target(path);
    if ((flags & SAVE_FOLLOW_LINK) && !resolve_links(path, &target)) return SAVE_NOT_REGULAR;

    // Only a regular file is ever replaced: a directory, a device or a pipe
    // at the name is someone else's, and a link is replaced, not followed,
    // unless the caller asked to write through it.
    struct stat st {};
    bool exists = lstat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return SAVE_NOT_REGULAR;
    if (exists && (flags & SAVE_NO_REPLACE)) return SAVE_EXISTS;
    mode_t mode = exists && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : (0666 & ~creation_mask());
    // Whatever the old file's or the mask's bits, the owner must be able to
    // read the file back and replace it next time.
    mode |= S_IRUSR | S_IWUSR;

    // A random name created exclusively: a link or file planted at a name
    // the program would use makes the creation fail instead of redirecting
    // the write. The leading dot keeps the file out of every listing.
    std::string dir = parent_of(target);
    const char *base = get_file_name(target.c_str());
    // A legal name near NAME_MAX has no room for the dot and the suffix: its
    // temporary file gets a short stem instead (still the same pattern).
    const bool fits = 1 + std::strlen(base) + std::strlen(TEMP_SUFFIX) + 6 <= NAME_MAX;
    std::string tmp = dir + "/." + (fits ? base : "save") + TEMP_SUFFIX + "XXXXXX";
    if (temp_out && temp_out_size) std::snprintf(temp_out, temp_out_size, "%s", tmp.c_str());
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return SAVE_OPEN_FAILED;
    if (temp_out && temp_out_size) std::snprintf(temp_out, temp_out_size, "%s", tmp.c_str());
    // The lock marks the file as a write in progress until it is renamed;
    // a second descriptor keeps it held after the checked close below.
    flock(fd, LOCK_EX);
    int lock_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);

    SaveResult result = SAVE_OK;
    if (fchmod(fd, mode) != 0 || !write_all(fd, static_cast<const unsigned char *>(data), size))
        result = SAVE_WRITE_FAILED;
    else if (fsync(fd) != 0)
        result = SAVE_SYNC_FAILED;
    if (close(fd) != 0 && result == SAVE_OK) result = SAVE_SYNC_FAILED;
    if (result == SAVE_OK) {
        if (flags & SAVE_NO_REPLACE)
            result = move_no_replace(tmp.c_str(), target.c_str());
        else if (std::rename(tmp.c_str(), target.c_str()) != 0)
            result = SAVE_MOVE_FAILED;
    }
    if (result != SAVE_OK) unlink(tmp.c_str());
    if (lock_fd >= 0) close(lock_fd);
    if (result != SAVE_OK) return result;
    // Make the rename itself durable; a failure here does not undo the save.
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return SAVE_OK;
}

bool save_file_data(const char *path, const void *data, size_t size) {
    SaveResult r = save_file_atomic(path, data, size, SAVE_REPLACE, nullptr, 0);
    if (r != SAVE_OK) trace_log(LOG_WARNING, "FILE: Could not save %s (%s)", path ? path : "", save_result_text(r));
    return r == SAVE_OK;
}

const char *save_result_text(SaveResult r) {
    switch (r) {
    case SAVE_OK: return "saved";
    case SAVE_OPEN_FAILED: return "no temporary file";
    case SAVE_WRITE_FAILED: return "write failed";
    case SAVE_SYNC_FAILED: return "sync failed";
    case SAVE_MOVE_FAILED: return "rename failed";
    case SAVE_EXISTS: return "file exists";
    case SAVE_NOT_REGULAR: return "not a regular file";
    }
    return "?";
}

bool save_file_text(const char *path, const char *text) {
    if (!text) return false;
    return save_file_data(path, text, std::strlen(text));
}

} // namespace plat
