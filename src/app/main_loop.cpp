// The per-frame sequence and the global application pointer. Kept apart from
// main so the UI tests drive the very same frame function.
#include "app/main_loop.h"

#include <algorithm>
#include <cstdlib>

#include "app/shell.h"
#include "plat.h"

namespace {

AppState *g_app = nullptr;

struct FrameStats {
    bool on;
    long long frames;
    double first;
    double last;
    double worst;
};
FrameStats g_stats{};

} // namespace

Rectangle current_frame_rect() {
    int sw = plat::get_screen_width(), sh = plat::get_screen_height();
    int rw = plat::get_render_width(), rh = plat::get_render_height();
    return Rectangle{0.0f, 0.0f, (float)std::max(sw, rw), (float)std::max(sh, rh)};
}

void run_frame(AppState *app) {
    Rectangle frame = current_frame_rect();
    plat::begin_drawing();
    plat::clear_background(Color{0, 0, 0, 255});
    app_frame(app, frame);
    plat::set_mouse_cursor(app->hand_cursor ? plat::MOUSE_CURSOR_POINTING_HAND : plat::MOUSE_CURSOR_DEFAULT);
    plat::end_drawing();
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
    g_stats = FrameStats{v && *v && *v != '0', 0, 0.0, 0.0, 0.0};
}

void frame_stats_tick() {
    if (!g_stats.on) return;
    double now = plat::get_time();
    if (g_stats.frames > 0)
        g_stats.worst = std::max(g_stats.worst, now - g_stats.last);
    else
        g_stats.first = now;
    g_stats.last = now;
    g_stats.frames++;
}

void frame_stats_report() {
    if (!g_stats.on || g_stats.frames < 2) return;
    double span = g_stats.last - g_stats.first;
    plat::trace_log(plat::LOG_INFO, "VELU: Frame stats: %lld frames in %.3f s, mean %.2f fps, worst interval %.2f ms",
                    g_stats.frames, span, (g_stats.frames - 1) / span, g_stats.worst * 1000.0);
}
