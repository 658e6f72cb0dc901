// Small vector pictures drawn where an icon texture could not be loaded, so a
// missing icon never leaves a control blank. Codes are the icon table's ids.
#include <cmath>

#include "kovra_widgets_internal.h"

static Vector2 pt(int x, int y) { return Vector2{(float)x, (float)y}; }

static void thick_line(int x1, int y1, int x2, int y2, int thick, Color c) {
    plat::draw_line_ex(pt(x1, y1), pt(x2, y2), (float)thick, c);
}

void kovra_draw_stroke(int x1, int y1, int x2, int y2, Color c) {
    int thick = kovra_scale(1);
    if (thick <= 1) {
        plat::draw_line(x1, y1, x2, y2, c);
        return;
    }
    // Through the pixel centres, so the stroke covers the same pixels a thin
    // line would, widened evenly on both sides.
    Vector2 a{(float)x1 + 0.5f, (float)y1 + 0.5f};
    Vector2 b{(float)x2 + 0.5f, (float)y2 + 0.5f};
    plat::draw_line_ex(a, b, (float)thick, c);
    plat::draw_circle_v(a, (float)thick / 2.0f, c);
    plat::draw_circle_v(b, (float)thick / 2.0f, c);
}

void kovra_draw_glyph(int code, int x, int y, int s, Color c) {
    int h = s / 2;
    int u = s < 8 ? 1 : s / 8;
    int q = s / 3;
    switch (code) {
    case 1: // pointing left
        plat::draw_triangle(pt(x + s - u, y + u), pt(x + u, y + h), pt(x + s - u, y + s - u), c);
        break;
    case 9:
    case 29: // pointing right
        plat::draw_triangle(pt(x + u, y + u), pt(x + s - u, y + h), pt(x + u, y + s - u), c);
        break;
    case 10: { // gear: a disc with six spokes
        plat::draw_circle(x + h, y + h, (float)(h - u), c);
        // The spokes lie on the disc, so they are cut in a darker shade to show.
        Color spoke = kovra_darken(c, 70);
        for (int i = 0; i < 6; i++) {
            double a = i * 60.0 * 3.14159265358979323846 / 180.0;
            int dx = (int)(std::cos(a) * (s / 4));
            int dy = (int)(std::sin(a) * (s / 4));
            kovra_draw_stroke(x + h, y + h, x + h + dx, y + h + dy, spoke);
        }
        break;
    }
    case 14:
    case 34: // arrow up; with a base line for "return"
        kovra_draw_stroke(x + h, y + s - u, x + h, y + u, c);
        kovra_draw_stroke(x + h, y + u, x + u, y + u + q, c);
        kovra_draw_stroke(x + h, y + u, x + s - u, y + u + q, c);
        if (code == 34) kovra_draw_stroke(x + u, y + h, x + s - u, y + h, c);
        break;
    case 21:
    case 46: { // page or chart: a square with two rules
        plat::draw_rectangle(x + u, y + u, s - 2 * u, s - 2 * u, c);
        // The rules lie on the square: a darker shade, and within its last column.
        Color rule = kovra_darken(c, 70);
        plat::draw_line(x + u, y + u + q, x + s - u - 1, y + u + q, rule);
        plat::draw_line(x + u, y + u + 2 * s / 3, x + s - u - 1, y + u + 2 * s / 3, rule);
        break;
    }
    case 27: { // pause: two bars
        int k = (s - 2 * q) / 3;
        plat::draw_rectangle(x + k, y + u, q, s - 2 * u, c);
        plat::draw_rectangle(x + 2 * k + q, y + u, q, s - 2 * u, c);
        break;
    }
    case 28: // pencil
        thick_line(x + 2 * u, y + s - 2 * u, x + s - 2 * u, y + 2 * u, u + 1, c);
        plat::draw_triangle(pt(x + s - 2 * u, y + 2 * u), pt(x + s - u, y + u), pt(x + s - u, y + 3 * u), c);
        kovra_draw_stroke(x + u, y + s - u, x + 3 * u, y + s - u, c);
        break;
    case 38: // save: a tick
        thick_line(x + 2 * u, y + h, x + h - u, y + s - 2 * u, u + 1, c);
        thick_line(x + h - u, y + s - 2 * u, x + s - u, y + 2 * u, u + 1, c);
        break;
    case 45: { // three stacked frames
        int bh = s / 4;
        int tops[3] = {y + 2 * u, y + 3 * u + bh, y + 4 * u + 2 * bh};
        for (int top : tops)
            plat::draw_rectangle_lines_ex(Rectangle{(float)(x + u), (float)top, (float)(s - 2 * u), (float)bh},
                                          (float)u, c);
        break;
    }
    case 58: { // trash can
        plat::draw_rectangle(x + 2 * u, y + q, s - 4 * u, s - 3 * u, c);
        plat::draw_rectangle(x + q, y + u, q, u, c);
        kovra_draw_stroke(x + u, y + s / 4, x + s - u, y + s / 4, c);
        Color groove = kovra_darken(c, 70);
        plat::draw_line(x + q, y + q + u, x + q, y + s - 2 * u, groove);
        plat::draw_line(x + 2 * s / 3, y + q + u, x + 2 * s / 3, y + s - 2 * u, groove);
        break;
    }
    case 65: { // close cross
        int v = u / 2;
        kovra_draw_stroke(x + v, y + v, x + s - v, y + s - v, c);
        kovra_draw_stroke(x + s - v, y + v, x + v, y + s - v, c);
        break;
    }
    default: plat::draw_circle(x + h, y + h, (float)q, c); break;
    }
}

int kovra_glyph_for_icon(int number) {
    static const int codes[21] = {0, 10, 65, 21, 34, 1, 9, 29, 27, 46, 50, 12, 47, 2, 24, 14, 58, 28, 38, 39, 45};
    if (number < 1 || number > 20) return 0;
    return codes[number];
}

void kovra_draw_icon(Texture2D icon, int glyph, int x, int y, int edge, Color tint) {
    if (icon.id != 0) {
        // The icon's picture made for this very edge, so each of its pixels
        // lands on one of the window's.
        icon = kovra_icon_for_edge(icon, edge);
        plat::draw_texture_pro(icon, Rectangle{0, 0, (float)icon.width, (float)icon.height},
                               Rectangle{(float)x, (float)y, (float)edge, (float)edge}, Vector2{0, 0}, 0.0f, tint);
    } else {
        kovra_draw_glyph(glyph, x, y, edge, tint);
    }
    kovra_probe_icon(x, y, edge, edge, tint);
}
