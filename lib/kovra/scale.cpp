// The toolkit's one state record and the layout arithmetic every control uses:
// logical-to-window scaling, the content column, shading, bevels, touch targets,
// and the mouse seen through the frame camera. Called hundreds of times per
// frame, so everything here is plain arithmetic with no allocation.
#include <climits>
#include <cmath>

#include "kovra_core.h"
#include "kovra_state.h"

namespace {

// Constant-initialised, so code running in other files' static constructors
// already sees the start values.
constexpr KovraState initial_state() {
    KovraState s{};
    s.scale = 1.0f;
    s.screen_w = 320;
    s.screen_h = 560;
    s.layout_w = 320;
    s.layout_h = 560;
    s.extent_bottom = INT_MIN;
    s.focus_index = -1;
    s.focus_described_index = -1;
    s.focus_modal_base = -1;
    return s;
}

constinit KovraState g_kovra = initial_state();

int imax(int a, int b) { return a > b ? a : b; }
int imin(int a, int b) { return a < b ? a : b; }

} // namespace

KovraState &kovra_state() { return g_kovra; }

// ---- scale ----

int kovra_scale(int v) {
    // In single precision, like every size the screens were designed against.
    return (int)((float)v * g_kovra.scale + 0.5f);
}

int kovra_scale_clamped(int v, int lo, int hi) { return imin(imax(kovra_scale(v), kovra_scale(lo)), kovra_scale(hi)); }

void kovra_set_scale(float s) {
    // An infinite scale would overflow every size; treat it like any other bad value.
    if (s > 0.0f && std::isfinite(s)) g_kovra.scale = s;
}

void kovra_set_screen(int w, int h, float s) {
    g_kovra.screen_w = w;
    g_kovra.screen_h = h;
    kovra_set_scale(s);
}

void kovra_set_layout_size(int w, int h) {
    g_kovra.layout_w = w;
    g_kovra.layout_h = h;
}

float kovra_get_scale() { return g_kovra.scale; }
int kovra_screen_width() { return g_kovra.screen_w; }
int kovra_screen_height() { return g_kovra.screen_h; }
int kovra_layout_width() { return g_kovra.layout_w; }
int kovra_layout_height() { return g_kovra.layout_h; }
Camera2D kovra_camera() { return g_kovra.camera; }

// ---- layout metrics ----

void kovra_content_column(int max_width, int margin, int *out_x, int *out_width) {
    int width = imax(0, g_kovra.layout_w - 2 * margin);
    width = imax(0, imin(width, max_width));
    if (out_width) *out_width = width;
    if (out_x) *out_x = (g_kovra.layout_w - width) / 2;
}

int kovra_side_margin() {
    int w = g_kovra.layout_w;
    if (w <= 599) return 12;
    if (w >= 1250) return 24;
    return w / 50;
}

int kovra_text_size() { return kovra_whole_text_size(kovra_scale(16)); }

int kovra_icon_size(int size_class) {
    switch (size_class) {
    case 0: return kovra_scale_clamped(18, 16, 40);
    case 2: return kovra_scale_clamped(26, 24, 40);
    case 3: return kovra_scale_clamped(30, 28, 44);
    default: return kovra_scale_clamped(22, 20, 36);
    }
}

int kovra_icon_inset(int size_class) {
    switch (size_class) {
    case 0: return kovra_scale(8);
    case 2: return kovra_scale(12);
    case 3: return kovra_scale(14);
    default: return kovra_scale(10);
    }
}

int kovra_header_height() { return kovra_scale_clamped(60, 48, 60); }

// ---- shading and frames ----

Color kovra_darken(Color c, int n) {
    auto ch = [n](unsigned char v) { return (unsigned char)(v < n ? 0 : v - n); };
    return Color{ch(c.r), ch(c.g), ch(c.b), c.a};
}

Color kovra_lighten(Color c, int n) {
    auto ch = [n](unsigned char v) { return (unsigned char)(v + n >= 256 ? 255 : v + n); };
    return Color{ch(c.r), ch(c.g), ch(c.b), c.a};
}

void kovra_draw_bevel(int x, int y, int w, int h, Color top_left, Color bottom_right) {
    int r = x + w - 1;
    int b = y + h - 1;
    plat::draw_line(x, y, r, y, top_left);
    plat::draw_line(x, y, x, b, top_left);
    plat::draw_line(x, b, r, b, bottom_right);
    plat::draw_line(r, y, r, b, bottom_right);
}

Rectangle kovra_hit_rect(int x, int y, int w, int h, int min_w, int min_h) {
    int W = imax(w, min_w);
    int H = imax(h, min_h);
    return Rectangle{(float)(x + w / 2 - W / 2), (float)(y + h / 2 - H / 2), (float)W, (float)H};
}

// ---- extent of a page ----

void kovra_extent_reset() { g_kovra.extent_bottom = INT_MIN; }
void kovra_extent_note(int bottom) { g_kovra.extent_bottom = imax(g_kovra.extent_bottom, bottom); }
int kovra_extent_bottom() { return g_kovra.extent_bottom; }

// ---- mouse and cursor ----

Vector2 kovra_mouse_position() {
    Vector2 m = plat::get_mouse_position();
    // Before the shell's first frame the camera is all zero; a zero zoom would
    // send the mouse to infinity, so the raw position is the honest answer.
    if (g_kovra.camera.zoom == 0.0f) return m;
    return plat::get_screen_to_world_2d(m, g_kovra.camera);
}

void kovra_set_camera(Camera2D camera) { g_kovra.camera = camera; }

void kovra_set_cursor_flag(int *flag) { g_kovra.hand_cursor = flag; }

void kovra_request_hand_cursor() {
    if (g_kovra.hand_cursor) *g_kovra.hand_cursor = 1;
}
