// System services: the trace log with its replaceable callback, the modal
// error box (always echoed to standard error, which is the only channel left
// when no display exists) and opening a web address without a shell.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "plat_internal.h"

namespace plat {

namespace {

int g_log_level = LOG_INFO;
TraceLogCallback g_log_callback = nullptr;

const char *level_name(int level) {
    switch (level) {
    case LOG_TRACE: return "TRACE";
    case LOG_DEBUG: return "DEBUG";
    case LOG_WARNING: return "WARNING";
    case LOG_ERROR: return "ERROR";
    case LOG_FATAL: return "FATAL";
    default: return "INFO";
    }
}

} // namespace

void set_trace_log_level(int level) { g_log_level = level; }

void set_trace_log_callback(TraceLogCallback callback) { g_log_callback = callback; }

void trace_log(int level, const char *format, ...) {
    if (level < g_log_level || !format) return;
    va_list args;
    va_start(args, format);
    if (g_log_callback) {
        g_log_callback(level, format, args);
    } else {
        std::printf("%s: ", level_name(level));
        std::vprintf(format, args);
        std::printf("\n");
        std::fflush(stdout);
    }
    va_end(args);
}

void show_error_message_box(const char *caption, const char *text) {
    if (!caption) caption = "";
    if (!text) text = "";
    // Standard error first: the box blocks, and it cannot appear at all when
    // there is no display.
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
}

namespace {
bool (*g_url_opener)(const char *url) = nullptr;
} // namespace

void set_url_opener(bool (*opener)(const char *url)) { g_url_opener = opener; }

bool open_url(const char *url) {
    if (!url) return false;
    // Only web addresses: anything else handed to the desktop opener could
    // start a local program or open a local file.
    if (strncasecmp(url, "http://", 7) != 0 && strncasecmp(url, "https://", 8) != 0) {
        trace_log(LOG_WARNING, "SYSTEM: Refused to open a non-web address");
        return false;
    }
    if (g_url_opener) return g_url_opener(url);
    pid_t child = fork();
    if (child < 0) {
        trace_log(LOG_WARNING, "SYSTEM: Could not start the browser: %s", std::strerror(errno));
        return false;
    }
    if (child == 0) {
        // Fork once more so the opener is re-parented to init and never
        // lingers as a zombie of ours.
        pid_t grandchild = fork();
        if (grandchild == 0) {
            setsid();
            char *const argv[] = {const_cast<char *>("xdg-open"), const_cast<char *>(url), nullptr};
            execvp("xdg-open", argv);
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace plat

namespace plat {

int preferred_locales(char (*out)[16], int max) {
    if (!out || max <= 0) return 0;
    SDL_Locale *list = SDL_GetPreferredLocales();
    if (!list) return 0;
    int n = 0;
    for (SDL_Locale *l = list; l->language && n < max; l++) {
        if (l->country)
            std::snprintf(out[n], sizeof out[n], "%s_%s", l->language, l->country);
        else
            std::snprintf(out[n], sizeof out[n], "%s", l->language);
        n++;
    }
    SDL_free(list);
    return n;
}

void release_thread_state() { SDL_TLSCleanup(); }

} // namespace plat
