// CPU per frame of the screens on the main path (home, breathing, hold rings,
// results) at the design size and a tall window, and the time from process
// start to the first presented frame, measured on a fresh child process that
// runs the program's own start-up path.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
#include "session/engine.h"
#include "ui/fixture/driver.h"

// Two kinds of measurement share one executable. The frame benchmarks go through screen_frames,
// which starts the window once, puts the UI driver's app into a scene with enter_scene and times
// run_frame; they share that window and app, so each run puts the size and state back. The
// start-up benchmark spawns this same executable with a flag that main catches, and startup_child
// sends its timings back through a pipe, whose arrival stops the parent's clock.
extern char **environ;

namespace {

// Used only in the start-up child; the frame benchmarks draw with the state that ui::app()
// returns.
AppState g_screens_app;
std::string g_screens_data;

void remove_screens_data() {
    if (g_screens_data.empty()) return;
    // FTW_DEPTH visits a directory after its contents, so it is already empty when remove reaches
    // it. FTW_PHYS keeps the walk from following symbolic links out of the tree.
    nftw(
        g_screens_data.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

bool use_fresh_data_dir() {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/velumo-bench-screens-XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    g_screens_data = tmpl;
    setenv("XDG_DATA_HOME", g_screens_data.c_str(), 1);
    unsetenv("LOCALAPPDATA");
    unsetenv("APPDATA");
    data_reset_root_for_test();
    return true;
}

// The frames run through the UI tests' driver, on an empty data directory.
bool start_screens() {
    static bool started = false;
    // A failed start is not tried again: later calls only report whether the window is there.
    if (started) return plat::is_window_ready();
    started = true;
    ui::start_app();
    if (!plat::is_window_ready()) return false;
    plat::set_trace_log_level(plat::LOG_ERROR);
    return true;
}

enum Scene { SCENE_HOME, SCENE_BREATHING, SCENE_HOLD_RINGS, SCENE_RESULTS };

// Starts from app_init each time, so a scene does not depend on the one before it. The hold is
// reached by a second session_skip after the one that leads into breathing.
void enter_scene(AppState *app, int scene) {
    app_init(app);
    app->session.screen = SCREEN_HOME;
    if (scene == SCENE_HOME) return;
    breath_configure(&app->session, 12, 2, 80, 2);
    session_start(app);
    session_skip(app); // straight into breathing
    if (scene == SCENE_HOLD_RINGS) {
        session_skip(app);
        counter3_format(&app->session.counter, 150);
    }
    if (scene == SCENE_RESULTS) {
        // Four bytes copy the three digits and their terminating zero.
        std::memcpy(app->session.hold_times[0].c, "045", 4);
        std::memcpy(app->session.hold_times[1].c, "062", 4);
        app->session.round = 1;
        app->session.screen = SCREEN_RESULTS;
    }
}

void screen_frames(benchmark::State &state, int scene) {
    if (!start_screens()) {
        state.SkipWithError("no offscreen window");
        return;
    }
    int w = (int)state.range(0), h = (int)state.range(1);
    plat::set_window_size(w, h);
    AppState *app = ui::app();
    enter_scene(app, scene);
    // Five untimed frames let the new size and scene settle before the clock starts.
    for (int i = 0; i < 5; i++) run_frame(app);
    for (auto _ : state) {
        run_frame(app);
        // Keep the circle breathing, and the hold from growing.
        if (scene == SCENE_BREATHING && app->session.phase != PHASE_BREATHE) enter_scene(app, scene);
        if (scene == SCENE_HOLD_RINGS) counter3_format(&app->session.counter, 150);
    }
    plat::set_window_size(320, 560);
    run_frame(app);
    app_init(app);
}

void BM_FrameHome(benchmark::State &s) { screen_frames(s, SCENE_HOME); }
void BM_FrameSessionBreathing(benchmark::State &s) { screen_frames(s, SCENE_BREATHING); }
void BM_FrameSessionHoldRings(benchmark::State &s) { screen_frames(s, SCENE_HOLD_RINGS); }
void BM_FrameResults(benchmark::State &s) { screen_frames(s, SCENE_RESULTS); }
BENCHMARK(BM_FrameHome)->Args({320, 560})->Args({1000, 1200})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameSessionBreathing)->Args({320, 560})->Args({1000, 1200})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameSessionHoldRings)->Args({320, 560})->Args({1000, 1200})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameResults)->Args({320, 560})->Args({1000, 1200})->Unit(benchmark::kMicrosecond);

