// The bytes of a session file and the one way the store puts bytes on disk.
// Users keep years of history in these files, so no write may ever leave a
// half-written one behind: everything goes to a temporary file first, is
// synced, and only then renamed over the real name.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "data/data_internal.h"

namespace data_detail {

int format_session(const int *holds, int count, char *out) {
    size_t used = 0;
    bool any = false;
    out[0] = '\0';
    for (int i = 0; i < count; ++i) {
        if (holds[i] <= 0) continue;
        any = true;
        if (used > CONTENT_APPEND_LIMIT) continue;
        char line[16];
        int n = std::snprintf(line, sizeof line, "%d\n", holds[i]);
        // A line that does not fit whole is left out rather than cut, so the
        // file never ends in a truncated number.
        if (n <= 0 || used + static_cast<size_t>(n) >= CONTENT_SIZE) continue;
        std::memcpy(out + used, line, static_cast<size_t>(n) + 1);
        used += static_cast<size_t>(n);
    }
    return any ? static_cast<int>(used) : -1;
}

namespace {

// ".velu-071502.tmp" beside "velu-071502": the leading dot keeps a temporary
// file that a crash left behind out of every walk and listing, since those
// only look at names starting with "velu-".
void temp_path_for(const char *path, char *out) {
    const char *slash = std::strrchr(path, '/');
    if (slash) {
        int dir_len = static_cast<int>(slash - path);
        build_path(out, "%.*s/.%s.tmp", dir_len, path, slash + 1);
    } else {
        build_path(out, ".%s.tmp", path);
    }
}

bool write_all(int fd, const unsigned char *p, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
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

// Makes the rename itself durable; a failure here does not undo the write.
void sync_parent_dir(const char *path) {
    char dir[PATH_SIZE];
    std::snprintf(dir, sizeof dir, "%s", path);
    char *slash = std::strrchr(dir, '/');
    if (slash == dir)
        slash[1] = '\0';
    else if (slash)
        *slash = '\0';
    else
        std::snprintf(dir, sizeof dir, ".");
    int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

WriteResult write_file_atomic(const char *path, const void *bytes, size_t size, char *tmp_out) {
    char tmp[PATH_SIZE];
    temp_path_for(path, tmp);
    if (tmp_out) std::memcpy(tmp_out, tmp, PATH_SIZE);

    int fd = ::open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return WRITE_OPEN_FAILED;
    if (!write_all(fd, static_cast<const unsigned char *>(bytes), size)) {
        ::close(fd);
        ::unlink(tmp);
        return WRITE_SHORT;
    }
    bool synced = ::fsync(fd) == 0;
    bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        ::unlink(tmp);
        return WRITE_CLOSE_FAILED;
    }
    if (::rename(tmp, path) != 0) {
        ::unlink(tmp);
        return WRITE_MOVE_FAILED;
    }
    sync_parent_dir(path);
    return WRITE_OK;
}

} // namespace data_detail
