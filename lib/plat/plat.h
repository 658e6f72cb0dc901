// The platform layer: window, frame clock, input snapshot, 2D drawing, text,
// images, sound, files, URL opening, trace log and message box, on SDL2.
// Everything above this header speaks only these types and functions; nothing
// else in the program includes an SDL header. Names follow the facilities the
// screens are written against, in snake_case (DrawRing -> plat::draw_ring).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <vector>

// ---- Plain value types (byte-compatible with what the screens expect) ----
struct Color {
    unsigned char r, g, b, a;
};
struct Vector2 {
    float x, y;
};
struct Rectangle {
    float x, y, width, height;
};
struct Camera2D {
    Vector2 offset;
    Vector2 target;
    float rotation;
    float zoom;
};
// RGBA8 pixels owned by the image (released with plat::unload_image).
struct Image {
    void *data;
    int width;
    int height;
    int mipmaps;
    int format; // always PIXELFORMAT_RGBA8 here
};
struct Texture2D {
    unsigned int id; // 0 = no texture
    int width;
    int height;
    int mipmaps;
    int format;
};
using Texture = Texture2D;
struct GlyphInfo {
    int value; // codepoint
    int offsetX;
    int offsetY;
    int advanceX;
    Image image;
};
struct Font {
    int baseSize;
    int glyphCount;
    int glyphPadding;
    Texture2D texture;
    Rectangle *recs;
    GlyphInfo *glyphs;
};
// Decoded PCM kept until turned into a Sound.
struct Wave {
    unsigned int frameCount;
    unsigned int sampleRate;
    unsigned int sampleSize;
    unsigned int channels;
    void *data;
};
struct Sound {
    void *stream; // opaque handle, null = no sound
    unsigned int frameCount;
};

constexpr Color WHITE{255, 255, 255, 255};
constexpr Color BLACK{0, 0, 0, 255};
constexpr Color BLANK{0, 0, 0, 0};

constexpr int PIXELFORMAT_RGBA8 = 7;

