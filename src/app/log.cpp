// The log file and the start-up report. Every trace message of the program
// and of the platform layer passes through log_callback; the report keeps the
// warnings and errors so a failed start can tell the user what went wrong.
#include "app/log.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "plat.h"

namespace {

FILE *g_log_file = nullptr;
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

bool log_open_rotated(const char *path, long long limit_bytes) {
    if (!path || !path[0]) return false;
    std::string p(path);
    size_t slash = p.rfind('/');
    if (slash != std::string::npos && slash > 0) make_private_dirs(p.substr(0, slash));
    struct stat st;
    if (stat(path, &st) == 0 && S_ISREG(st.st_mode) && (long long)st.st_size > limit_bytes) {
        // One older generation is kept; rename replaces an older velu.log.1.
        std::string old = p + ".1";
        std::rename(path, old.c_str());
    }
    return log_open(path);
}

const char *log_path() { return g_log_path; }

bool log_open(const char *path) {
    std::snprintf(g_log_path, sizeof g_log_path, "%s", path ? path : "");
    g_log_file = path ? std::fopen(path, "ab") : nullptr;
    if (!g_log_file) return false;
    plat::set_trace_log_callback(log_callback);
    return true;
}

void log_close() {
    if (g_log_file) std::fclose(g_log_file);
    g_log_file = nullptr;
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
    if (g_log_file) {
        std::fprintf(g_log_file, "[%s] %s\n", name, message);
        std::fflush(g_log_file);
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
    if (g_log_file)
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
