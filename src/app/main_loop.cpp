// The per-frame sequence and the global application pointer. Kept apart from
// main so the UI tests drive the very same frame function.
#include "app/main_loop.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "app/shell.h"
#include "data/data.h"
#include "desktop/desktop.h"
#include "history/history.h"
#include "plat.h"

namespace {

AppState *g_app = nullptr;

struct FrameStats {
    bool on;
    long long frames;
    double first;
    double last;
    double worst;
    long long presented_at_first; // presented frame count when the span began
    bool first_frame_logged;
    long long frame_number; // every frame of the run, for the long-frame lines
    double cpu_last;        // the frame thread's CPU time at the last tick
    double worst_cpu;       // the costliest frame of the span, in seconds
};
FrameStats g_stats{};

// A frame over this much CPU time on the frame thread is named in the log,
// with its screen: the measurement looks for them around history opens and
// session ends.
constexpr double LONG_FRAME_CPU_S = 0.020;

double thread_cpu_seconds() {
    struct timespec ts;
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0.0;
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}
volatile std::sig_atomic_t g_stats_mark = 0;

// The pacing measurement sends SIGUSR1 once the screen it measures has
// settled: the statistics start again from there.
void on_stats_mark(int) { g_stats_mark = 1; }

// The history's first read of a large tree takes tens of milliseconds; it
// runs beside the home screen, which touches neither the history nor the
// data store, and is waited for as soon as anything else may.
std::thread g_prefetch;
std::atomic<bool> g_prefetch_done{false};
bool g_prefetch_running = false;

bool input_active() {
    for (int b = 0; b <= plat::MOUSE_BUTTON_BACK; b++)
        if (plat::is_mouse_button_down(b) || plat::is_mouse_button_pressed(b) || plat::is_mouse_button_released(b))
            return true;
    // Keys too: Enter or Space on the home screen starts a session.
    for (int k = 1; k < 512; k++)
        if (plat::is_key_pressed(k) || plat::is_key_down(k)) return true;
    return plat::get_mouse_wheel_move() != 0.0f;
}

} // namespace

Rectangle current_frame_rect() {
    int sw = plat::get_screen_width(), sh = plat::get_screen_height();
    int rw = plat::get_render_width(), rh = plat::get_render_height();
    return Rectangle{0.0f, 0.0f, (float)std::max(sw, rw), (float)std::max(sh, rh)};
}

void run_frame(AppState *app) {
    Rectangle frame = current_frame_rect();
    plat::begin_drawing();
    DesktopLook look;
    DesktopEvents desktop = desktop_poll(&look);
    if (desktop.look_changed) {
        app_desktop_look(app, look.scheme == DESKTOP_SCHEME_DARK, look.animations);
        app->desktop_screen_reader = look.screen_reader ? 1 : 0;
    }
    if (desktop.raise) {
        plat::trace_log(plat::LOG_INFO, "VELU: another launch asked for the window");
        plat::raise_window();
    }
    if (g_prefetch_running && (g_prefetch_done.load() || app->session.screen != SCREEN_HOME || input_active()))
        finish_history_prefetch();
    app_frame(app, frame);
    plat::set_mouse_cursor(app->hand_cursor ? plat::MOUSE_CURSOR_POINTING_HAND : plat::MOUSE_CURSOR_DEFAULT);
    plat::end_drawing();
}

void start_history_prefetch() {
    if (g_prefetch_running) return;
    g_prefetch_done = false;
    g_prefetch_running = true;
    g_prefetch = std::thread([] {
        data_remove_stale_temp_files();
        history_refresh();
        g_prefetch_done = true;
    });
}

void finish_history_prefetch() {
    if (!g_prefetch_running) return;
    g_prefetch.join();
    g_prefetch_running = false;
}

void set_global_velu_app(AppState *app) {
    g_app = app;
    plat::trace_log(plat::LOG_INFO, "VELU: Global app pointer set to %p", (void *)app);
}

AppState *get_global_velu_app() {
    if (!g_app) plat::trace_log(plat::LOG_WARNING, "WARNING: get_global_velu_app called with NULL pointer");
    return g_app;
}

void frame_stats_begin() {
    const char *v = std::getenv("VELUMO_FRAME_STATS");
    g_stats = FrameStats{};
    g_stats.on = v && *v && *v != '0';
    g_stats.cpu_last = thread_cpu_seconds();
    if (g_stats.on) std::signal(SIGUSR1, on_stats_mark);
}

void frame_stats_tick() {
    if (!g_stats.on) return;
    if (!g_stats.first_frame_logged && plat::get_presented_frame_count() > 0) {
        // Launch to first picture, against the launch time the measurement
        // script passes in (the process's own start is not known this finely).
        g_stats.first_frame_logged = true;
        const char *launch = std::getenv("VELUMO_LAUNCH_NS");
        struct timespec ts;
        if (launch && *launch && clock_gettime(CLOCK_REALTIME, &ts) == 0) {
            double ms = ((double)ts.tv_sec * 1e9 + (double)ts.tv_nsec - std::strtod(launch, nullptr)) / 1e6;
            plat::trace_log(plat::LOG_INFO, "VELU: First frame presented after %.1f ms", ms);
        }
    }
    // The frame thread sleeps between frames, so its CPU time since the last
    // tick is this frame's work (the history's background read not included).
    const double cpu = thread_cpu_seconds();
    const double frame_cpu = cpu - g_stats.cpu_last;
    g_stats.cpu_last = cpu;
    g_stats.frame_number++;
    if (frame_cpu > LONG_FRAME_CPU_S && g_app)
        plat::trace_log(plat::LOG_INFO, "VELU: Long frame %lld: %.1f ms CPU on screen %d", g_stats.frame_number,
                        frame_cpu * 1000.0, (int)g_app->session.screen);
    if (g_stats_mark) {
        g_stats_mark = 0;
        g_stats.frames = 0;
        g_stats.worst = 0.0;
        g_stats.worst_cpu = 0.0;
    } else {
        g_stats.worst_cpu = std::max(g_stats.worst_cpu, frame_cpu);
    }
    double now = plat::get_time();
    if (g_stats.frames > 0)
        g_stats.worst = std::max(g_stats.worst, now - g_stats.last);
    else {
        g_stats.first = now;
        g_stats.presented_at_first = plat::get_presented_frame_count();
    }
    g_stats.last = now;
    g_stats.frames++;
}

void frame_stats_report() {
    if (!g_stats.on || g_stats.frames < 2) return;
    double span = g_stats.last - g_stats.first;
    // "since mark" tells the measurement script this build restarts its span
    // on SIGUSR1 and counts presented frames.
    plat::trace_log(plat::LOG_INFO,
                    "VELU: Frame stats: %lld frames in %.3f s, mean %.2f fps, worst interval %.2f ms, presented %lld, "
                    "worst frame CPU %.2f ms (Frame stats since mark)",
                    g_stats.frames, span, (g_stats.frames - 1) / span, g_stats.worst * 1000.0,
                    plat::get_presented_frame_count() - g_stats.presented_at_first, g_stats.worst_cpu * 1000.0);
}
