// Text from a glyph atlas: UTF-8 walking, glyph lookup with the '?' fallback,
// measuring and drawing. Scale is size / base size; each glyph advances by its
// advance times the scale plus the letter spacing; '\n' starts a line one size
// lower. Glyph quads are cut from the atlas as they are (point filtering).
#include <cmath>

#include "plat_internal.h"

namespace plat {

int get_codepoint_next(const char *text, int *codepoint_size) {
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    int dummy = 0;
    if (!codepoint_size) codepoint_size = &dummy;
    *codepoint_size = 1;
    if (!s) return 0x3F;
    unsigned char b0 = s[0];
    if (b0 < 0x80) return b0;
    int need = 0;
    int cp = 0;
    int min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        need = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        need = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        need = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0x3F;
    }
    for (int i = 1; i <= need; i++) {
        // A NUL or a non-continuation byte ends the sequence early: invalid.
        if ((s[i] & 0xC0) != 0x80) return 0x3F;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not characters.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0x3F;
    *codepoint_size = need + 1;
    return cp;
}

int get_glyph_index(Font font, int codepoint) {
    if (!font.glyphs || font.glyphCount <= 0) return 0;
    // Atlases usually start at ' ' in order; try that slot before scanning.
    int guess = codepoint - 32;
    if (guess >= 0 && guess < font.glyphCount && font.glyphs[guess].value == codepoint) return guess;
    int fallback = -1;
    for (int i = 0; i < font.glyphCount; i++) {
        if (font.glyphs[i].value == codepoint) return i;
        if (font.glyphs[i].value == '?') fallback = i;
    }
    return fallback >= 0 ? fallback : 0;
}

namespace {

Font usable(Font font) {
    if (font.texture.id == 0 || !font.glyphs || !font.recs || font.baseSize <= 0) return get_font_default();
    return font;
}

float glyph_advance(const Font &font, int index, float scale) {
    const GlyphInfo &g = font.glyphs[index];
    return (g.advanceX != 0 ? static_cast<float>(g.advanceX) : font.recs[index].width) * scale;
}

// The atlas's own glyph, else -1.
int atlas_index(const Font &font, int codepoint) {
    int index = get_glyph_index(font, codepoint);
    return font.glyphs[index].value == codepoint ? index : -1;
}

// A character's advance: the atlas's glyph, else the plane's, else '?'.
float codepoint_advance(const Font &font, int codepoint, float scale) {
    int index = atlas_index(font, codepoint);
    if (index >= 0) return glyph_advance(font, index, scale);
    int advance = 0;
    if (detail::plane_advance(font, codepoint, &advance)) return static_cast<float>(advance) * scale;
    return glyph_advance(font, get_glyph_index(font, codepoint), scale);
}

} // namespace

Vector2 measure_text_ex(Font font, const char *text, float font_size, float spacing) {
    if (!text || !*text) return Vector2{0.0f, 0.0f};
    // Measuring needs only the glyph table, not the texture.
    if (!font.glyphs || !font.recs || font.baseSize <= 0) font = get_font_default();
    float scale = font_size / static_cast<float>(font.baseSize);
    float widest = 0.0f, line = 0.0f;
    int glyphs_on_line = 0;
    int lines = 1;
    while (*text) {
        int size = 0;
        int cp = get_codepoint_next(text, &size);
        text += size;
        if (cp == '\n') {
            float w = line + (glyphs_on_line > 1 ? spacing * (glyphs_on_line - 1) : 0.0f);
            if (w > widest) widest = w;
            line = 0.0f;
            glyphs_on_line = 0;
            lines++;
            continue;
        }
        line += codepoint_advance(font, cp, scale);
        glyphs_on_line++;
    }
    float w = line + (glyphs_on_line > 1 ? spacing * (glyphs_on_line - 1) : 0.0f);
    if (w > widest) widest = w;
    return Vector2{widest, font_size * lines};
}

void draw_text_codepoint(Font font, int codepoint, Vector2 position, float font_size, Color tint) {
    font = usable(font);
    SDL_Texture *tex = detail::texture_handle(font.texture.id);
    if (!tex) return;
    int index = get_glyph_index(font, codepoint);
    float scale = font_size / static_cast<float>(font.baseSize);
    detail::PlaneGlyph pg{};
    if (font.glyphs[index].value != codepoint && detail::plane_glyph(font, codepoint, &pg)) {
        if (pg.rec.width <= 0.0f) return;
        Rectangle dst{std::floor(position.x + static_cast<float>(pg.offset_x) * scale + 0.5f),
                      std::floor(position.y + static_cast<float>(pg.offset_y) * scale + 0.5f), pg.rec.width * scale,
                      pg.rec.height * scale};
        detail::push_quad_textured(pg.texture, pg.texture_w, pg.texture_h, pg.rec, dst, tint);
        return;
    }
    float pad = static_cast<float>(font.glyphPadding);
    const Rectangle &rec = font.recs[index];
    const GlyphInfo &g = font.glyphs[index];
    // Whole-pixel origins keep point-filtered glyphs crisp.
    Rectangle dst{std::floor(position.x + (g.offsetX - pad) * scale + 0.5f),
                  std::floor(position.y + (g.offsetY - pad) * scale + 0.5f), (rec.width + 2.0f * pad) * scale,
                  (rec.height + 2.0f * pad) * scale};
    Rectangle src{rec.x - pad, rec.y - pad, rec.width + 2.0f * pad, rec.height + 2.0f * pad};
    detail::push_quad_textured(tex, font.texture.width, font.texture.height, src, dst, tint);
}

namespace {
long long g_drawn_texts = 0;
long long g_fractional_texts = 0;
} // namespace

long long get_drawn_text_count() { return g_drawn_texts; }
long long get_fractional_text_count() { return g_fractional_texts; }

void draw_text_ex(Font font, const char *text, Vector2 position, float font_size, float spacing, Color tint) {
    if (!text) return;
    g_drawn_texts++;
    font = usable(font);
    float scale = font_size / static_cast<float>(font.baseSize);
    if (scale != static_cast<float>(static_cast<int>(scale)) || scale < 1.0f) g_fractional_texts++;
    float x = 0.0f, y = 0.0f;
    while (*text) {
        int size = 0;
        int cp = get_codepoint_next(text, &size);
        text += size;
        if (cp == '\n') {
            y += font_size;
            x = 0.0f;
            continue;
        }
        if (cp != ' ' && cp != '\t') draw_text_codepoint(font, cp, {position.x + x, position.y + y}, font_size, tint);
        x += codepoint_advance(font, cp, scale) + spacing;
    }
}

} // namespace plat
