// Text for the whole interface: builds the locale font from its compiled-in
// atlas and glyph table, and draws, measures and vertically centres text with
// it. When no usable font is installed the platform's default font stands in,
// so text never fails to appear.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "kovra_core.h"
#include "kovra_state.h"

namespace {

constexpr int GLYPH_RECORD_BYTES = 32;

int read_le32(const unsigned char *p) {
    unsigned int v =
        (unsigned int)p[0] | ((unsigned int)p[1] << 8) | ((unsigned int)p[2] << 16) | ((unsigned int)p[3] << 24);
    return (int)v;
}

bool font_usable(const Font &f) {
    return f.texture.id != 0 && f.glyphs && f.recs && f.glyphCount > 0 && f.baseSize > 0;
}

// Letter spacing grows with the size: one pixel per base size.
float letter_spacing(const Font &f, int size) {
    if (f.baseSize < 1) return 1.0f;
    float q = (float)size / (float)f.baseSize;
    return q > 0.0f ? q : 1.0f;
}

} // namespace

Font kovra_load_chopped_font(const unsigned char *atlas, long long atlas_size, const unsigned char *table,
                             long long table_size, int base_size) {
    Font font{};
    if (!atlas || atlas_size <= 0 || atlas_size > INT_MAX || !table || table_size <= 3) return font;
    int count = read_le32(table);
    if (count <= 0 || table_size - 4 < (long long)count * GLYPH_RECORD_BYTES) return font;

    auto *glyphs = (GlyphInfo *)calloc((size_t)count, sizeof(GlyphInfo));
    auto *recs = (Rectangle *)calloc((size_t)count, sizeof(Rectangle));
    if (!glyphs || !recs) {
        free(glyphs);
        free(recs);
        return font;
    }

    // A power-of-two texture with the picture at the top-left, so the glyph
    // boxes keep their coordinates; decoded straight into it.
    Texture2D texture = plat::load_texture_from_memory(".png", atlas, (int)atlas_size, true);
    if (texture.id == 0) {
        free(glyphs);
        free(recs);
        return font;
    }
    plat::set_texture_filter(texture, plat::TEXTURE_FILTER_POINT);

    for (int i = 0; i < count; i++) {
        const unsigned char *r = table + 4 + (size_t)i * GLYPH_RECORD_BYTES;
        glyphs[i].value = read_le32(r);
        recs[i] = Rectangle{(float)read_le32(r + 4), (float)read_le32(r + 8), (float)read_le32(r + 12),
                            (float)read_le32(r + 16)};
        glyphs[i].offsetX = read_le32(r + 20);
        glyphs[i].offsetY = read_le32(r + 24);
        glyphs[i].advanceX = read_le32(r + 28);
        glyphs[i].image = Image{};
    }

    font.baseSize = base_size > 0 ? base_size : 16;
    font.glyphCount = count;
    font.glyphPadding = 0;
    font.texture = texture;
    font.recs = recs;
    font.glyphs = glyphs;
    return font;
}

void kovra_set_font(Font font) { kovra_state().font = font; }

Font kovra_font() {
    const Font &f = kovra_state().font;
    return font_usable(f) ? f : plat::get_font_default();
}

void kovra_unload_font(Font *font) {
    if (!font || font->texture.id == 0) return;
    // The installed copy shares the texture and arrays; drop it as well so text
    // falls back to the default font instead of reading freed memory.
    Font &installed = kovra_state().font;
    if (&installed != font && installed.texture.id == font->texture.id && installed.glyphs == font->glyphs)
        installed = Font{};
    plat::unload_texture(font->texture);
    free(font->glyphs);
    free(font->recs);
    *font = Font{};
}

namespace {
KovraProbeFn g_probe = nullptr;
void *g_probe_user = nullptr;

void probe(int kind, int x, int y, int w, int h, Color color) {
    if (g_probe) g_probe(KovraProbeItem{kind, x, y, w, h, color}, g_probe_user);
}
} // namespace

void kovra_set_probe(KovraProbeFn fn, void *user) {
    g_probe = fn;
    g_probe_user = user;
}

void kovra_probe_text(int x, int y, int w, int h, Color color) { probe(KOVRA_PROBE_TEXT, x, y, w, h, color); }
void kovra_probe_icon(int x, int y, int w, int h, Color color) { probe(KOVRA_PROBE_ICON, x, y, w, h, color); }
void kovra_probe_boundary(int x, int y, int w, int h) { probe(KOVRA_PROBE_BOUNDARY, x, y, w, h, Color{}); }
void kovra_probe_cover(int x, int y, int w, int h) { probe(KOVRA_PROBE_COVER, x, y, w, h, Color{}); }
void kovra_probe_mark(int x, int y, int w, int h, Color color) { probe(KOVRA_PROBE_MARK, x, y, w, h, color); }
void kovra_probe_label_box(int x, int y, int w, int h) { probe(KOVRA_PROBE_LABEL_BOX, x, y, w, h, Color{}); }
void kovra_probe_panel(int x, int y, int w, int h) { probe(KOVRA_PROBE_PANEL, x, y, w, h, Color{}); }

