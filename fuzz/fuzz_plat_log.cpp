// The fuzz builds link the store's files and the platform's file helpers, not
// the SDL side of the platform layer; this is the one other facility they
// use, the trace log.

#include "plat.h"

namespace plat {

namespace {
TraceLogCallback g_callback = nullptr;
int g_level = LOG_INFO;
} // namespace

void set_trace_log_level(int level) { g_level = level; }
void set_trace_log_callback(TraceLogCallback callback) { g_callback = callback; }

void trace_log(int level, const char *format, ...) {
    if (level < g_level || !g_callback) return;
    va_list args;
    va_start(args, format);
    g_callback(level, format, args);
    va_end(args);
}

} // namespace plat