// ---- Start-up ----

constexpr const char *STARTUP_CHILD_FLAG = "--velumo-startup-child";

// What the child reports: seconds spent opening the window, in app_init and
// in the first frame (clear, draw, present).
struct StartupParts {
    // Sent as raw bytes; both ends run the same executable, so the layout agrees.
    double window, init, frame;
};

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// In the child: the entry point's start-up and one presented frame, then the
// timings on the pipe so the parent stops its clock.
int startup_child(int fd) {
    if (!use_fresh_data_dir()) return 2;
    // The last argument 0 keeps a driver already set in the environment. These must be set before
    // init_window.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    plat::set_trace_log_level(plat::LOG_ERROR);
    StartupParts parts{};
    auto t = std::chrono::steady_clock::now();
    plat::set_config_flags(plat::FLAG_WINDOW_RESIZABLE);
    plat::init_window(g_window_config.width, g_window_config.height, g_window_config.title);
    if (!plat::is_window_ready()) return 3;
    parts.window = seconds_since(t);
    t = std::chrono::steady_clock::now();
    AppState *app = &g_screens_app;
    metrics_reset();
    app_init(app);
    set_global_velu_app(app);
    parts.init = seconds_since(t);
    t = std::chrono::steady_clock::now();
    plat::set_target_fps(60);
    run_frame(app);
    parts.frame = seconds_since(t);
    // Written before the clean-up, so removing the directory is not part of the measured time.
    ssize_t n = write(fd, &parts, sizeof parts);
    remove_screens_data();
    return n == (ssize_t)sizeof parts ? 0 : 4;
}

void BM_ProcessStartToFirstFrame(benchmark::State &state) {
    char self[1024];
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) {
        state.SkipWithError("no /proc/self/exe");
        return;
    }
    // readlink adds no terminator; the size passed above leaves one byte for it.
    self[len] = '\0';
    StartupParts sum{};
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        char fd_text[16];
        // The child inherits the pipe's write end under the same number, so the number as text is
        // enough to find it.
        std::snprintf(fd_text, sizeof fd_text, "%d", fds[1]);
        char *argv[] = {self, const_cast<char *>(STARTUP_CHILD_FLAG), fd_text, nullptr};
        auto t0 = std::chrono::steady_clock::now();
        pid_t pid = 0;
        int rc = posix_spawn(&pid, self, nullptr, nullptr, argv, environ);
        // The parent must drop its own write end: otherwise a child that exits without writing
        // would leave the read below waiting for ever instead of returning 0.
        close(fds[1]);
        StartupParts parts{};
        ssize_t got = rc == 0 ? read(fds[0], &parts, sizeof parts) : -1;
        auto t1 = std::chrono::steady_clock::now();
        close(fds[0]);
        int status = 0;
        // Reaps the child after t1 is taken, so its exit is not timed and no zombie is left.
        if (rc == 0) waitpid(pid, &status, 0);
        if (got != (ssize_t)sizeof parts) {
            state.SkipWithError("the child did not present a frame");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        sum.window += parts.window;
        sum.init += parts.init;
        sum.frame += parts.frame;
    }
    double n = (double)state.iterations();
    if (n > 0) {
        // Mean seconds turned into milliseconds: a sum of 0.5 s over 10 runs gives 0.05 s, shown
        // as 50.
        state.counters["window_ms"] = sum.window / n * 1000.0;
        state.counters["app_init_ms"] = sum.init / n * 1000.0;
        state.counters["first_frame_ms"] = sum.frame / n * 1000.0;
    }
}
BENCHMARK(BM_ProcessStartToFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

// The benchmark entry point, which also serves as the start-up child.
int main(int argc, char **argv) {
    // Tested before benchmark::Initialize, because the library does not know this flag and
    // ReportUnrecognizedArguments would end the child with 1.
    if (argc == 3 && std::strcmp(argv[1], STARTUP_CHILD_FLAG) == 0) return startup_child(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
