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
#include "ui/fixture/driver.h"

namespace {

long g_rss_after_start_kb = 0;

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

// Opens the window and starts the program once, on an empty data directory,
// through the UI tests' driver.
bool start_once() {
    static bool started = false;
    if (started) return plat::is_window_ready();
    started = true;
    ui::start_app();
    if (!plat::is_window_ready()) return false;
    plat::set_trace_log_level(plat::LOG_ERROR);
    ui::run_frames(10);
    g_rss_after_start_kb = resident_kb();
    return true;
}

void idle_frames(benchmark::State &state, int screen) {
    if (!start_once()) {
        state.SkipWithError("no offscreen window");
        return;
    }
    AppState *app = ui::app();
    app->session.screen = screen;
    for (int i = 0; i < 5; i++) run_frame(app);
    for (auto _ : state) run_frame(app);
    state.counters["rss_after_start_kB"] = static_cast<double>(g_rss_after_start_kb);
}

void BM_IdleFrameLanguagePicker(benchmark::State &state) { idle_frames(state, SCREEN_LANGUAGE); }
void BM_IdleFrameHome(benchmark::State &state) { idle_frames(state, SCREEN_HOME); }
BENCHMARK(BM_IdleFrameLanguagePicker)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleFrameHome)->Unit(benchmark::kMicrosecond);

} // namespace
