// File helpers. Saving never writes over the target in place: the bytes go to
// a temporary file beside it, are flushed to disk, and only then renamed over
// the old file, so a crash leaves either the old or the new content.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plat.h"

namespace plat {

bool file_exists(const char *path) {
    struct stat st {};
    // stat follows symbolic links, so a link counts as whatever it points to and a dangling one as
    // absent.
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
        // Only a slash or the end of the path completes a prefix: "a/b" makes "a" at i = 1 and
        // "a/b" at i = 3. Starting at 1 keeps a leading slash from giving an empty name.
        if (i != p.size() && p[i] != '/') continue;
        std::string part = p.substr(0, i);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return -1;
    }
    // mkdir also reports EEXIST when a plain file has the name, so the result is checked once
    // more.
    return directory_exists(p.c_str()) ? 0 : -1;
}

// Returns full paths, subdirectories included, in memory the caller hands back to
// unload_directory_files. A null, unreadable or empty directory gives a zeroed list, which is fine
// to unload too.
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
        // count covers only the copies made so far, so running out of memory gives a shorter list
        // that can still be unloaded.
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

// The result points into path and lives only as long as it does. A path ending in a slash gives an
// empty name.
const char *get_file_name(const char *path) {
    if (!path) return nullptr;
    const char *name = path;
    for (const char *p = path; *p; p++) {
        if (*p == '/' || *p == '\\') name = p + 1;
    }
    return name;
}

// Reads to the end in chunks, without asking for the size first. The caller releases the result
// with unload_file_text; an empty file gives an empty string, not null.
char *load_file_text(const char *path) {
    if (!path) return nullptr;
    FILE *f = std::fopen(path, "rb");
    if (!f) return nullptr;
    std::string buf;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) buf.append(chunk, n);
    // The error flag belongs to the stream, so it must be read before fclose.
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

// An existing target keeps its permission bits; a new one gets the usual default, so a umask of
// 022 gives 0644.
mode_t new_file_mode(const char *path) {
    struct stat st {};
    if (stat(path, &st) == 0) return st.st_mode & 07777;
    // umask can only be read by setting it, hence the second call to put it back.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool save_file_data(const char *path, const void *data, size_t size) {
    if (!path || !*path || (!data && size > 0)) return false;
    std::string target(path);
    // rename cannot cross file systems, so the temporary file shares the target's directory.
    std::string tmp = target + ".tmp-XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        trace_log(LOG_WARNING, "FILE: Could not create a temporary file for %s: %s", path, std::strerror(errno));
        return false;
    }
    // mkstemp creates the file with mode 0600, which the rename would carry over to the target.
    bool ok = fchmod(fd, new_file_mode(path)) == 0;
    FILE *f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(tmp.c_str());
        return false;
    }
    if (size > 0 && std::fwrite(data, 1, size, f) != size) ok = false;
    // fflush must precede fsync: it moves stdio's buffer to the kernel, and fsync only sees what
    // is there.
    if (std::fflush(f) != 0) ok = false;
    if (fsync(fileno(f)) != 0) ok = false;
    if (std::fclose(f) != 0) ok = false;
    if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) {
        trace_log(LOG_WARNING, "FILE: Could not save %s: %s", path, std::strerror(errno));
        unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dfd = open(parent_of(target).c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

// The terminating zero is not written, so an empty string saves an empty file.
bool save_file_text(const char *path, const char *text) {
    if (!text) return false;
    return save_file_data(path, text, std::strlen(text));
}

} // namespace plat
