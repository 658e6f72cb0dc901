// Colour themes: the twelve compiled-in theme files are read into named colour
// scopes once at start-up, and applying a theme copies six role colours out of
// one scope into the toolkit and the program. Lookups fall back through other
// scopes and finally to fixed colours, so a broken theme never leaves a control
// without a colour.
//
// Sections: built-in tables | file format | registry | lookup | apply | export
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "assets.h"
#include "kovra_core.h"
#include "kovra_state.h"

KovraColors app_colors{};

namespace {

// ---- built-in tables ----

const ThemeInfo THEMES[KOVRA_THEME_COUNT] = {
    {"Sky", "sky_light", "sky_dark", "themes/sky.ini", "themes/sky_dark.ini"},
    {"Ocean", "ocean_light", "ocean_dark", "themes/ocean.ini", "themes/ocean_dark.ini"},
    {"Forest", "forest_light", "forest_dark", "themes/forest.ini", "themes/forest_dark.ini"},
    {"Sunset", "sunset_light", "sunset_dark", "themes/sunset.ini", "themes/sunset_dark.ini"},
    {"Lavender", "lavender_light", "lavender_dark", "themes/lavender.ini", "themes/lavender_dark.ini"},
    {"Cherry", "cherry_light", "cherry_dark", "themes/cherry.ini", "themes/cherry_dark.ini"},
};

const char *const BUILTIN_ROLES[7] = {"background", "text", "circle", "button", "button_hover", "icon", "link"};

constexpr Color rgb(unsigned int v) {
    return Color{(unsigned char)(v >> 16), (unsigned char)(v >> 8), (unsigned char)v, 255};
}

// [theme][dark][role in BUILTIN_ROLES order]. The light rows match the theme
// files; the dark rows are an older palette that agrees with the files only in
// circle and link, and only its circle column is ever read (theme swatches).
const Color BUILTIN[KOVRA_THEME_COUNT][2][7] = {
    {{rgb(0xE2EEFC), rgb(0x24487C), rgb(0x7EB7E6), rgb(0xA6CFF2), rgb(0x689ED7), rgb(0xE2EEFC), rgb(0x4A90E2)},
     {rgb(0x182838), rgb(0xB0D0EA), rgb(0x5080B0), rgb(0x305070), rgb(0x407090), rgb(0x182838), rgb(0x60A0D0)}},
    {{rgb(0xD0E8F8), rgb(0x1A4070), rgb(0x5AA0D0), rgb(0x80C0E0), rgb(0x4090D0), rgb(0xD0E8F8), rgb(0x2080C0)},
     {rgb(0x102540), rgb(0x98C0DE), rgb(0x306090), rgb(0x204060), rgb(0x305575), rgb(0x102540), rgb(0x5090C0)}},
    {{rgb(0xE0F0E0), rgb(0x2A5030), rgb(0x60B070), rgb(0xA0D0B0), rgb(0x70C090), rgb(0xE0F0E0), rgb(0x409050)},
     {rgb(0x153020), rgb(0xB4D0B4), rgb(0x356545), rgb(0x254530), rgb(0x305540), rgb(0x153020), rgb(0x508060)}},
    {{rgb(0xF8E8D8), rgb(0x502814), rgb(0xD08050), rgb(0xF0C0A0), rgb(0xE09060), rgb(0xF8E8D8), rgb(0xC06030)},
     {rgb(0x301810), rgb(0xE0B090), rgb(0x804028), rgb(0x502818), rgb(0x603525), rgb(0x301810), rgb(0xC05030)}},
    {{rgb(0xF0E8F8), rgb(0x402860), rgb(0x9070B0), rgb(0xC0A0D0), rgb(0xA080C0), rgb(0xF0E8F8), rgb(0x705090)},
     {rgb(0x201530), rgb(0xC4A8D0), rgb(0x503570), rgb(0x352050), rgb(0x453065), rgb(0x201530), rgb(0x9060B0)}},
    {{rgb(0xF8D8E0), rgb(0x602030), rgb(0xD06080), rgb(0xF0A0B0), rgb(0xE07090), rgb(0xF8D8E0), rgb(0xC04060)},
     {rgb(0x301520), rgb(0xD298A8), rgb(0x703045), rgb(0x452028), rgb(0x553038), rgb(0x301520), rgb(0xB04060)}},
};

int theme_row(int theme) { return theme >= 0 && theme < KOVRA_THEME_COUNT ? theme : 0; }

// Copies at most cap - 1 bytes and always terminates.
void copy_cut(char *dst, size_t cap, const char *src) {
    if (!src) src = "";
    size_t n = strlen(src);
    if (n > cap - 1) n = cap - 1;
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// ---- file format ----

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One line of a theme file, without its line end, at most 255 bytes.
void parse_line(ThemeScope *scope, const char *line) {
    const char *p = line;
    while (is_blank(*p)) p++;
    if (*p == '\0' || *p == '#') return;

    char key[64];
    size_t k = 0;
    while (*p && !is_blank(*p)) {
        if (k < sizeof key - 1) key[k++] = *p;
        p++;
    }
    key[k] = '\0';

    while (is_blank(*p)) p++;
    if (*p == '"') p++;
    char value[32];
    size_t v = 0;
    while (*p && !is_blank(*p) && *p != '"' && *p != '\n' && v < sizeof value - 1) value[v++] = *p++;
    value[v] = '\0';

    Color c;
    if (kovra_parse_hex_color(value, &c)) kovra_theme_set(scope, key, c);
}

// ---- registry ----

struct ThemeRegistry {
    ThemeScope scopes[KOVRA_THEME_MAX_SCOPES];
    int count;
};
ThemeRegistry g_registry;

void clear_scope(ThemeScope *s) { memset(s, 0, sizeof *s); }

// ---- lookup ----

bool scope_get(const ThemeScope *s, const char *key, Color *out) {
    if (!s || !key) return false;
    for (int i = 0; i < s->count; i++) {
        if (strcmp(s->entries[i].key, key) == 0) {
            *out = s->entries[i].color;
            return true;
        }
    }
    return false;
}

bool contains(const char *s, const char *part) { return strstr(s, part) != nullptr; }

// The Sky light colours, chosen by what the role name says it is.
Color fallback_color(const char *role) {
    if (!role || contains(role, "background") || contains(role, "paper")) return rgb(0xE2EEFC);
    if (contains(role, "link")) return rgb(0x4A90E2);
    if (contains(role, "text") || contains(role, "foreground") || contains(role, "ink")) return rgb(0x24487C);
    if (contains(role, "circle") || contains(role, "selection")) return rgb(0x7EB7E6);
    if (contains(role, "button_hover") || contains(role, "face_hover")) return rgb(0x689ED7);
    if (contains(role, "button") || contains(role, "face")) return rgb(0xA6CFF2);
    return rgb(0xE2EEFC);
}

} // namespace

const ThemeInfo *kovra_theme_info(int theme) { return &THEMES[theme_row(theme)]; }

namespace {
// The names shown in the picker, in the program's language when it gave them.
std::string g_theme_names[KOVRA_THEME_COUNT];
} // namespace

void kovra_set_theme_names(const char *const *names, int count) {
    for (int i = 0; i < KOVRA_THEME_COUNT; i++) g_theme_names[i] = names && i < count && names[i] ? names[i] : "";
}

const char *kovra_theme_display_name(int theme) {
    const int row = theme_row(theme);
    return g_theme_names[row].empty() ? THEMES[row].display_name : g_theme_names[row].c_str();
}

const char *kovra_theme_scope_name(int theme, int dark) {
    const ThemeInfo &t = THEMES[theme_row(theme)];
    return dark ? t.dark_scope : t.light_scope;
}

bool kovra_parse_hex_color(const char *text, Color *out) {
    if (!text || !out) return false;
    if (*text == '#') text++;
    size_t n = strlen(text);
    if (n != 6 && n != 8) return false;
    unsigned char b[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < n; i += 2) {
        int hi = hex_digit(text[i]), lo = hex_digit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        b[i / 2] = (unsigned char)(hi * 16 + lo);
    }
    *out = Color{b[0], b[1], b[2], b[3]};
    return true;
}

void kovra_theme_set(ThemeScope *scope, const char *key, Color color) {
    if (!scope || !key || !*key) return;
    for (int i = 0; i < scope->count; i++) {
        if (strcmp(scope->entries[i].key, key) == 0) {
            scope->entries[i].color = color;
            return;
        }
    }
    if (scope->count >= KOVRA_THEME_MAX_ENTRIES) return;
    ThemeEntry &e = scope->entries[scope->count++];
    copy_cut(e.key, sizeof e.key, key);
    e.color = color;
}

void kovra_theme_parse_text(ThemeScope *scope, const char *text) {
    if (!scope || !text) return;
    const char *p = text;
    while (*p) {
        // One line: up to CR or LF; a CR LF or LF CR pair is a single line end.
        char line[256];
        size_t n = 0;
        while (*p && *p != '\r' && *p != '\n') {
            if (n < sizeof line - 1) line[n++] = *p;
            p++;
        }
        line[n] = '\0';
        parse_line(scope, line);
        if (*p == '\r' || *p == '\n') {
            char first = *p++;
            if ((*p == '\r' || *p == '\n') && *p != first) p++;
        }
    }
}

ThemeScope *kovra_theme_find_scope(const char *name) {
    if (!name) return nullptr;
    for (int i = 0; i < g_registry.count; i++)
        if (strcmp(g_registry.scopes[i].name, name) == 0) return &g_registry.scopes[i];
    return nullptr;
}

ThemeScope *kovra_theme_load_scope(const char *name, const char *path, const char *dark_path) {
    if (!name) return nullptr;
    ThemeScope *s = kovra_theme_find_scope(name);
    if (!s) {
        if (g_registry.count >= KOVRA_THEME_MAX_SCOPES) return nullptr;
        s = &g_registry.scopes[g_registry.count++];
    }
    clear_scope(s);
    copy_cut(s->name, sizeof s->name, name);
    copy_cut(s->path, sizeof s->path, path);
    copy_cut(s->dark_path, sizeof s->dark_path, dark_path);
    if (path && *path) {
        char *text = kovra_asset_text(path);
        if (text) {
            kovra_theme_parse_text(s, text);
            free(text);
        }
    }
    return s;
}

ThemeScope *kovra_theme_register_builtin(const char *folder) {
    ThemeScope *last = nullptr;
    for (const ThemeInfo &t : THEMES) {
        char light[256], dark[256];
        if (folder && *folder) {
            const char *ln = strrchr(t.light_file, '/');
            const char *dn = strrchr(t.dark_file, '/');
            snprintf(light, sizeof light, "%s/%s", folder, ln ? ln + 1 : t.light_file);
            snprintf(dark, sizeof dark, "%s/%s", folder, dn ? dn + 1 : t.dark_file);
        } else {
            copy_cut(light, sizeof light, t.light_file);
            copy_cut(dark, sizeof dark, t.dark_file);
        }
        last = kovra_theme_load_scope(t.light_scope, light, dark);
        ThemeScope *d = kovra_theme_load_scope(t.dark_scope, dark, dark);
        if (d) last = d;
    }
    return last;
}

int kovra_theme_scope_count() { return g_registry.count; }

ThemeScope *kovra_theme_scope_at(int index) {
    return index >= 0 && index < g_registry.count ? &g_registry.scopes[index] : nullptr;
}

void kovra_theme_clear_registry() { memset(&g_registry, 0, sizeof g_registry); }

Color kovra_theme_color(const char *scope, const char *role) {
    Color c;
    if (scope_get(kovra_theme_find_scope(scope), role, &c)) return c;
    if (scope_get(kovra_theme_find_scope("kovra"), role, &c)) return c;
    if (scope_get(kovra_theme_find_scope("default"), role, &c)) return c;
    for (int i = 0; i < g_registry.count; i++)
        if (scope_get(&g_registry.scopes[i], role, &c)) return c;
    fprintf(stderr, "warning: missing theme color: %s.%s, using fallback\n", scope ? scope : "(null)",
            role ? role : "(null)");
    return fallback_color(role);
}

bool kovra_builtin_color(int theme, int dark, const char *role, Color *out) {
    if (!role || !out) return false;
    for (int r = 0; r < 7; r++) {
        if (strcmp(BUILTIN_ROLES[r], role) == 0) {
            *out = BUILTIN[theme_row(theme)][dark ? 1 : 0][r];
            return true;
        }
    }
    return false;
}

// ---- apply ----

namespace {

double channel_luminance(unsigned char v) {
    double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(Color c) {
    return 0.2126 * channel_luminance(c.r) + 0.7152 * channel_luminance(c.g) + 0.0722 * channel_luminance(c.b);
}

double worst_contrast(Color fg, const Color *surfaces, int count) {
    double worst = 21.0;
    for (int i = 0; i < count; i++) worst = std::min(worst, kovra_contrast(fg, surfaces[i]));
    return worst;
}

// The furthest mix of fg toward toward that still keeps ratio on every
// surface; fg itself when even a small step would not.
Color furthest_mix(Color fg, Color toward, const Color *surfaces, int count, double ratio, float limit) {
    Color best = fg;
    for (int step = 1; step <= 40; step++) {
        float t = limit * (float)step / 40.0f;
        Color c = kovra_mix(fg, toward, t);
        if (worst_contrast(c, surfaces, count) < ratio) break;
        best = c;
    }
    return best;
}

} // namespace

double kovra_contrast(Color a, Color b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color kovra_mix(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    auto ch = [t](unsigned char x, unsigned char y) { return (unsigned char)std::lround(x + (y - x) * t); };
    return Color{ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), a.a};
}

Color kovra_reach_contrast(Color fg, const Color *surfaces, int count, double ratio) {
    if (!surfaces || count <= 0 || worst_contrast(fg, surfaces, count) >= ratio) return fg;
    // Away from the first surface: a dark text on a pale page goes darker.
    Color extreme = luminance(fg) < luminance(surfaces[0]) ? Color{0, 0, 0, fg.a} : Color{255, 255, 255, fg.a};
    for (int step = 1; step <= 64; step++) {
        Color c = kovra_mix(fg, extreme, (float)step / 64.0f);
        if (worst_contrast(c, surfaces, count) >= ratio) return c;
    }
    return extreme;
}

Color kovra_error_color(Color surface) {
    return kovra_reach_contrast(Color{230, 41, 55, 255}, &surface, 1, KOVRA_TEXT_CONTRAST * 1.02);
}

void kovra_set_colors(Color text, Color background, Color circle, Color button, Color button_hover, Color icon) {
    KovraState &s = kovra_state();
    s.background = background;
    s.circle = circle;
    s.button = button;
    s.button_hover = button_hover;

    // Every surface a text or an icon sits on: the page, both button faces, and
    // the shaded bars, fields and tracks made from the page colour.
    const Color surfaces[] = {background, button, button_hover, kovra_darken(background, 14),
                              kovra_darken(background, 28)};
    const int n = (int)(sizeof surfaces / sizeof surfaces[0]);
    // A little above the bare minimum, so rounding in blending never drops a pixel under it.
    s.text = kovra_reach_contrast(text, surfaces, n, KOVRA_TEXT_CONTRAST * 1.02);
    // The light themes give icons the page colour, which vanishes on the pale
    // button faces; they are then drawn in the text colour.
    const Color faces[] = {button, button_hover, kovra_darken(background, 10)};
    s.icon = worst_contrast(icon, faces, 3) >= KOVRA_GRAPHIC_CONTRAST * 1.05 ? icon : s.text;
    s.muted = furthest_mix(s.text, background, surfaces, n, KOVRA_TEXT_CONTRAST * 1.05, 0.6f);
    // Outlines meet the page, the shaded fields and tracks, and (in dialogs
    // and on slider thumbs) a button face.
    const Color around[] = {background, kovra_darken(background, 8), kovra_darken(background, 14),
                            kovra_darken(background, 28), button};
    s.edge = furthest_mix(s.text, background, around, 5, KOVRA_GRAPHIC_CONTRAST * 1.1, 0.8f);
    // The counter is read on the circle: the fill gives way to the text, so the
    // text keeps its colour on screen and the circle keeps its hue.
    Color toward = luminance(s.text) > luminance(circle) ? Color{0, 0, 0, circle.a} : Color{255, 255, 255, circle.a};
    s.disc = circle;
    for (int step = 1; step <= 64 && kovra_contrast(s.text, s.disc) < KOVRA_TEXT_CONTRAST * 1.02; step++)
        s.disc = kovra_mix(circle, toward, (float)step / 64.0f);
}

KovraColors kovra_colors() {
    const KovraState &s = kovra_state();
    return KovraColors{s.text, s.background, s.circle, s.button, s.button_hover, s.icon, s.muted, s.edge, s.disc};
}

void theme_apply(int theme, int dark) {
    const char *scope = kovra_theme_scope_name(theme, dark);
    KovraColors c{};
    c.background = kovra_theme_color(scope, "background");
    c.text = kovra_theme_color(scope, "text");
    c.circle = kovra_theme_color(scope, "circle");
    c.button = kovra_theme_color(scope, "button");
    c.button_hover = kovra_theme_color(scope, "button_hover");
    c.icon = kovra_theme_color(scope, "icon");
    kovra_set_colors(c.text, c.background, c.circle, c.button, c.button_hover, c.icon);
    app_colors = kovra_colors();
}

// ---- export ----

const char *kovra_color_to_hex(Color color, char *buf, int len) {
    if (!buf || len <= 0) return "";
    snprintf(buf, (size_t)len, "#%02X%02X%02X%02X", color.r, color.g, color.b, color.a);
    return buf;
}

bool kovra_theme_export_theme(const char *path) {
    if (!path || !*path) return false;
    std::string out = "# Kovra theme export\n# Generated by kovra_theme_export_theme()\n\n";
    for (int i = 0; i < g_registry.count; i++) {
        const ThemeScope &s = g_registry.scopes[i];
        out += "# Scope: ";
        out += s.name;
        out += "\n[";
        out += s.name;
        out += "]\n";
        for (int e = 0; e < s.count; e++) {
            char hex[16];
            out += s.entries[e].key;
            out += " \"";
            out += kovra_color_to_hex(s.entries[e].color, hex, sizeof hex);
            out += "\"\n";
        }
        out += "\n";
    }
    return plat::save_file_text(path, out.c_str());
}
