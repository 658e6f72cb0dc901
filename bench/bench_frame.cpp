// CPU cost of one idle frame of the whole program (input snapshot, the
// screen's drawing, present) on the offscreen window with the software
// renderer, and the resident memory once the program has started.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <string>

#include "app/main_loop.h"
#include "app/shell.h"
#include "core/metrics.h"
#include "data/data.h"
#include "plat.h"

namespace {

AppState g_bench_app;
std::string g_bench_data;
long g_rss_after_start_kb = 0;

void remove_bench_data() {
    if (g_bench_data.empty()) return;
    nftw(
        g_bench_data.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

long resident_kb() {
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
    std::fclose(f);
    return kb;
}

// Opens the window and starts the program once, on an empty data directory.
bool start_once() {
    if (plat::is_window_ready()) return true;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    char tmpl[] = "/tmp/velumo-bench-frame-XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    g_bench_data = tmpl;
    std::atexit(remove_bench_data);
    setenv("XDG_DATA_HOME", g_bench_data.c_str(), 1);
    unsetenv("LOCALAPPDATA");
    unsetenv("APPDATA");
    data_reset_root_for_test();
    plat::set_trace_log_level(plat::LOG_ERROR);
    plat::set_config_flags(plat::FLAG_WINDOW_RESIZABLE);
    plat::init_window(g_window_config.width, g_window_config.height, g_window_config.title);
    if (!plat::is_window_ready()) return false;
    plat::set_frame_pacing(false);
    metrics_reset();
    app_init(&g_bench_app);
    set_global_velu_app(&g_bench_app);
    for (int i = 0; i < 10; i++) run_frame(&g_bench_app);
    g_rss_after_start_kb = resident_kb();
    return true;
}

void idle_frames(benchmark::State &state, int screen) {
    if (!start_once()) {
        state.SkipWithError("no offscreen window");
        return;
    }
    g_bench_app.session.screen = screen;
    for (int i = 0; i < 5; i++) run_frame(&g_bench_app);
    for (auto _ : state) run_frame(&g_bench_app);
    state.counters["rss_after_start_kB"] = static_cast<double>(g_rss_after_start_kb);
}

void BM_IdleFrameLanguagePicker(benchmark::State &state) { idle_frames(state, SCREEN_LANGUAGE); }
void BM_IdleFrameHome(benchmark::State &state) { idle_frames(state, SCREEN_HOME); }
BENCHMARK(BM_IdleFrameLanguagePicker)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleFrameHome)->Unit(benchmark::kMicrosecond);

} // namespace
