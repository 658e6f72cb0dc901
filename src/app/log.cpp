// The log file and the start-up report. Every trace message of the program
// and of the platform layer passes through log_callback; the report keeps the
// warnings and errors so a failed start can tell the user what went wrong.
#include "app/log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "plat.h"

namespace {

// The log is one descriptor opened for appending: every line goes out in one
// write, so lines of two copies of the program running at once interleave
// whole, both landing in the current file.
int g_log_fd = -1;
long long g_rotate_bytes = kLogRotateBytes;
char g_log_path[512];
char g_startup_report[2048];
int g_report_pos = 0;
// An import writes its lines from a worker thread while frames log too.
std::mutex g_log_mutex;

const char *level_name(int level) {
    switch (level) {
    case 1: return "TRACE";
    case 2: return "DEBUG";
    case 3: return "INFO";
    case 4: return "WARNING";
    case 5: return "ERROR";
    case 6: return "FATAL";
    default: return "INFO";
    }
}

const char *nonempty_env(const char *name) {
    const char *v = std::getenv(name);
    return (v && v[0]) ? v : nullptr;
}

// The log's folder may hold a person's history of start-ups: private, like
// the state folder it lives in. Missing parents are made in turn.
bool make_private_dirs(const std::string &dir) {
    for (size_t i = 1; i <= dir.size(); i++) {
        if (i != dir.size() && dir[i] != '/') continue;
        std::string part = dir.substr(0, i);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

void log_default_path(char *out, int out_size) {
    if (!out || out_size <= 0) return;
    // A relative XDG_STATE_HOME is invalid by its convention and ignored, as
    // the data folder does with XDG_DATA_HOME.
    const char *state = nonempty_env("XDG_STATE_HOME");
    char home[512];
    if (state && state[0] == '/')
        std::snprintf(out, out_size, "%s/Velu/velu.log", state);
    else if (plat::home_folder(home, sizeof home))
        std::snprintf(out, out_size, "%s/.local/state/Velu/velu.log", home);
    else
        std::snprintf(out, out_size, "%s", "velu.log");
}

namespace {

// Opens the log for appending without ever following a link at its name,
// blocking on a pipe or writing into anything that is not a plain file: the
// log's name is in a folder other programs can write too. The copy holds a
// shared lock on the file it writes for as long as it writes it, so another
// copy never moves that file aside (moving needs the lock alone).
int open_log_file(const char *path) {
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::flock(fd, LOCK_SH | LOCK_NB);
    return fd;
}

bool same_file(int fd, const char *path) {
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && ::lstat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void write_all(int fd, const char *text, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, text, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        text += w;
        n -= static_cast<size_t>(w);
    }
}

// Moves a log above the limit to "<path>.1" and starts a new one. Only the
// copy that can take the lock alone does it: while another copy writes the
// file, it stays where it is. Never waits for the lock. Called with the
// log's mutex held.
void rotate_if_large() {
    if (g_log_fd < 0) return;
    struct stat st;
    if (::fstat(g_log_fd, &st) != 0 || static_cast<long long>(st.st_size) <= g_rotate_bytes) return;
    if (::flock(g_log_fd, LOCK_EX | LOCK_NB) != 0) {
        // Trading the shared lock for the exclusive one may have given it up.
        ::flock(g_log_fd, LOCK_SH | LOCK_NB);
        return;
    }
    if (!same_file(g_log_fd, g_log_path)) {
        // Someone moved the file away: follow the name to the current log.
        int fd = open_log_file(g_log_path);
        if (fd >= 0) {
            ::close(g_log_fd);
            g_log_fd = fd;
        } else {
            ::flock(g_log_fd, LOCK_SH | LOCK_NB);
        }
        return;
    }
    std::string old = std::string(g_log_path) + ".1";
    // rename replaces an older velu.log.1, and a link there rather than what
    // it points to.
    int fd = ::rename(g_log_path, old.c_str()) == 0 ? open_log_file(g_log_path) : -1;
    if (fd >= 0) {
        ::close(g_log_fd); // releases the lock on the moved file
        g_log_fd = fd;
        return;
    }
    // Nothing can take the older generation (a folder there, say): the log
    // starts again in place rather than growing without end.
    if (::ftruncate(g_log_fd, 0) == 0) {
        const char note[] = "[WARNING] LOG: the older log could not be kept; this log starts afresh\n";
        write_all(g_log_fd, note, sizeof note - 1);
    }
    ::flock(g_log_fd, LOCK_SH | LOCK_NB);
}

} // namespace

bool log_open_rotated(const char *path, long long limit_bytes) {
    if (!path || !path[0]) return false;
    std::string p(path);
    size_t slash = p.rfind('/');
    if (slash != std::string::npos && slash > 0) make_private_dirs(p.substr(0, slash));
    if (!log_open(path)) return false;
    std::lock_guard<std::mutex> lock(g_log_mutex);
    g_rotate_bytes = limit_bytes;
    rotate_if_large();
    return true;
}

const char *log_path() { return g_log_path; }

bool log_open(const char *path) {
    {
        std::lock_guard<std::mutex> lock(g_log_mutex);
        if (g_log_fd >= 0) ::close(g_log_fd);
        std::snprintf(g_log_path, sizeof g_log_path, "%s", path ? path : "");
        g_log_fd = path && path[0] ? open_log_file(path) : -1;
        g_rotate_bytes = kLogRotateBytes;
    }
    if (g_log_fd < 0) return false;
    plat::set_trace_log_callback(log_callback);
    return true;
}

void log_close() {
    {
        std::lock_guard<std::mutex> lock(g_log_mutex);
        if (g_log_fd >= 0) ::close(g_log_fd);
        g_log_fd = -1;
    }
    plat::set_trace_log_callback(nullptr);
}

void log_callback(int level, const char *format, va_list args) {
    char message[1024];
    std::vsnprintf(message, sizeof message, format, args);
    const char *name = level_name(level);
    std::lock_guard<std::mutex> lock(g_log_mutex);
    if (level > 3 && message[0] != '\0') {
        int room = (int)sizeof g_startup_report - g_report_pos;
        int n = std::snprintf(g_startup_report + g_report_pos, room, "[%s] %s\n", name, message);
        // Once full, the report stays at its last byte and later lines add nothing.
        if (n > 0) g_report_pos = n < room ? g_report_pos + n : (int)sizeof g_startup_report - 1;
    }
    if (g_log_fd >= 0) {
        char line[1100];
        int n = std::snprintf(line, sizeof line, "[%s] %s\n", name, message);
        // Checked before the line, so a log that only reaches the limit is
        // kept, and the line that finds it beyond goes to the new one.
        rotate_if_large();
        if (n > 0) write_all(g_log_fd, line, std::min(static_cast<size_t>(n), sizeof line - 1));
    }
}

const char *log_startup_report() { return g_startup_report; }

void log_reset_startup_report() {
    g_startup_report[0] = '\0';
    g_report_pos = 0;
}

bool text_contains(const char *text, const char *part) {
    return text && part && part[0] != '\0' && std::strstr(text, part) != nullptr;
}

void startup_failure_text(char *out, int out_size) {
    const char *report = g_startup_report[0] != '\0' ? g_startup_report : "No detailed startup error was reported.";
    const char *hint = "";
    if (text_contains(report, "OpenGL") || text_contains(report, "WGL") || text_contains(report, "GLFW"))
        hint = "\nThis is usually a graphics driver or virtual GPU problem. Update the GPU driver, "
               "enable VM 3D acceleration, or install the VM guest graphics driver.\n";
    // The log's real place, or plainly that there is none: a path the program
    // never wrote to would send the user looking for nothing.
    const char *path = g_log_path[0] ? g_log_path : "velu.log";
    if (g_log_fd >= 0)
        std::snprintf(out, out_size, "Velumo could not create a window.\n\n%s%s\nA full log was written to %s.", report,
                      hint, path);
    else
        std::snprintf(out, out_size, "Velumo could not create a window.\n\n%s%s\nNo log could be written to %s.",
                      report, hint, path);
}

void show_startup_failure() {
    static char text[3072];
    startup_failure_text(text, sizeof text);
    plat::show_error_message_box("Velumo", text);
}
