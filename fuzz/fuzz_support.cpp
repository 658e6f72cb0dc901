// Shared set-up of the fuzz harnesses (see fuzz_support.h) and the trace log
// the store's files call into.

#include "fuzz_support.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "plat.h"
#include "plat_internal.h"

namespace plat {

namespace {
TraceLogCallback g_callback = nullptr;
int g_level = LOG_INFO;
} // namespace

void set_trace_log_level(int level) { g_level = level; }
void set_trace_log_callback(TraceLogCallback callback) { g_callback = callback; }

void trace_log(int level, const char *format, ...) {
    // Dropped messages return before va_start, so the format and its arguments are not read at
    // all; without a callback that is the case at any level.
    if (level < g_level || !g_callback) return;
    va_list args;
    va_start(args, format);
    g_callback(level, format, args);
    va_end(args);
}

// The optional-library loader tells the audio side when a test swaps the
// mixer library; the fuzz builds have no audio side.
namespace detail {
void forget_mixer() {}
} // namespace detail

} // namespace plat

namespace {

const char *g_name = "fuzz";
std::string g_scratch;

void remove_scratch() {
    if (g_scratch.empty()) return;
    // FTW_DEPTH hands over a folder after its contents, since remove cannot delete a folder that
    // still holds something; FTW_PHYS makes a symbolic link itself go, not what it points to.
    nftw(
        g_scratch.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

void quiet_log(int, const char *, va_list) {}

} // namespace

void fuzz_set_name(const char *name) { g_name = name; }

void fuzz_fail(const char *what, const char *detail) {
    if (detail)
        std::fprintf(stderr, "%s: %s: %s\n", g_name, what, detail);
    else
        std::fprintf(stderr, "%s: %s\n", g_name, what);
    std::abort();
}

std::string fuzz_scratch_dir() {
    // g_scratch holds one path and remove_scratch clears that one, so a second folder would
    // replace the first and leave it on disk.
    if (!g_scratch.empty()) fuzz_fail("one scratch folder per run");
    std::string tail = std::string("/velumo-") + g_name + "-XXXXXX";
    for (const char *top : {"/dev/shm", "/tmp"}) {
        std::string tmpl = top + tail;
        // mkdtemp writes the chosen name over the X's in tmpl, which is why the template is built
        // afresh for each top folder.
        if (mkdtemp(tmpl.data())) {
            g_scratch = tmpl;
            std::atexit(remove_scratch);
            return g_scratch;
        }
    }
    fuzz_fail("no scratch folder could be made");
}

void fuzz_use_data_home(const std::string &dir) {
    unsetenv("LOCALAPPDATA");
    unsetenv("APPDATA");
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    fuzz_quiet_log();
}

void fuzz_quiet_log() { plat::set_trace_log_callback(quiet_log); }

// An empty result means either an empty file or one that could not be opened; callers that must
// tell them apart need their own check.
std::string fuzz_file_bytes(const std::string &path) {
    std::string out;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}
