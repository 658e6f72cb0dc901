// Window and frame clock. The clock holds the loop at a fixed rate with the
// high-resolution counter, sleeping (never spinning) until the next slot;
// begin_drawing takes the frame's input snapshot (input.cpp).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "plat_internal.h"
#include "x11_icon.h"

namespace plat {
namespace detail {

Platform &state() {
    static Platform p{};
    return p;
}

SDL_Window *sdl_window() { return state().window; }

} // namespace detail

using detail::state;

namespace {

double counter_seconds(Uint64 ticks) { return static_cast<double>(ticks) / static_cast<double>(state().counter_freq); }

// Sleeps until the counter reaches deadline. The timer slack is set as small
// as the system allows at start-up, so a sleep ends within tens of
// microseconds of its time; an early wake (a signal) sleeps again.
Uint64 sleep_until(Uint64 deadline) {
    Uint64 now;
    while ((now = SDL_GetPerformanceCounter()) < deadline) {
        double left = counter_seconds(deadline - now);
        struct timespec ts;
        ts.tv_sec = static_cast<time_t>(left);
        ts.tv_nsec = static_cast<long>((left - static_cast<double>(ts.tv_sec)) * 1e9);
        if (ts.tv_sec == 0 && ts.tv_nsec < 1000) break; // closer than the clock can wake us
        nanosleep(&ts, nullptr);
    }
    return std::max(now, SDL_GetPerformanceCounter());
}

// Without DISPLAY or WAYLAND_DISPLAY SDL would quietly pick its offscreen
// driver and the program would run invisibly; only an explicit request may
// select a headless driver.
bool video_driver_allowed() {
    const char *explicit_driver = getenv("SDL_VIDEODRIVER");
    if (explicit_driver && *explicit_driver) return true;
    const char *x = getenv("DISPLAY");
    const char *w = getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

bool headless_driver(const char *name) {
    return name && (SDL_strcasecmp(name, "offscreen") == 0 || SDL_strcasecmp(name, "dummy") == 0 ||
                    SDL_strcasecmp(name, "evdev") == 0);
}

} // namespace

// ---- Window ----

void set_config_flags(unsigned int flags) { state().config_flags = flags; }

void set_app_identity(const char *class_name, const char *display_name, const char *inhibit_reason) {
    // Hints are read when the video and audio subsystems start and when the
    // screen saver is first held off.
    if (class_name && *class_name) {
        SDL_SetHint(SDL_HINT_APP_NAME, class_name);
        // The window's class on X11 and its app id on Wayland, which the dock
        // matches with the .desktop file; SDL otherwise takes the file name
        // of whatever started it. A value the user set still wins.
        setenv("SDL_VIDEO_X11_WMCLASS", class_name, 0);
        setenv("SDL_VIDEO_WAYLAND_WMCLASS", class_name, 0);
    }
    if (display_name && *display_name) SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, display_name);
    if (inhibit_reason && *inhibit_reason) SDL_SetHint(SDL_HINT_SCREENSAVER_INHIBIT_ACTIVITY_NAME, inhibit_reason);
}

void set_window_icon(const Image *images, int count) {
    auto &p = state();
    if (!p.window || !images || count <= 0) return;
    const Image *largest = nullptr;
    for (int i = 0; i < count; i++) {
        const Image &image = images[i];
        if (!image.data || image.width <= 0 || image.height <= 0) continue;
        if (!largest || image.width > largest->width) largest = &image;
    }
    if (!largest) return;
    SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormatFrom(largest->data, largest->width, largest->height, 32,
                                                              largest->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(p.window, surface);
    SDL_FreeSurface(surface);
    // After SDL's call, which replaces the same property with its one picture.
    std::vector<detail::IconPixels> icons;
    for (int i = 0; i < count; i++)
        icons.push_back({images[i].width, images[i].height, static_cast<const unsigned char *>(images[i].data)});
    detail::set_x11_window_icons(p.window, icons.data(), (int)icons.size());
}

void init_window(int width, int height, const char *title) {
    auto &p = state();
    if (p.ready) return;
    p.exit_key = KEY_ESCAPE;
    p.pacing = true;
    p.current_cursor = -1;

    if (!video_driver_allowed()) {
        trace_log(LOG_WARNING, "PLAT: No display found: neither DISPLAY nor WAYLAND_DISPLAY is set");
        return;
    }
    // SDL keeps the screen saver off by default; this program allows it
    // unless a running session asks otherwise.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Queued drawing even when SDL_RENDER_DRIVER names a renderer (SDL turns
    // batching off then); nothing but this layer talks to the renderer.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
#ifdef __linux__
    // Sleeps of the frame clock end when asked, not up to 50 us later.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        trace_log(LOG_WARNING, "PLAT: SDL video could not start: %s", SDL_GetError());
        return;
    }
    p.video_started = true;
    const char *driver = SDL_GetCurrentVideoDriver();
    const char *explicit_driver = getenv("SDL_VIDEODRIVER");
    if (headless_driver(driver) && !(explicit_driver && *explicit_driver)) {
        trace_log(LOG_WARNING, "PLAT: Only the headless video driver '%s' is available", driver);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        p.video_started = false;
        return;
    }

    const bool wayland = driver && SDL_strcasecmp(driver, "wayland") == 0;
    // The software renderer draws straight into the window's own surface;
    // with framebuffer acceleration on, SDL would copy that surface through
    // an OpenGL texture every frame (a second renderer, its memory and a
    // second draw). Wayland has no window surface of its own in SDL: there
    // the texture is the only way to the screen. Environment variables of
    // the same names still win.
    if (!wayland) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    p.desktop_scale = 1.0f;
    if ((p.config_flags & FLAG_WINDOW_DESKTOP_SCALE) && driver && SDL_strcasecmp(driver, "x11") == 0) {
        // On Wayland the window keeps the desktop's units and SDL hands a
        // drawable of the output's scale; X11 has one pixel grid for all, and
        // the desktop says its factor through its resources.
        const DesktopScale scale = desktop_scale_x11();
        if (scale.factor != 1.0f) {
            SDL_Rect usable{};
            if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{};
            scaled_window_size(scale.factor, usable.w, usable.h, &width, &height);
            p.desktop_scale = scale.factor;
            static const char *const kSources[] = {"none", "GDK_SCALE", "QT_SCALE_FACTOR", "Xft.dpi"};
            trace_log(LOG_INFO, "PLAT: Desktop scale %.2f from %s", (double)scale.factor, kSources[scale.source]);
        }
    }

    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (p.config_flags & FLAG_WINDOW_RESIZABLE) flags |= SDL_WINDOW_RESIZABLE;
    p.window =
        SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!p.window) {
        trace_log(LOG_WARNING, "PLAT: SDL could not create the window: %s", SDL_GetError());
        close_window();
        return;
    }
    // SDL's software renderer by default: for this window it costs less CPU
    // and a quarter of the memory of OpenGL on a software GL driver, and
    // starts faster (docs/renderer.md). SDL_RENDER_DRIVER picks another.
    // On Wayland a window has no surface of SDL's own to draw into: the
    // software renderer's pictures would go through an OpenGL texture anyway,
    // at the window's size in the desktop's units, and the compositor would
    // enlarge them on a 2x output. A GL renderer draws at the output's pixels.
    const char *wanted = getenv("SDL_RENDER_DRIVER");
    bool chosen = wanted && *wanted;
    p.renderer = SDL_CreateRenderer(p.window, -1, chosen || wayland ? 0 : SDL_RENDERER_SOFTWARE);
    if (!p.renderer) {
        trace_log(LOG_WARNING, "PLAT: Renderer '%s' unavailable (%s), trying any other",
                  chosen    ? wanted
                  : wayland ? "default"
                            : "software",
                  SDL_GetError());
        p.renderer = SDL_CreateRenderer(p.window, -1, 0);
    }
    if (!p.renderer) {
        trace_log(LOG_WARNING, "PLAT: SDL could not create a renderer: %s", SDL_GetError());
        close_window();
        return;
    }
    SDL_SetRenderDrawBlendMode(p.renderer, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(p.renderer, &info);
    int drawable_w = 0, drawable_h = 0;
    SDL_GetRendererOutputSize(p.renderer, &drawable_w, &drawable_h);
    trace_log(LOG_INFO, "PLAT: Window %dx%d (drawable %dx%d) on video driver '%s', renderer '%s'", width, height,
              drawable_w, drawable_h, driver ? driver : "?", info.name ? info.name : "?");

    SDL_StartTextInput();
    p.counter_freq = SDL_GetPerformanceFrequency();
    p.start_counter = SDL_GetPerformanceCounter();
    p.frame_start = p.start_counter;
    p.last_present = p.start_counter;
    p.frame_time = 0.0f;
    p.frame_count = 0;
    p.should_close = false;
    p.in = detail::Input{};
    p.generation++;
    detail::frame_record_reset();
    p.ready = true;
}

bool is_window_ready() { return state().ready; }

float window_desktop_scale() { return state().desktop_scale > 0.0f ? state().desktop_scale : 1.0f; }

int window_generation() { return state().generation; }

bool window_should_close() {
    auto &p = state();
    return !p.ready || p.should_close;
}

void close_window() {
    auto &p = state();
    for (auto *&t : p.textures) {
        if (t) SDL_DestroyTexture(t);
        t = nullptr;
    }
    for (auto *&c : p.cursors) {
        if (c) SDL_FreeCursor(c);
        c = nullptr;
    }
    detail::frame_record_reset();
    if (p.renderer) SDL_DestroyRenderer(p.renderer);
    if (p.window) SDL_DestroyWindow(p.window);
    p.renderer = nullptr;
    p.window = nullptr;
    if (p.video_started) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    p.video_started = false;
    p.ready = false;
}

void set_exit_key(int key) { state().exit_key = key; }

void set_target_fps(int fps) { state().target_frame_s = fps > 0 ? 1.0 / fps : 0.0; }

int get_screen_width() {
    int w = 0;
    if (state().window) SDL_GetWindowSize(state().window, &w, nullptr);
    return w;
}

int get_screen_height() {
    int h = 0;
    if (state().window) SDL_GetWindowSize(state().window, nullptr, &h);
    return h;
}

int get_render_width() {
    int w = 0;
    if (state().renderer) SDL_GetRendererOutputSize(state().renderer, &w, nullptr);
    return w;
}

int get_render_height() {
    int h = 0;
    if (state().renderer) SDL_GetRendererOutputSize(state().renderer, nullptr, &h);
    return h;
}

bool is_window_fullscreen() {
    auto *w = state().window;
    return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0;
}

void toggle_fullscreen() {
    auto *w = state().window;
    if (!w) return;
    Uint32 target = is_window_fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (SDL_SetWindowFullscreen(w, target) != 0)
        trace_log(LOG_WARNING, "PLAT: Full screen switch failed: %s", SDL_GetError());
    detail::force_redraw();
}

void raise_window() {
    auto *w = state().window;
    if (!w) return;
    // A minimised window is first shown again; the window manager decides
    // whether it also takes the focus.
    if (SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(w);
    SDL_RaiseWindow(w);
    detail::force_redraw();
}

void set_window_min_size(int width, int height) {
    if (!state().window || width <= 0 || height <= 0) return;
    // Setting the hints again, even to the same values, lets a bare X server
    // place the window anew (it jumps to the screen's centre): only a change
    // is passed on.
    int w = 0, h = 0;
    SDL_GetWindowMinimumSize(state().window, &w, &h);
    if (w != width || h != height) SDL_SetWindowMinimumSize(state().window, width, height);
}

void set_window_size(int width, int height) {
    if (state().window && width > 0 && height > 0) {
        SDL_SetWindowSize(state().window, width, height);
        detail::force_redraw();
    }
}

void set_mouse_cursor(int cursor) {
    auto &p = state();
    if (!p.ready || cursor == p.current_cursor) return;
    if (cursor < 0 || cursor > MOUSE_CURSOR_POINTING_HAND) cursor = MOUSE_CURSOR_DEFAULT;
    static const SDL_SystemCursor system_ids[5] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_ARROW,
                                                   SDL_SYSTEM_CURSOR_IBEAM, SDL_SYSTEM_CURSOR_CROSSHAIR,
                                                   SDL_SYSTEM_CURSOR_HAND};
    // The default is the desktop's own pointer, nothing to load; a system
    // cursor reads the cursor theme's files (milliseconds on a first frame).
    SDL_Cursor *shown = SDL_GetDefaultCursor();
    if (cursor != MOUSE_CURSOR_DEFAULT) {
        if (!p.cursors[cursor]) p.cursors[cursor] = SDL_CreateSystemCursor(system_ids[cursor]);
        shown = p.cursors[cursor];
    }
    if (shown) SDL_SetCursor(shown);
    p.current_cursor = cursor;
}

void set_screensaver_held_off(bool hold_off) {
    if (!state().video_started) return;
    if (hold_off) {
        SDL_DisableScreenSaver();
    } else {
        SDL_EnableScreenSaver();
    }
}

double get_time() {
    auto &p = state();
    if (!p.counter_freq) return 0.0;
    return counter_seconds(SDL_GetPerformanceCounter() - p.start_counter);
}

float get_frame_time() { return state().frame_time; }

long long get_frame_count() { return state().frame_count; }

long long get_presented_frame_count() { return detail::frames_presented(); }

// ---- Frame ----

void begin_drawing() {
    auto &p = state();
    if (!p.ready) return;
    detail::frame_record_begin();
    detail::take_input_snapshot();
    p.camera_on = false;
    p.scissor_on = false;
    detail::record_clip(nullptr);
}

void end_drawing() {
    auto &p = state();
    if (!p.ready) return;
    detail::frame_record_end();
    p.frame_count++;

    Uint64 now = SDL_GetPerformanceCounter();
    if (p.pacing && p.target_frame_s > 0.0) {
        Uint64 period = static_cast<Uint64>(p.target_frame_s * static_cast<double>(p.counter_freq));
        Uint64 deadline = p.frame_start + period;
        if (now < deadline) {
            now = sleep_until(deadline);
            p.frame_start = deadline;
        } else if (now - deadline < period) {
            // A little late (the scheduler woke us late): keep the cadence so
            // the mean rate stays at the target.
            p.frame_start = deadline;
        } else {
            // A whole frame behind: start afresh instead of rushing to catch up.
            p.frame_start = now;
        }
    } else {
        p.frame_start = now;
    }
    p.frame_time = static_cast<float>(counter_seconds(now - p.last_present));
    p.last_present = now;
}

// ---- Test hooks ----

bool read_pixels(int x, int y, int width, int height, std::vector<unsigned char> &rgba) {
    auto &p = state();
    if (!p.renderer || width <= 0 || height <= 0) return false;
    detail::frame_record_before_read();
    rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    SDL_Rect r{x, y, width, height};
    return SDL_RenderReadPixels(p.renderer, &r, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) == 0;
}

void set_frame_pacing(bool on) { state().pacing = on; }

} // namespace plat