namespace {
// The glyph grid text sizes step by: the installed font's, else the locale
// font's 16 pixels.
int whole_step() {
    const Font &f = kovra_state().font;
    return font_usable(f) ? f.baseSize : 16;
}
} // namespace

int kovra_whole_text_size(int size) {
    const int base = whole_step();
    // A request within a quarter glyph below a whole step takes that step, so
    // text planned at 14 px reads at 16 and at 30 px reads at 32; everything
    // else goes down to the step below, never below one glyph size.
    int k = (size + base / 4) / base;
    return (k < 1 ? 1 : k) * base;
}

int kovra_fit_text_size(const char *text, int size, int room) {
    const int base = whole_step();
    int s = kovra_whole_text_size(size);
    while (s > base && kovra_measure_text(text, s) > room) s -= base;
    return s;
}

const char *kovra_fit_text(const char *text, int size, int room, char *buf, int len) {
    if (!text || kovra_measure_text(text, size) <= room || !buf || len < 4) return text ? text : "";
    // Whole characters are dropped from the end until the rest and the dots fit.
    static const char dots[] = "...";
    int n = (int)std::strlen(text);
    if (n > len - 4) n = len - 4;
    while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80) n--;
    for (;;) {
        std::memcpy(buf, text, (size_t)n);
        std::memcpy(buf + n, dots, sizeof dots);
        if (n == 0 || kovra_measure_text(buf, size) <= room) return buf;
        n--;
        while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80) n--;
        // A space before the dots only widens the text.
        while (n > 0 && text[n - 1] == ' ') n--;
    }
}

int kovra_draw_text_in(const char *text, int x, int y, int w, int h, int size, Color color, int align) {
    if (!text || !*text) return kovra_whole_text_size(size);
    int s = kovra_fit_text_size(text, size, w);
    char buf[256];
    const char *shown = kovra_fit_text(text, s, w, buf, (int)sizeof buf);
    int tw = kovra_measure_text(shown, s);
    int tx = align == 0 ? x : align == 2 ? x + w - tw : x + (w - tw) / 2;
    if (g_probe) probe(KOVRA_PROBE_LABEL_BOX, x, y, w, h, Color{});
    kovra_draw_text(shown, tx, kovra_text_center_y(shown, y, h, s), s, color);
    return s;
}

void kovra_draw_text(const char *text, int x, int y, int size, Color color) {
    if (!text) return;
    size = kovra_whole_text_size(size);
    Font f = kovra_font();
    if (f.texture.id == 0) return;
    kovra_extent_note(y + size);
    plat::draw_text_ex(f, text, Vector2{(float)x, (float)y}, (float)size, letter_spacing(f, size), color);
    if (g_probe && *text) {
        int w = (int)plat::measure_text_ex(f, text, (float)size, letter_spacing(f, size)).x;
        // What a clip rectangle cuts away (a scrolled list's rows) is not seen.
        int cx, cy, cw, ch, h = size;
        if (plat::get_scissor(&cx, &cy, &cw, &ch)) {
            int x1 = std::min(x + w, cx + cw), y1 = std::min(y + h, cy + ch);
            x = std::max(x, cx);
            y = std::max(y, cy);
            w = x1 - x;
            h = y1 - y;
            if (w <= 0 || h <= 0) return;
        }
        probe(KOVRA_PROBE_TEXT, x, y, w, h, color);
    }
}

int kovra_measure_text(const char *text, int size) {
    if (!text) return 0;
    size = kovra_whole_text_size(size);
    Font f = kovra_font();
    if (f.texture.id == 0) return 0;
    return (int)plat::measure_text_ex(f, text, (float)size, letter_spacing(f, size)).x;
}

int kovra_text_center_y(const char *text, int y, int box_h, int size) {
    size = kovra_whole_text_size(size);
    // Without ink to measure, centre the font's line box instead.
    int line_box_y = y + (int)((float)(box_h - size) * 0.5f + 0.5f);
    Font f = kovra_font();
    if (!text || !*text || f.texture.id == 0 || f.baseSize <= 0) return line_box_y;

    float s = (float)size / (float)f.baseSize;
    float pad = (float)f.glyphPadding;
    bool seen = false;
    float top = 0.0f, bottom = 0.0f;
    for (const char *p = text; *p && *p != '\n';) {
        int n = 0;
        int cp = plat::get_codepoint_next(p, &n);
        p += n > 0 ? n : 1;
        if (cp == ' ' || cp == '\t') continue;
        int gi = plat::get_glyph_index(f, cp);
        if (gi < 0 || gi >= f.glyphCount || !f.glyphs || !f.recs) continue;
        float t = (float)f.glyphs[gi].offsetY * s - pad * s;
        float b = t + (2.0f * pad + f.recs[gi].height) * s;
        if (!seen || t < top) top = t;
        if (!seen || b > bottom) bottom = b;
        seen = true;
    }
    if (!seen) return line_box_y;
    return y + (int)(((float)box_h - (bottom - top)) * 0.5f - top + 0.5f);
}

void kovra_draw_text_centered(const char *text, int cx, int cy, int size, Color color) {
    size = kovra_whole_text_size(size);
    int width = kovra_measure_text(text, size);
    int y = kovra_text_center_y(text, cy - size / 2, size, size);
    kovra_draw_text(text, cx - width / 2, y, size, color);
}
