// The core of the kovra toolkit: the logical-to-window scale and layout metrics,
// colour shading and bevels, the mouse seen through the frame camera, colour
// themes, and drawing and measuring text with the locale font.
// Every size argument is in window pixels unless a function says it is logical.
#pragma once

#include "plat.h"

// ============================================================================
// Scale and layout metrics
// ============================================================================

// S(v): trunc(v * scale + 0.5), toward zero (so -1 at scale 1.0 gives 0).
int kovra_scale(int v);
// C(v, lo, hi): min(max(S(v), S(lo)), S(hi)).
int kovra_scale_clamped(int v, int lo, int hi);
// Keeps the old scale for zero, negative or NaN values.
void kovra_set_scale(float s);
void kovra_set_screen(int w, int h, float s);
void kovra_set_layout_size(int w, int h);

// Read access for widgets that cover the whole window.
float kovra_get_scale();
int kovra_screen_width();
int kovra_screen_height();
int kovra_layout_width();
int kovra_layout_height();
Camera2D kovra_camera();

// A centred column at most max_width wide with `margin` on each side of the
// layout; either output may be null.
void kovra_content_column(int max_width, int margin, int *out_x, int *out_width);
// Unscaled side margin: 12 up to width 599, 24 from 1250, else width / 50.
int kovra_side_margin();
int kovra_text_size();               // S(16) as a whole text size
int kovra_icon_size(int size_class); // 0 small, 1 normal, 2 large, 3 extra large
int kovra_icon_inset(int size_class);
int kovra_header_height(); // C(60, 48, 60)

Color kovra_darken(Color c, int n);
Color kovra_lighten(Color c, int n);
// One-pixel frame: top and left edges in top_left, bottom and right in bottom_right.
void kovra_draw_bevel(int x, int y, int w, int h, Color top_left, Color bottom_right);
// A touch target at least min_w by min_h centred on the drawn shape.
Rectangle kovra_hit_rect(int x, int y, int w, int h, int min_w, int min_h);

// A page that scrolls learns how tall it is from what it drew: reset before
// drawing it, then the lowest edge any text or control reached (INT_MIN when
// nothing was drawn).
void kovra_extent_reset();
void kovra_extent_note(int bottom);
int kovra_extent_bottom();

// The mouse through the stored camera; every control tests against this.
Vector2 kovra_mouse_position();
void kovra_set_camera(Camera2D camera);
// The shell's per-frame "show the hand cursor" flag; controls under the mouse set it.
void kovra_set_cursor_flag(int *flag);
void kovra_request_hand_cursor();

// While alive and switched on, every control sees the mouse far away from
// everything, so what is drawn meanwhile neither hovers nor clicks. Screens
// use it for the part of a page under an open overlay, or outside a clipped
// list, which is still drawn but must not react.
class KovraPointerBlock {
  public:
    explicit KovraPointerBlock(bool on) : on_(on) {
        if (!on_) return;
        saved_ = kovra_camera();
        Camera2D away = saved_;
        away.target = Vector2{-1.0e7f, -1.0e7f};
        kovra_set_camera(away);
    }
    ~KovraPointerBlock() { release(); }
    void release() {
        if (on_) kovra_set_camera(saved_);
        on_ = false;
    }
    KovraPointerBlock(const KovraPointerBlock &) = delete;
    KovraPointerBlock &operator=(const KovraPointerBlock &) = delete;

  private:
    bool on_;
    Camera2D saved_{};
};

// ============================================================================
// Themes and colours
// ============================================================================

enum { KOVRA_THEME_COUNT = 6, KOVRA_THEME_MAX_SCOPES = 24, KOVRA_THEME_MAX_ENTRIES = 64 };

struct ThemeEntry {
    char key[64];
    Color color;
};

// One registered colour scope: the colours read from one theme file.
struct ThemeScope {
    char name[64];
    char path[256];
    char dark_path[256];
    ThemeEntry entries[KOVRA_THEME_MAX_ENTRIES]; // in the order first set
    int count;
};

// One row of the built-in theme list.
struct ThemeInfo {
    const char *display_name;
    const char *light_scope;
    const char *dark_scope;
    const char *light_file;
    const char *dark_file;
};

// The role colours every control is drawn with. The first six come from the
// theme; text and icon are moved, when they must be, until they read clearly on
// every surface they are drawn on, and the last three are derived from the
// theme's own colours (see kovra_set_colors).
struct KovraColors {
    Color text;
    Color background;
    Color circle;
    Color button;
    Color button_hover;
    Color icon;
    Color muted; // secondary text: the text mixed toward the background, still readable
    Color edge;  // control outlines: the text mixed further toward the background
    Color disc;  // the breathing circle's fill, kept far enough from the text on it
};

// Row of the built-in list; indexes outside 0..5 use row 0.
const ThemeInfo *kovra_theme_info(int theme);
const char *kovra_theme_display_name(int theme);
// The six names the picker shows, in the program's language (copied; null or
// missing entries fall back to the built-in English names).
void kovra_set_theme_names(const char *const *names, int count);
const char *kovra_theme_scope_name(int theme, int dark);

