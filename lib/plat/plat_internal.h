// State the platform layer's files share: the window, the renderer, the frame
// clock, this frame's input snapshot and the texture table. Only the files in
// lib/plat include this header, so SDL stays behind the plat.h surface.
#pragma once

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "plat.h"

namespace plat::detail {

constexpr int KEY_TABLE_SIZE = 512;
constexpr int MOUSE_BUTTON_COUNT = 7;

struct Input {
    bool key_down[KEY_TABLE_SIZE];
    bool key_pressed[KEY_TABLE_SIZE];
    bool key_released[KEY_TABLE_SIZE];
    bool key_typed[KEY_TABLE_SIZE]; // pressed or auto-repeated this frame
    std::vector<int> key_queue;     // this frame's pressed keys, no repeats
    size_t key_queue_read;
    std::vector<int> char_queue; // this frame's typed codepoints
    size_t char_queue_read;
    std::vector<InputEvent> events; // presses, repeats and characters in arrival order
    bool button_down[MOUSE_BUTTON_COUNT];
    bool button_pressed[MOUSE_BUTTON_COUNT];
    bool button_released[MOUSE_BUTTON_COUNT];
    Vector2 mouse; // drawable pixels
    float wheel;
    std::vector<std::string> drops; // this frame's dropped file paths
    size_t drops_read;
};

struct Platform {
    SDL_Window *window;
    SDL_Renderer *renderer;
    bool ready;
    bool should_close;
    bool video_started;
    int generation; // bumped by every init_window; textures of older ones are gone
    int exit_key;
    unsigned int config_flags;
    float desktop_scale; // the factor init_window applied to the window's size

    // Frame clock (high-resolution counter ticks).
    Uint64 counter_freq;
    Uint64 start_counter;
    Uint64 frame_start; // when the current frame slot began
    Uint64 last_present;
    double target_frame_s; // 0 = unlimited
    bool pacing;
    float frame_time;
    long long frame_count;

    Input in;

    // Drawing state.
    bool camera_on;
    Camera2D camera;
    bool scissor_on;
    int scissor[4]; // x, y, width, height while scissor_on
    int current_cursor;
    SDL_Cursor *cursors[5];
    std::vector<SDL_Texture *> textures; // id = index + 1; null = free slot
};

Platform &state();
// The window for syswm.cpp, which cannot include this header.
SDL_Window *sdl_window();

// Large fresh blocks are filled by the kernel in one call (memory.cpp);
// returns the block. SDL's allocations go through the same once installed.
void *populated(void *block, size_t size);

// SDL_mixer's functions are bound again at the next load (audio.cpp): a test
// changed the library under them.
void forget_mixer();

// Reads SDL's event queue into the frame's input snapshot (input.cpp); called
// once by begin_drawing.
void take_input_snapshot();

// A decoded picture's rows go to row() in order as 8-bit RGBA, after begin()
// has been told its size (false there gives up). PNG is read by libpng
// (png.cpp; false when the data is not a PNG or is damaged), other pictures
// by SDL_image (image.cpp).
struct PictureRows {
    bool (*begin)(int width, int height, void *user);
    void (*row)(int y, const unsigned char *rgba, void *user);
    void *user;
};
bool is_png(const unsigned char *data, size_t size);
bool png_read_rows(const unsigned char *data, size_t size, const PictureRows &out);
bool png_write_rgba(const char *path, const unsigned char *rgba, int width, int height);

// Drawing helpers used by text.cpp.
SDL_Texture *texture_handle(unsigned int id);
void push_quad_textured(SDL_Texture *tex, int tex_w, int tex_h, Rectangle src, Rectangle dst, Color tint);

// A glyph of the plane (glyph_pages.cpp) for a character the atlas lacks.
struct PlaneGlyph {
    SDL_Texture *texture;
    int texture_w, texture_h;
    Rectangle rec; // the ink's box in the page texture (empty for a blank glyph)
    int offset_x, offset_y;
};
// Its advance in font pixels, without making its page; false when the plane
// does not serve this font or has no glyph for cp.
bool plane_advance(const Font &font, int cp, int *advance);
// Its page made on first use; false as above.
bool plane_glyph(const Font &font, int cp, PlaneGlyph *out);

// The frame's drawing, kept until end_drawing and left out when it matches
// the picture already on screen (present.cpp). Every SDL drawing call goes
// through these so the comparison sees all of it.
void record_geometry(SDL_Texture *tex, const SDL_Vertex *verts, int nverts, const int *indices, int nindices);
void record_clip(const SDL_Rect *rect); // null: no clipping
void record_clear(Color color);
void texture_changing(); // before a texture is freed or its filter changes
void force_redraw();     // the window was exposed, resized or reset
void frame_record_reset();
void frame_record_begin();
bool frame_record_end(); // true when the frame was drawn and presented
void frame_record_before_read();
long long frames_presented();

} // namespace plat::detail
