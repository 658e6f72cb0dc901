// Input: the program's key and button codes for SDL's, the per-frame input
// snapshot and its queries, and the injection tests use in place of a person.
// The snapshot is taken once in begin_drawing from SDL's event queue, so every
// query in a frame sees the same presses and releases, and every key press and
// typed character of the frame is kept in order, however many arrive at once.
#include <cmath>
#include <cstring>
#include <vector>

#include "plat_internal.h"
#include "plat_keys.h"

namespace plat {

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

// Beside the frame's events, one entry each: the modifiers of a key event.
std::vector<int> g_event_mods;

int mods_from_sdl(Uint16 mod) {
    int m = 0;
    if (mod & KMOD_SHIFT) m |= KEY_MOD_SHIFT;
    if (mod & KMOD_CTRL) m |= KEY_MOD_CONTROL;
    if (mod & KMOD_ALT) m |= KEY_MOD_ALT;
    return m;
}

void key_event(int key, bool down, bool repeat, int mods) {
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
        g_event_mods.push_back(mods);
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
    if (button == MOUSE_BUTTON_BACK) key_event(KEY_BACK, down, false, 0);
}

void append_utf8_codepoints(const char *text) {
    auto &in = state().in;
    while (*text) {
        int size = 0;
        int cp = get_codepoint_next(text, &size);
        if (size <= 0) break;
        in.char_queue.push_back(cp);
        in.events.push_back(InputEvent{INPUT_CHAR, cp});
        g_event_mods.push_back(0);
        text += size;
    }
}

} // namespace

namespace detail {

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
    g_event_mods.clear();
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
            key_event(key_from_scancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN, e.key.repeat != 0,
                      mods_from_sdl(e.key.keysym.mod));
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

} // namespace detail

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

int get_input_event_mods(int index) {
    return index >= 0 && (size_t)index < g_event_mods.size() ? g_event_mods[(size_t)index] : 0;
}

const char *get_dropped_file() {
    auto &in = state().in;
    if (in.drops_read >= in.drops.size()) return nullptr;
    return in.drops[in.drops_read++].c_str();
}

// ---- Injected input (tests) ----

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

// The modifier keys injected down and not yet up, told with each injected
// key as SDL tells them with a real one.
Uint16 injected_mods = 0;

Uint16 modifier_of(int key) {
    switch (key) {
    case KEY_LEFT_SHIFT: return KMOD_LSHIFT;
    case KEY_RIGHT_SHIFT: return KMOD_RSHIFT;
    case KEY_LEFT_CONTROL: return KMOD_LCTRL;
    case KEY_RIGHT_CONTROL: return KMOD_RCTRL;
    case KEY_LEFT_ALT: return KMOD_LALT;
    case KEY_RIGHT_ALT: return KMOD_RALT;
    default: return 0;
    }
}

void push_key_event(int key, bool down, bool repeat) {
    SDL_Scancode sc = scancode_from_key(key);
    if (sc == SDL_SCANCODE_UNKNOWN) return;
    if (down)
        injected_mods |= modifier_of(key);
    else
        injected_mods &= (Uint16)~modifier_of(key);
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window_id();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    e.key.keysym.mod = injected_mods;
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
