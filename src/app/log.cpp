// The log file and the start-up report. Every trace message of the program
// and of the platform layer passes through log_callback; the report keeps the
// warnings and errors so a failed start can tell the user what went wrong.
#include "app/log.h"

#include <cstdio>
#include <cstring>

#include "plat.h"

namespace {

FILE *g_log_file = nullptr;
char g_startup_report[2048];
int g_report_pos = 0;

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

} // namespace

bool log_open(const char *path) {
    g_log_file = std::fopen(path, "ab");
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
    std::snprintf(out, out_size,
                  "Velumo could not create a window.\n\n%s%s\nA full log was written to velu.log next to "
                  "the executable.",
                  report, hint);
}

void show_startup_failure() {
    static char text[3072];
    startup_failure_text(text, sizeof text);
    plat::show_error_message_box("Velumo", text);
}
