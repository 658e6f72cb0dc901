// Characters the font's atlas lacks, from the packed glyphs of the whole Basic
// Multilingual Plane (tools/gen_font.cpp writes them): user text such as a
// data folder's path may hold any character, while the atlas made at start
// holds only those of the interface texts. Advances are read from the packed
// bits directly; a page of 256 codepoints becomes a texture the first time one
// of its characters is drawn, so start-up pays nothing for the plane.
#include <cstdlib>
#include <cstring>

#include "plat_internal.h"

namespace plat {

namespace {

constexpr int PAGE_COUNT = 256;
constexpr int HEAD_BYTES = 4 + 4 * PAGE_COUNT;
constexpr int BITS_BYTES = 64 * PAGE_COUNT;
// A glyph and a clear pixel on each side, 16 to a row: 288 x 288 pixels.
constexpr int CELL = 18;
constexpr int PAGE_EDGE = 16 * CELL;

struct Page {
    bool made = false;
    unsigned int texture = 0;
    // Per codepoint of the page: the ink's box in the texture and its place in the cell.
    short x[256], y[256], w[256], h[256], ox[256], oy[256];
};

struct Plane {
    unsigned int font_texture = 0; // the font whose missing characters this serves
    const unsigned char *data = nullptr;
    long long size = 0;
    SDL_Renderer *renderer = nullptr; // the renderer the pages were made on
    Page *pages[PAGE_COUNT] = {};
    int made = 0;
};

Plane g_plane;

unsigned le32(const unsigned char *p) {
    return unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16 | unsigned(p[3]) << 24;
}

bool bit(const unsigned char *bits, int k) { return (bits[k / 8] >> (k % 8)) & 1; }

const unsigned char *page_bits(int page) { return g_plane.data + HEAD_BYTES + 64 * page; }

void forget_pages() {
    for (Page *&p : g_plane.pages) {
        // Pages made on another renderer went with it.
        if (p && p->texture && g_plane.renderer == detail::state().renderer)
            unload_texture(Texture2D{p->texture, 0, 0, 0, 0});
        delete p;
        p = nullptr;
    }
    g_plane.made = 0;
    g_plane.renderer = detail::state().renderer;
}

bool serves(const Font &font, int cp) {
    return g_plane.data && font.texture.id != 0 && font.texture.id == g_plane.font_texture && cp >= 0x20 &&
           cp <= 0xFFFF && bit(page_bits(cp >> 8), cp & 0xFF);
}

// Rasterises the page into a texture of white ink on transparent pixels.
Page *make_page(int page) {
    if (g_plane.renderer != detail::state().renderer) forget_pages();
    Page *p = g_plane.pages[page];
    if (p && p->made) return p;
    if (!p) p = g_plane.pages[page] = new Page{};
    p->made = true;
    g_plane.made++;
    const unsigned char *bits = page_bits(page);
    const unsigned char *glyph = g_plane.data + HEAD_BYTES + BITS_BYTES + le32(g_plane.data + 4 + 4 * page);
    const unsigned char *end = g_plane.data + g_plane.size;
    auto *px = static_cast<unsigned char *>(std::calloc(size_t(PAGE_EDGE) * PAGE_EDGE, 4));
    if (!px) return p;
    for (int k = 0; k < 256; k++) {
        p->x[k] = p->y[k] = p->ox[k] = p->oy[k] = 0;
        p->w[k] = p->h[k] = 0;
        if (!bit(bits, k)) continue;
        const int width = bit(bits + 32, k) ? 16 : 8, row_bytes = width / 8;
        if (glyph + 16 * row_bytes > end) break;
        const int cx = (k % 16) * CELL + 1, cy = (k / 16) * CELL + 1;
        int x0 = width, y0 = 16, x1 = -1, y1 = -1;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < width; x++) {
                if (!((glyph[y * row_bytes + x / 8] << (x % 8)) & 0x80)) continue;
                unsigned char *q = px + (size_t(cy + y) * PAGE_EDGE + size_t(cx + x)) * 4;
                q[0] = q[1] = q[2] = q[3] = 255;
                if (x < x0) x0 = x;
                if (y < y0) y0 = y;
                if (x > x1) x1 = x;
                if (y > y1) y1 = y;
            }
        glyph += 16 * row_bytes;
        if (x1 < 0) continue; // a blank glyph (a space of some width): advance only
        p->x[k] = short(cx + x0);
        p->y[k] = short(cy + y0);
        p->w[k] = short(x1 - x0 + 1);
        p->h[k] = short(y1 - y0 + 1);
        p->ox[k] = short(x0);
        p->oy[k] = short(y0);
    }
    Texture2D tex = load_texture_from_image(Image{px, PAGE_EDGE, PAGE_EDGE, 1, PIXELFORMAT_RGBA8});
    std::free(px);
    if (tex.id != 0) set_texture_filter(tex, TEXTURE_FILTER_POINT);
    p->texture = tex.id;
    return p;
}

} // namespace

void set_font_plane(Font font, const unsigned char *plane, long long size) {
    forget_pages();
    g_plane.data = nullptr;
    g_plane.font_texture = 0;
    if (!plane || size < HEAD_BYTES + BITS_BYTES || std::memcmp(plane, "VGP1", 4) != 0 || font.texture.id == 0) return;
    g_plane.data = plane;
    g_plane.size = size;
    g_plane.font_texture = font.texture.id;
}

int get_glyph_page_count() { return g_plane.made; }

namespace detail {

bool plane_advance(const Font &font, int cp, int *advance) {
    if (!serves(font, cp)) return false;
    *advance = bit(page_bits(cp >> 8) + 32, cp & 0xFF) ? 16 : 8;
    return true;
}

bool plane_glyph(const Font &font, int cp, PlaneGlyph *out) {
    if (!serves(font, cp)) return false;
    Page *p = make_page(cp >> 8);
    SDL_Texture *tex = texture_handle(p->texture);
    if (!tex) return false;
    const int k = cp & 0xFF;
    out->texture = tex;
    out->texture_w = PAGE_EDGE;
    out->texture_h = PAGE_EDGE;
    out->rec = Rectangle{float(p->x[k]), float(p->y[k]), float(p->w[k]), float(p->h[k])};
    out->offset_x = p->ox[k];
    out->offset_y = p->oy[k];
    return true;
}

} // namespace detail

} // namespace plat