namespace plat {

// ---- Constants (values as the screens' documents give them) ----
enum ConfigFlags { FLAG_WINDOW_RESIZABLE = 4 };
enum LogLevel {
    LOG_ALL = 0,
    LOG_TRACE = 1,
    LOG_DEBUG = 2,
    LOG_INFO = 3,
    LOG_WARNING = 4,
    LOG_ERROR = 5,
    LOG_FATAL = 6,
    LOG_NONE = 7
};
enum MouseButton {
    MOUSE_BUTTON_LEFT = 0,
    MOUSE_BUTTON_RIGHT = 1,
    MOUSE_BUTTON_MIDDLE = 2,
    MOUSE_BUTTON_SIDE = 3,
    MOUSE_BUTTON_EXTRA = 4,
    MOUSE_BUTTON_FORWARD = 5,
    MOUSE_BUTTON_BACK = 6
};
enum MouseCursor {
    MOUSE_CURSOR_DEFAULT = 0,
    MOUSE_CURSOR_ARROW = 1,
    MOUSE_CURSOR_IBEAM = 2,
    MOUSE_CURSOR_CROSSHAIR = 3,
    MOUSE_CURSOR_POINTING_HAND = 4
};
enum TextureFilter { TEXTURE_FILTER_POINT = 0, TEXTURE_FILTER_BILINEAR = 1 };
// Key codes: printable keys are their ASCII upper-case codes.
enum KeyboardKey {
    KEY_NULL = 0,
    KEY_BACK = 4, // platform "back" (AC Back, mouse back button)
    KEY_SPACE = 32,
    KEY_APOSTROPHE = 39,
    KEY_COMMA = 44,
    KEY_MINUS = 45,
    KEY_PERIOD = 46,
    KEY_SLASH = 47,
    KEY_ZERO = 48,
    KEY_ONE,
    KEY_TWO,
    KEY_THREE,
    KEY_FOUR,
    KEY_FIVE,
    KEY_SIX,
    KEY_SEVEN,
    KEY_EIGHT,
    KEY_NINE,
    KEY_SEMICOLON = 59,
    KEY_EQUAL = 61,
    KEY_A = 65,
    KEY_B,
    KEY_C,
    KEY_D,
    KEY_E,
    KEY_F,
    KEY_G,
    KEY_H,
    KEY_I,
    KEY_J,
    KEY_K,
    KEY_L,
    KEY_M,
    KEY_N,
    KEY_O,
    KEY_P,
    KEY_Q,
    KEY_R,
    KEY_S,
    KEY_T,
    KEY_U,
    KEY_V,
    KEY_W,
    KEY_X,
    KEY_Y,
    KEY_Z,
    KEY_ESCAPE = 256,
    KEY_ENTER = 257,
    KEY_TAB = 258,
    KEY_BACKSPACE = 259,
    KEY_INSERT = 260,
    KEY_DELETE = 261,
    KEY_RIGHT = 262,
    KEY_LEFT = 263,
    KEY_DOWN = 264,
    KEY_UP = 265,
    KEY_PAGE_UP = 266,
    KEY_PAGE_DOWN = 267,
    KEY_HOME = 268,
    KEY_END = 269,
    KEY_F1 = 290,
    KEY_F11 = 300,
    KEY_KP_0 = 320,
    KEY_KP_1,
    KEY_KP_2,
    KEY_KP_3,
    KEY_KP_4,
    KEY_KP_5,
    KEY_KP_6,
    KEY_KP_7,
    KEY_KP_8,
    KEY_KP_9,
    KEY_KP_DECIMAL,
    KEY_KP_DIVIDE,
    KEY_KP_MULTIPLY,
    KEY_KP_SUBTRACT,
    KEY_KP_ADD,
    KEY_KP_ENTER = 335,
    KEY_LEFT_SHIFT = 340,
    KEY_LEFT_CONTROL = 341,
    KEY_LEFT_ALT = 342,
    KEY_RIGHT_SHIFT = 344,
    KEY_RIGHT_CONTROL = 345,
    KEY_RIGHT_ALT = 346,
};

// ---- Window and frame loop ----
void set_config_flags(unsigned int flags);
// Creates the window and renderer. Never lets SDL fall back to the offscreen
// or dummy video driver by itself: without DISPLAY/WAYLAND_DISPLAY and without
// an explicit SDL_VIDEODRIVER the window is simply not created.
void init_window(int width, int height, const char *title);
// Before init_window: the name the desktop matches the window with (X11
// WM_CLASS, Wayland app id), the name shown for the program's sound stream,
// and the reason shown while the screen saver is held off.
void set_app_identity(const char *class_name, const char *display_name, const char *inhibit_reason);
// The window's icon (title bar, task bar, switcher) in one or more sizes,
// RGBA8 pixels each. SDL hands the window manager one picture, the largest;
// on X11 the window also carries every size, so the window manager picks
// one drawn for the place instead of scaling.
void set_window_icon(const Image *images, int count);
bool is_window_ready();
// Counts the windows made so far: textures of an earlier one are gone.
int window_generation();
bool window_should_close(); // close button or Escape (the exit key)
void close_window();
void set_exit_key(int key); // KEY_NULL disables it
void set_target_fps(int fps);
int get_screen_width(); // window client size in window units
int get_screen_height();
int get_render_width(); // drawable size in pixels (larger on high density)
int get_render_height();
bool is_window_fullscreen();
void toggle_fullscreen();
// The window manager (and set_window_size) keeps the window at least this big.
void set_window_min_size(int width, int height);
void set_window_size(int width, int height);
// The window as another program's dialog names its parent: "x11:<id in hex>"
// on X11; empty on Wayland (no handle is exported) or without a window.
std::string window_parent_handle();
// Brings the window to the front (and out of the task bar when minimised).
void raise_window();
void set_mouse_cursor(int cursor);
// Screen saver / display sleep: allowed by default; hold_off=true keeps the
// display awake (used while a session runs).
void set_screensaver_held_off(bool hold_off);
double get_time();      // seconds since init_window
float get_frame_time(); // seconds the last frame took
// Frames run since init_window, each one 1/60 s of logic and input; a frame
// whose picture matches the one on screen is not drawn again.
long long get_frame_count();
long long get_presented_frame_count(); // of those, the ones drawn and presented

// ---- Drawing ----
void begin_drawing(); // also takes this frame's input snapshot
void end_drawing();   // presents, then waits for the next frame slot
void clear_background(Color c);
void begin_mode_2d(Camera2D camera);
void end_mode_2d();
void begin_scissor_mode(int x, int y, int width, int height); // window pixels
void end_scissor_mode();
// The clip rectangle in force, false when there is none.
bool get_scissor(int *x, int *y, int *width, int *height);
Vector2 get_screen_to_world_2d(Vector2 position, Camera2D camera);
// Shapes texture: a 1x1 white texture used for solid fills (kept for parity;
// solid shapes draw fine without it).
void set_shapes_texture(Texture2D texture, Rectangle source);

void draw_pixel(int x, int y, Color c);
void draw_line(int x1, int y1, int x2, int y2, Color c); // 1 px, lands on the named row/column
void draw_line_v(Vector2 a, Vector2 b, Color c);
void draw_line_ex(Vector2 a, Vector2 b, float thick, Color c);
// An anti-aliased line through the points with round joints, thick pixels wide
// (a chart's series: the joints do not darken where segments overlap).
void draw_line_strip_smooth(const Vector2 *points, int count, float thick, Color c);
void draw_rectangle(int x, int y, int width, int height, Color c);
void draw_rectangle_rec(Rectangle rec, Color c);
void draw_rectangle_lines(int x, int y, int width, int height, Color c);
void draw_rectangle_lines_ex(Rectangle rec, float line_thick, Color c);
// roundness 0..1 of the shorter side's half; segments 0 = automatic
void draw_rectangle_rounded(Rectangle rec, float roundness, int segments, Color c);
void draw_rectangle_rounded_lines(Rectangle rec, float roundness, int segments, float thick, Color c);
void draw_triangle(Vector2 v1, Vector2 v2, Vector2 v3, Color c); // any winding
void draw_circle(int cx, int cy, float radius, Color c);
void draw_circle_v(Vector2 center, float radius, Color c);
void draw_circle_lines(int cx, int cy, float radius, Color c);
// Angles in degrees, 0 along +x, growing clockwise on screen (-90 = top).
void draw_circle_sector(Vector2 center, float radius, float start_angle, float end_angle, int segments, Color c);
void draw_ring(Vector2 center, float inner_radius, float outer_radius, float start_angle, float end_angle, int segments,
               Color c);
void draw_ring_lines(Vector2 center, float inner_radius, float outer_radius, float start_angle, float end_angle,
                     int segments, Color c);
void draw_texture(Texture2D texture, int x, int y, Color tint);
void draw_texture_pro(Texture2D texture, Rectangle source, Rectangle dest, Vector2 origin, float rotation, Color tint);
bool check_collision_point_rec(Vector2 point, Rectangle rec); // x <= p < x+w (as raylib)

// ---- Text ----
Font get_font_default();                       // built-in bitmap font, always usable after init_window
int get_glyph_index(Font font, int codepoint); // missing -> index of '?', else 0
// Decodes the UTF-8 codepoint at text; *size = bytes used (invalid -> 0x3F, size 1)
int get_codepoint_next(const char *text, int *codepoint_size);
Vector2 measure_text_ex(Font font, const char *text, float font_size, float spacing);
void draw_text_ex(Font font, const char *text, Vector2 position, float font_size, float spacing, Color tint);
void draw_text_codepoint(Font font, int codepoint, Vector2 position, float font_size, Color tint);
// The packed glyphs of the Basic Multilingual Plane (assets/fonts/plane.dat)
// for the characters font's atlas lacks: they are measured and drawn from it
// instead of as '?'. A page of 256 codepoints becomes a texture when one of
// its characters is first drawn. The data must outlive the font's use.
void set_font_plane(Font font, const unsigned char *plane, long long size);
// How many glyph pages have been made since the plane was set.
int get_glyph_page_count();

// ---- Memory ----
// Gives SDL memory functions that take large fresh blocks in with one call
// instead of a page fault per page (plain C library blocks otherwise). SDL
// allows this only before its first allocation, so the program calls it
// first of all; once SDL has allocated it is refused (false) and SDL keeps
// its own functions.
bool install_memory_functions();

// ---- Images and textures ----
// file_type like ".png" or ".jpg"; an empty Image (data null) on failure.
Image load_image_from_memory(const char *file_type, const unsigned char *data, int size);
Image gen_image_color(int width, int height, Color c);
void unload_image(Image image);
Texture2D load_texture_from_image(Image image); // id 0 on failure
// Decodes a picture straight into a texture, a band of rows at a time, with no
// full-size copy of its pixels on the way (the font atlas is megabytes). With
// pad_to_power_of_two the texture is the smallest power of two not below each
// side, the picture at its top-left and transparent around it. Id 0 on failure.
Texture2D load_texture_from_memory(const char *file_type, const unsigned char *data, int size,
                                   bool pad_to_power_of_two);
void unload_texture(Texture2D texture);
void set_texture_filter(Texture2D texture, int filter);

// ---- Input (one snapshot per frame, taken in begin_drawing) ----
Vector2 get_mouse_position(); // in drawable pixels
bool is_mouse_button_pressed(int button);
bool is_mouse_button_released(int button);
bool is_mouse_button_down(int button);
float get_mouse_wheel_move(); // + away from the user
// Once per physical press: holding a key down reports it in one frame only,
// however often the system repeats it.
bool is_key_pressed(int key);
// A press or the system's auto-repeat of a held key: for editing keys
// (deleting, moving the caret) that a user holds to act again and again.
bool is_key_pressed_repeat(int key);
bool is_key_down(int key);
int get_key_pressed();  // queue of this frame's pressed keys (no repeats), 0 when empty
int get_char_pressed(); // queue of this frame's typed codepoints, 0 when empty
// This frame's key presses, auto-repeats of held keys and typed characters,
// in the order they came. A fast typist gets several into one frame (the same
// key twice, a character between two Backspaces); the tables above fold such
// presses into one, so whatever edits text reads them from here.
enum InputEventType { INPUT_KEY_PRESS = 0, INPUT_KEY_REPEAT = 1, INPUT_CHAR = 2 };
struct InputEvent {
    int type;  // InputEventType; -1 for an index outside the frame's events
    int value; // the key (KEY_*) or the typed codepoint
};
int get_input_event_count();
InputEvent get_input_event(int index);
// Queue of this frame's files dropped on the window, null when empty. The
// text lives until the next frame's snapshot.
const char *get_dropped_file();

// Called by a worker thread that used SDL (decoding sound, say) as it ends:
// SDL keeps per-thread state (its last error text) and frees it on its own
// only for threads it started.
void release_thread_state();

// ---- Audio ----
void init_audio_device();
// Frames the open device has mixed so far, at audio_device_rate() a second:
// the audio's own clock (what SDL's disk driver writes, frame for frame).
long long audio_frames_mixed();
int audio_device_rate();
bool is_audio_device_ready();
void close_audio_device();
Wave load_wave_from_memory(const char *file_type, const unsigned char *data, int size);
void unload_wave(Wave wave);
Sound load_sound_from_wave(Wave wave);
void unload_sound(Sound sound);
void play_sound(Sound sound); // restarts from the beginning on the sound's own channel
void stop_sound(Sound sound);
bool is_sound_playing(Sound sound);
void set_sound_volume(Sound sound, float volume); // 0..1

// ---- Files ----
bool file_exists(const char *path);
bool directory_exists(const char *path);
int make_directory(const char *path); // creates missing parents; 0 on success
// The user's home folder: $HOME when it is an absolute path, else the user's
// entry in the password database. False (and "" in out) when neither gives
// one or it does not fit out_size bytes.
bool home_folder(char *out, size_t out_size);
// The user's preferred locales as the system reports them, best first, as
// "de_DE" or "de"; returns how many were written (at most max).
int preferred_locales(char (*out)[16], int max);
// Full paths "dir/name" of the entries (files and directories), "." and ".." left out.
struct FilePathList {
    unsigned int capacity;
    unsigned int count;
    char **paths;
};
FilePathList load_directory_files(const char *path);
void unload_directory_files(FilePathList files);
const char *get_file_name(const char *path); // pointer into path after the last '/' or '\\'
char *load_file_text(const char *path);      // heap text, release with unload_file_text
void unload_file_text(char *text);
// Reads a regular file's first cap - 1 bytes into buf and ends them with a
// NUL; *len gets the count. Pipes, devices and directories are never opened
// for reading (nothing can block or run on for ever), and a file of any size
// costs at most cap bytes.
enum ReadResult {
    READ_OK = 0,
    READ_TOO_LARGE,   // buf holds the first cap - 1 bytes of a longer file
    READ_MISSING,     // nothing at path
    READ_UNREADABLE,  // exists but cannot be opened or read (permissions)
    READ_NOT_REGULAR, // a directory, pipe, device or socket
};
ReadResult read_file_capped(const char *path, char *buf, size_t cap, size_t *len);
// Atomic replace: temporary file beside the target, sync, rename. true on
// success; a failure leaves the old file whole and is logged.
bool save_file_text(const char *path, const char *text);
bool save_file_data(const char *path, const void *data, size_t size);

// The routine under both, for callers that need its options or its reasons.
enum SaveFlags {
    SAVE_REPLACE = 0,
    SAVE_NO_REPLACE = 1,  // fail with SAVE_EXISTS rather than replace a file
    SAVE_FOLLOW_LINK = 2, // write through a symbolic link to the file it names
};
enum SaveResult {
    SAVE_OK = 0,
    SAVE_OPEN_FAILED,  // no temporary file could be created beside the target
    SAVE_WRITE_FAILED, // fewer bytes reached the temporary file than asked
    SAVE_SYNC_FAILED,  // flushing or closing the temporary file failed
    SAVE_MOVE_FAILED,  // the rename over the target failed
    SAVE_EXISTS,       // SAVE_NO_REPLACE and the target exists
    SAVE_NOT_REGULAR,  // the target is a directory, device, pipe or link loop
};
// The temporary file is named "." + target name + TEMP_SUFFIX + six random
// letters or digits, in the target's directory; its path goes to temp_out
// (may be null). On any failure it is removed again and the target untouched.
// The writer holds an exclusive flock on the temporary file from its creation
// until it has been moved into place, so a clean-up of leftovers (another copy
// of the program starting) can tell a live write from an abandoned one.
constexpr const char *TEMP_SUFFIX = ".tmp-";
SaveResult save_file_atomic(const char *path, const void *data, size_t size, int flags, char *temp_out,
                            size_t temp_out_size);
const char *save_result_text(SaveResult r);
// true for a name of the temporary pattern above (a write a crash cut short).
bool is_temp_file_name(const char *name);

// ---- System ----
// Opens a web address with the desktop's browser, never through a shell;
// false when nothing could take it. The program may hand the opening to a
// function of its own (the desktop portal); without one, xdg-open is run.
bool open_url(const char *url);
void set_url_opener(bool (*opener)(const char *url));
// Trace log: messages below the current level are dropped.
using TraceLogCallback = void (*)(int level, const char *format, va_list args);
void set_trace_log_level(int level);
void set_trace_log_callback(TraceLogCallback callback);
void trace_log(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Modal error box (no owner window); the text also goes to standard error.
void show_error_message_box(const char *caption, const char *text);

// ---- Optional libraries ----
// Libraries the program can do without, loaded when first needed instead of
// linked (each brings a dozen more of its own that would slow every start):
// archives (libzip), sound (SDL_mixer), photographs (SDL_image) and reading
// aloud (speech-dispatcher's client library).
enum OptionalLibrary { LIBRARY_ZIP, LIBRARY_MIXER, LIBRARY_IMAGE, LIBRARY_SPEECH, LIBRARY_COUNT };
// The library's handle, loaded on the first call from any thread and kept for
// the run: the name it was built against first, then those of other
// versions. Null when none loads (logged once, with the reason).
void *optional_library(OptionalLibrary which);
// A function of the library, or null (library missing, or an older version
// without it: logged).
void *optional_library_function(OptionalLibrary which, const char *name);
// The Debian package that brings the library, for telling the user.
const char *optional_library_package(OptionalLibrary which);
// True once the library was looked for and could not be loaded: it is not
// installed (or unusable), which the user must be told.
bool is_library_missing(OptionalLibrary which);
// Test hook: the library is looked for under this name only from the next
// load on (null: its real names again), so a test sees the program without
// it. Close the audio device before changing the mixer.
void set_library_file_for_test(OptionalLibrary which, const char *name);

// ---- Test hooks (headless UI tests) ----
// Reads back the current render target (RGBA8, top row first).
bool read_pixels(int x, int y, int width, int height, std::vector<unsigned char> &rgba);
// Frame clock off: end_drawing never sleeps (tests run frames as fast as they can).
void set_frame_pacing(bool on);
// Injected input is pushed into the event queue and seen by the next begin_drawing.
void inject_mouse_move(int x, int y);
void inject_mouse_button(int button, bool down);
void inject_mouse_wheel(float dy);
void inject_key(int key, bool down);
void inject_key_repeat(int key); // the system's auto-repeat of a held key
void inject_text(const char *utf8);
void inject_file_drop(const char *path); // a file dropped on the window
// draw_text_ex calls since the program started: a test tells how many texts a
// frame drew from the difference across it.
long long get_drawn_text_count();
// Of those, the calls whose size was not a whole multiple of the font's base
// size (glyphs scaled by a fraction lose rows and columns).
long long get_fractional_text_count();
// Writes RGBA8 pixels (top row first) as a PNG file; false on failure.
bool save_png(const char *path, const unsigned char *rgba, int width, int height);

} // namespace plat