// Registers the twelve built-in scopes (sky_light, sky_dark, ... cherry_dark),
// reading their files from `folder` when it is given and non-empty. Returns the
// last scope registered.
ThemeScope *kovra_theme_register_builtin(const char *folder);
// Finds or registers the scope `name` and (re)reads its colours from the
// compiled-in file at path. Null when all 24 places are taken.
ThemeScope *kovra_theme_load_scope(const char *name, const char *path, const char *dark_path);
ThemeScope *kovra_theme_find_scope(const char *name);
// Reads theme-file text ("key value" lines) into the scope.
void kovra_theme_parse_text(ThemeScope *scope, const char *text);
void kovra_theme_set(ThemeScope *scope, const char *key, Color color);
int kovra_theme_scope_count();
ThemeScope *kovra_theme_scope_at(int index);
// Forgets every scope (tests start from an empty registry with it).
void kovra_theme_clear_registry();
// "#RRGGBB" or "#RRGGBBAA", the '#' optional, any case.
bool kovra_parse_hex_color(const char *text, Color *out);
// Looks the role up in the named scope, then "kovra", "default", then every
// scope in order; a role nobody defines gets a warning on stderr and a fallback.
Color kovra_theme_color(const char *scope, const char *role);
// The compiled-in colour table (seven roles per theme and variant).
bool kovra_builtin_color(int theme, int dark, const char *role, Color *out);
// WCAG 2.1 contrast ratio of two opaque colours, 1..21.
double kovra_contrast(Color a, Color b);
// a + (b - a) * t per channel, t in 0..1; alpha from a.
Color kovra_mix(Color a, Color b, float t);
// fg moved step by step toward black or white (whichever lies away from the
// first surface) until it reaches ratio against every surface; unchanged when it
// already does, the extreme when nothing reaches it.
Color kovra_reach_contrast(Color fg, const Color *surfaces, int count, double ratio);
// Text on surfaces reaches 4.5 : 1, icons and control outlines 3 : 1.
constexpr double KOVRA_TEXT_CONTRAST = 4.5;
constexpr double KOVRA_GRAPHIC_CONTRAST = 3.0;
// The red of error messages, moved until it reads as text on surface.
Color kovra_error_color(Color surface);

// Installs the colours the controls draw with (argument order as the roles above
// are listed in the theme files, text first) and derives the readable roles.
void kovra_set_colors(Color text, Color background, Color circle, Color button, Color button_hover, Color icon);
// The installed role colours (all zero until first installed).
KovraColors kovra_colors();
// "#RRGGBBAA" into buf; returns buf, or "" when there is no room at all.
const char *kovra_color_to_hex(Color color, char *buf, int len);
// Writes every registered scope to one text file; false when it cannot.
bool kovra_theme_export_theme(const char *path);

// Program side: the application's own copy of the installed colours, which the
// screens read directly, and the operation that switches theme.
extern KovraColors app_colors;
void theme_apply(int theme, int dark);

// ============================================================================
// Text and fonts
// ============================================================================

// Builds a font from a PNG atlas and a glyph table (count, then 8 little-endian
// int32 per glyph). All-zero font on any failure.
Font kovra_load_chopped_font(const unsigned char *atlas, long long atlas_size, const unsigned char *table,
                             long long table_size, int base_size);
void kovra_set_font(Font font);
// The installed font when usable, else the platform's default font.
Font kovra_font();
// Releases the texture and arrays and zeroes the value (no-op for texture id 0).
void kovra_unload_font(Font *font);

// Text is drawn only at whole multiples of the font's glyph size (16, 32, 48
// ...): the point-filtered glyphs scaled by anything else lose rows and
// columns. Every text call below snaps its size through this first.
int kovra_whole_text_size(int size);
// The largest whole size from size down to one glyph size at which text fits
// room pixels (one glyph size when none does).
int kovra_fit_text_size(const char *text, int size, int room);
// text itself when it fits room at size, else its longest start of whole
// characters followed by "..." that does, written to buf.
const char *kovra_fit_text(const char *text, int size, int room, char *buf, int len);
// A label fitted into the box (x, y, w, h): shrunk by whole steps, then cut
// with "...", aligned left (0), centred (1) or right (2) and centred
// vertically. Returns the size used.
int kovra_draw_text_in(const char *text, int x, int y, int w, int h, int size, Color color, int align);
void kovra_draw_text(const char *text, int x, int y, int size, Color color);
int kovra_measure_text(const char *text, int size);
// The y at which to draw the text so its ink is centred in [y, y + box_h).
int kovra_text_center_y(const char *text, int y, int box_h, int size);
void kovra_draw_text_centered(const char *text, int cx, int cy, int size, Color color);

// ============================================================================
// Drawing probe (tests): what was drawn where, in what colour
// ============================================================================

enum KovraProbeKind {
    KOVRA_PROBE_TEXT = 0,      // a text's box and colour
    KOVRA_PROBE_ICON = 1,      // an icon's square and tint
    KOVRA_PROBE_BOUNDARY = 2,  // a control's outer rectangle
    KOVRA_PROBE_COVER = 3,     // an overlay over everything drawn before it
    KOVRA_PROBE_LABEL_BOX = 4, // the box the next text was fitted into
    KOVRA_PROBE_MARK = 5,      // a thin graphic (chart line, selection bar) somewhere in the box, in its colour
    KOVRA_PROBE_PANEL = 6,     // a dialog's box: what is drawn in it until the next cover lies inside
};

struct KovraProbeItem {
    int kind;
    int x, y, w, h;
    Color color;
};

using KovraProbeFn = void (*)(const KovraProbeItem &item, void *user);
// Null switches the probe off (the default); drawing costs nothing more then.
void kovra_set_probe(KovraProbeFn fn, void *user);
void kovra_probe_text(int x, int y, int w, int h, Color color);
void kovra_probe_icon(int x, int y, int w, int h, Color color);
void kovra_probe_boundary(int x, int y, int w, int h);
void kovra_probe_cover(int x, int y, int w, int h);
void kovra_probe_label_box(int x, int y, int w, int h);
void kovra_probe_mark(int x, int y, int w, int h, Color color);
void kovra_probe_panel(int x, int y, int w, int h);
