// Window, frame clock and the per-frame input snapshot. The snapshot is taken
// once in begin_drawing from SDL's event queue, so every query in a frame sees
// the same presses and releases; the clock holds the loop at a fixed rate with
// the high-resolution counter, sleeping (never spinning) until the next slot.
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

// Scancodes (physical keys) to the program's key codes.
int key_from_scancode(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return KEY_A + (sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return KEY_ONE + (sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return KEY_KP_1 + (sc - SDL_SCANCODE_KP_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return KEY_F1 + (sc - SDL_SCANCODE_F1);
    switch (sc) {
    case SDL_SCANCODE_0: return KEY_ZERO;
    case SDL_SCANCODE_KP_0: return KEY_KP_0;
    case SDL_SCANCODE_SPACE: return KEY_SPACE;
    case SDL_SCANCODE_APOSTROPHE: return KEY_APOSTROPHE;
    case SDL_SCANCODE_COMMA: return KEY_COMMA;
    case SDL_SCANCODE_MINUS: return KEY_MINUS;
    case SDL_SCANCODE_PERIOD: return KEY_PERIOD;
    case SDL_SCANCODE_SLASH: return KEY_SLASH;
    case SDL_SCANCODE_SEMICOLON: return KEY_SEMICOLON;
    case SDL_SCANCODE_EQUALS: return KEY_EQUAL;
    case SDL_SCANCODE_ESCAPE: return KEY_ESCAPE;
    case SDL_SCANCODE_RETURN: return KEY_ENTER;
    case SDL_SCANCODE_TAB: return KEY_TAB;
    case SDL_SCANCODE_BACKSPACE: return KEY_BACKSPACE;
    case SDL_SCANCODE_INSERT: return KEY_INSERT;
    case SDL_SCANCODE_DELETE: return KEY_DELETE;
    case SDL_SCANCODE_RIGHT: return KEY_RIGHT;
    case SDL_SCANCODE_LEFT: return KEY_LEFT;
    case SDL_SCANCODE_DOWN: return KEY_DOWN;
    case SDL_SCANCODE_UP: return KEY_UP;
    case SDL_SCANCODE_PAGEUP: return KEY_PAGE_UP;
    case SDL_SCANCODE_PAGEDOWN: return KEY_PAGE_DOWN;
    case SDL_SCANCODE_HOME: return KEY_HOME;
    case SDL_SCANCODE_END: return KEY_END;
    case SDL_SCANCODE_KP_PERIOD: return KEY_KP_DECIMAL;
    case SDL_SCANCODE_KP_DIVIDE: return KEY_KP_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY: return KEY_KP_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS: return KEY_KP_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS: return KEY_KP_ADD;
    case SDL_SCANCODE_KP_ENTER: return KEY_KP_ENTER;
    case SDL_SCANCODE_LSHIFT: return KEY_LEFT_SHIFT;
    case SDL_SCANCODE_LCTRL: return KEY_LEFT_CONTROL;
    case SDL_SCANCODE_LALT: return KEY_LEFT_ALT;
    case SDL_SCANCODE_RSHIFT: return KEY_RIGHT_SHIFT;
    case SDL_SCANCODE_RCTRL: return KEY_RIGHT_CONTROL;
    case SDL_SCANCODE_RALT: return KEY_RIGHT_ALT;
    case SDL_SCANCODE_AC_BACK: return KEY_BACK;
    default: return KEY_NULL;
    }
}

SDL_Scancode scancode_from_key(int key) {
    for (int sc = 0; sc < SDL_NUM_SCANCODES; sc++) {
        if (key_from_scancode(static_cast<SDL_Scancode>(sc)) == key) return static_cast<SDL_Scancode>(sc);
    }
    return SDL_SCANCODE_UNKNOWN;
}

int mouse_button_from_sdl(Uint8 b) {
    switch (b) {
    case SDL_BUTTON_LEFT: return MOUSE_BUTTON_LEFT;
    case SDL_BUTTON_RIGHT: return MOUSE_BUTTON_RIGHT;
    case SDL_BUTTON_MIDDLE: return MOUSE_BUTTON_MIDDLE;
    case SDL_BUTTON_X1: return MOUSE_BUTTON_BACK;
    case SDL_BUTTON_X2: return MOUSE_BUTTON_FORWARD;
    default: return -1;
    }
}

Uint8 sdl_button_from_mouse(int button) {
    switch (button) {
    case MOUSE_BUTTON_LEFT: return SDL_BUTTON_LEFT;
    case MOUSE_BUTTON_RIGHT: return SDL_BUTTON_RIGHT;
    case MOUSE_BUTTON_MIDDLE: return SDL_BUTTON_MIDDLE;
    case MOUSE_BUTTON_SIDE:
    case MOUSE_BUTTON_BACK: return SDL_BUTTON_X1;
    case MOUSE_BUTTON_EXTRA:
    case MOUSE_BUTTON_FORWARD: return SDL_BUTTON_X2;
    default: return 0;
    }
}

// Window units -> drawable pixels (they differ on high-density displays).
void drawable_ratio(float *rx, float *ry) {
    auto &p = state();
    int ww = 0, wh = 0, rw = 0, rh = 0;
    SDL_GetWindowSize(p.window, &ww, &wh);
    if (p.renderer) SDL_GetRendererOutputSize(p.renderer, &rw, &rh);
    *rx = (ww > 0 && rw > 0) ? static_cast<float>(rw) / ww : 1.0f;
    *ry = (wh > 0 && rh > 0) ? static_cast<float>(rh) / wh : 1.0f;
}

void key_event(int key, bool down, bool repeat) {
    auto &in = state().in;
    if (key <= KEY_NULL || key >= detail::KEY_TABLE_SIZE) return;
    if (down) {
        // A press is the physical key going down, once; the system's
        // auto-repeat of a held key is kept apart, for the few places (text
        // editing) that want it. An action run once per press must not run
        // again on every repeat.
        if (!repeat) {
            in.key_pressed[key] = true;
            in.key_queue.push_back(key);
        }
        in.events.push_back(InputEvent{repeat ? INPUT_KEY_REPEAT : INPUT_KEY_PRESS, key});
        in.key_typed[key] = true;
        in.key_down[key] = true;
        if (key == state().exit_key && !repeat) state().should_close = true;
    } else {
        if (in.key_down[key]) in.key_released[key] = true;
        in.key_down[key] = false;
    }
}

void mouse_button_event(int button, bool down) {
    auto &in = state().in;
    if (button < 0 || button >= detail::MOUSE_BUTTON_COUNT) return;
    if (down) {
        if (!in.button_down[button]) in.button_pressed[button] = true;
        in.button_down[button] = true;
    } else {
        if (in.button_down[button]) in.button_released[button] = true;
        in.button_down[button] = false;
    }
    // The mouse's back side button doubles as the platform back key.
    if (button == MOUSE_BUTTON_BACK) key_event(KEY_BACK, down, false);
}

void append_utf8_codepoints(const char *text) {
    auto &in = state().in;
    while (*text) {
        int size = 0;
        int cp = get_codepoint_next(text, &size);
        if (size <= 0) break;
        in.char_queue.push_back(cp);
        in.events.push_back(InputEvent{INPUT_CHAR, cp});
        text += size;
    }
}

void take_input_snapshot() {
    auto &p = state();
    auto &in = p.in;
    std::memset(in.key_pressed, 0, sizeof in.key_pressed);
    std::memset(in.key_released, 0, sizeof in.key_released);
    std::memset(in.key_typed, 0, sizeof in.key_typed);
    std::memset(in.button_pressed, 0, sizeof in.button_pressed);
    std::memset(in.button_released, 0, sizeof in.button_released);
    in.key_queue.clear();
    in.key_queue_read = 0;
    in.char_queue.clear();
    in.char_queue_read = 0;
    in.events.clear();
    in.wheel = 0.0f;
    in.drops.clear();
    in.drops_read = 0;

    float rx = 1.0f, ry = 1.0f;
    drawable_ratio(&rx, &ry);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: p.should_close = true; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) p.should_close = true;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) drawable_ratio(&rx, &ry);
            // Anything that may have spoilt or moved the picture on screen
            // has the next frame drawn whether or not it changed.
            switch (e.window.event) {
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_MOVED:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_TAKE_FOCUS:
            case SDL_WINDOWEVENT_DISPLAY_CHANGED: detail::force_redraw(); break;
            default: break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET: detail::force_redraw(); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key_event(key_from_scancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN, e.key.repeat != 0);
            break;
        case SDL_TEXTINPUT: append_utf8_codepoints(e.text.text); break;
        case SDL_MOUSEMOTION: in.mouse = {e.motion.x * rx, e.motion.y * ry}; break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            in.mouse = {e.button.x * rx, e.button.y * ry};
            mouse_button_event(mouse_button_from_sdl(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_MOUSEWHEEL: {
            float dy = e.wheel.preciseY;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
            in.wheel += dy;
            break;
        }
        case SDL_DROPFILE:
            if (e.drop.file) {
                in.drops.emplace_back(e.drop.file);
                SDL_free(e.drop.file);
            }
            break;
        // Dropped text is not taken, but its payload is ours to free like a
        // file's (begin and end of a drop carry none).
        case SDL_DROPTEXT:
        case SDL_DROPBEGIN:
        case SDL_DROPCOMPLETE: SDL_free(e.drop.file); break;
        default: break;
        }
    }
}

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
    if (class_name && *class_name) SDL_SetHint(SDL_HINT_APP_NAME, class_name);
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
    // The software renderer draws straight into the window's own surface;
    // with framebuffer acceleration on, SDL would copy that surface through
    // an OpenGL texture every frame (a second renderer, its memory and a
    // second draw). Environment variables of the same names still win.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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
    const char *wanted = getenv("SDL_RENDER_DRIVER");
    bool chosen = wanted && *wanted;
    p.renderer = SDL_CreateRenderer(p.window, -1, chosen ? 0 : SDL_RENDERER_SOFTWARE);
    if (!p.renderer) {
        trace_log(LOG_WARNING, "PLAT: Renderer '%s' unavailable (%s), trying any other", chosen ? wanted : "software",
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
    trace_log(LOG_INFO, "PLAT: Window %dx%d on video driver '%s', renderer '%s'", width, height, driver ? driver : "?",
              info.name ? info.name : "?");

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
    take_input_snapshot();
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

// ---- Input queries ----

Vector2 get_mouse_position() { return state().in.mouse; }

bool is_mouse_button_pressed(int button) {
    return button >= 0 && button < detail::MOUSE_BUTTON_COUNT && state().in.button_pressed[button];
}

bool is_mouse_button_released(int button) {
    return button >= 0 && button < detail::MOUSE_BUTTON_COUNT && state().in.button_released[button];
}

bool is_mouse_button_down(int button) {
    return button >= 0 && button < detail::MOUSE_BUTTON_COUNT && state().in.button_down[button];
}

float get_mouse_wheel_move() { return state().in.wheel; }

bool is_key_pressed(int key) { return key > 0 && key < detail::KEY_TABLE_SIZE && state().in.key_pressed[key]; }

bool is_key_pressed_repeat(int key) { return key > 0 && key < detail::KEY_TABLE_SIZE && state().in.key_typed[key]; }

bool is_key_down(int key) { return key > 0 && key < detail::KEY_TABLE_SIZE && state().in.key_down[key]; }

int get_key_pressed() {
    auto &in = state().in;
    if (in.key_queue_read >= in.key_queue.size()) return 0;
    return in.key_queue[in.key_queue_read++];
}

int get_char_pressed() {
    auto &in = state().in;
    if (in.char_queue_read >= in.char_queue.size()) return 0;
    return in.char_queue[in.char_queue_read++];
}

int get_input_event_count() { return (int)state().in.events.size(); }

InputEvent get_input_event(int index) {
    const auto &events = state().in.events;
    if (index < 0 || (size_t)index >= events.size()) return InputEvent{-1, 0};
    return events[(size_t)index];
}

const char *get_dropped_file() {
    auto &in = state().in;
    if (in.drops_read >= in.drops.size()) return nullptr;
    return in.drops[in.drops_read++].c_str();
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

namespace {

Uint32 window_id() { return state().window ? SDL_GetWindowID(state().window) : 0; }

// Where the last injected move put the pointer (window units), so a button
// injected in the same frame as a move lands on the new spot.
int injected_x = 0;
int injected_y = 0;

void to_window_units(int x, int y, int *wx, int *wy) {
    float rx = 1.0f, ry = 1.0f;
    if (state().window) drawable_ratio(&rx, &ry);
    *wx = static_cast<int>(std::lround(x / rx));
    *wy = static_cast<int>(std::lround(y / ry));
}

} // namespace

void inject_mouse_move(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window_id();
    to_window_units(x, y, &e.motion.x, &e.motion.y);
    injected_x = e.motion.x;
    injected_y = e.motion.y;
    SDL_PushEvent(&e);
}

void inject_mouse_button(int button, bool down) {
    Uint8 b = sdl_button_from_mouse(button);
    if (!b) return;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window_id();
    e.button.button = b;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = injected_x;
    e.button.y = injected_y;
    SDL_PushEvent(&e);
}

void inject_file_drop(const char *path) {
    if (!path) return;
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.windowID = window_id();
    e.drop.file = SDL_strdup(path); // freed by the snapshot, as SDL's own drops are
    if (e.drop.file && SDL_PushEvent(&e) != 1) SDL_free(e.drop.file);
}

void inject_mouse_wheel(float dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = window_id();
    e.wheel.preciseY = dy;
    e.wheel.y = static_cast<Sint32>(dy);
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

namespace {

void push_key_event(int key, bool down, bool repeat) {
    SDL_Scancode sc = scancode_from_key(key);
    if (sc == SDL_SCANCODE_UNKNOWN) return;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window_id();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    SDL_PushEvent(&e);
}

} // namespace

void inject_key(int key, bool down) { push_key_event(key, down, false); }

void inject_key_repeat(int key) { push_key_event(key, true, true); }

void inject_text(const char *utf8) {
    if (!utf8) return;
    // SDL carries at most 31 bytes per text event; split on codepoint borders.
    while (*utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = window_id();
        size_t n = 0;
        while (utf8[n]) {
            int size = 0;
            get_codepoint_next(utf8 + n, &size);
            if (size <= 0 || n + size >= sizeof e.text.text) break;
            n += size;
        }
        if (n == 0) break;
        std::memcpy(e.text.text, utf8, n);
        SDL_PushEvent(&e);
        utf8 += n;
    }
}

} // namespace plat
