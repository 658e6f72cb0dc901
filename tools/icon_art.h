// The program's icons as shapes of our own: each icon is a few filled shapes
// and strokes in the coordinates of its design size (16, 24 or 32), painted
// in order, a step adding its shape or cutting it away again. Being shapes,
// not pixels, they are drawn afresh at every size the interface needs, with
// the coverage of each pixel as its opacity; the application icon is drawn
// from the same shapes and also written as SVG.
//
// Shared by the build-time generator (tools/gen_icons.cpp) and nothing else.
#pragma once

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace icon_art {

constexpr double kPi = 3.14159265358979323846;
using Inside = std::function<bool(double, double)>;

struct Rgba {
    double r, g, b, a; // 0..1
};
constexpr Rgba kWhite{1, 1, 1, 1};

// An icon is painted by its steps in order: a step adds its shape's area in
// its colour, or cuts it away again (holes, gaps between parts). The SVG text
// is the same shape as an SVG element without its fill, where one is known.
struct Step {
    bool cut;
    Inside inside;
    Rgba color = kWhite;
    std::string svg;
};
using Icon = std::vector<Step>;

struct Pt {
    double x, y;
};

inline Inside circle(double cx, double cy, double r) {
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

inline Inside ellipse(double cx, double cy, double rx, double ry) {
    return [=](double x, double y) {
        double u = (x - cx) / rx, v = (y - cy) / ry;
        return u * u + v * v <= 1.0;
    };
}

inline Inside rect(double x0, double y0, double x1, double y1) {
    return [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

inline Inside rounded_rect(double x0, double y0, double x1, double y1, double r) {
    return [=](double x, double y) {
        if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
        double cx = std::fmin(std::fmax(x, x0 + r), x1 - r);
        double cy = std::fmin(std::fmax(y, y0 + r), y1 - r);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    };
}

// Non-zero winding test, so point order (clockwise or not) does not matter.
inline Inside polygon(std::vector<Pt> pts) {
    return [pts](double x, double y) {
        int winding = 0;
        for (size_t i = 0; i < pts.size(); i++) {
            Pt a = pts[i], b = pts[(i + 1) % pts.size()];
            double side = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
            if (a.y <= y && b.y > y && side > 0)
                winding++;
            else if (a.y > y && b.y <= y && side < 0)
                winding--;
        }
        return winding != 0;
    };
}

// A stroke of the given width along a segment, with round ends.
inline Inside line(double x0, double y0, double x1, double y1, double width) {
    return [=](double x, double y) {
        double dx = x1 - x0, dy = y1 - y0;
        double t = ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy);
        t = std::fmin(1.0, std::fmax(0.0, t));
        double px = x0 + t * dx - x, py = y0 + t * dy - y;
        return px * px + py * py <= width * width / 4;
    };
}

// A stroke along a circle between two angles (degrees, 0 along +x, clockwise
// on screen), with flat ends.
inline Inside arc(double cx, double cy, double r, double width, double from_deg, double to_deg) {
    return [=](double x, double y) {
        double d = std::hypot(x - cx, y - cy);
        if (std::fabs(d - r) > width / 2) return false;
        double a = std::atan2(y - cy, x - cx) * 180.0 / kPi;
        return a >= from_deg && a <= to_deg;
    };
}

inline Inside ring(double cx, double cy, double r0, double r1) {
    return [=](double x, double y) {
        double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d2 >= r0 * r0 && d2 <= r1 * r1;
    };
}

// A polygon given in a frame along an axis: u runs from `from` towards `to`,
// v to the left of it. Used for shapes lying on a diagonal.
inline Inside along(Pt from, Pt to, std::vector<Pt> uv) {
    double len = std::hypot(to.x - from.x, to.y - from.y);
    double ux = (to.x - from.x) / len, uy = (to.y - from.y) / len;
    std::vector<Pt> pts;
    for (Pt p : uv) pts.push_back({from.x + p.x * ux - p.y * uy, from.y + p.x * uy + p.y * ux});
    return polygon(pts);
}

inline Step add(Inside f) { return {false, std::move(f), kWhite, {}}; }
inline Step cut(Inside f) { return {true, std::move(f), kWhite, {}}; }

// ---- the icons (16 px unless noted) ----

inline Icon gear() {
    Icon icon;
    const double c = 8.0;
    icon.push_back(add(circle(c, c, 5.4)));
    for (int k = 0; k < 8; k++) {
        double a = k * kPi / 4;
        double ca = std::cos(a), sa = std::sin(a);
        // A tooth: slightly tapered block from inside the body out to r = 7.6.
        auto at = [&](double r, double t) { return Pt{c + r * ca - t * sa, c + r * sa + t * ca}; };
        icon.push_back(add(polygon({at(4.0, -1.5), at(7.6, -1.1), at(7.6, 1.1), at(4.0, 1.5)})));
    }
    icon.push_back(cut(circle(c, c, 2.4)));
    return icon;
}

inline Icon close_cross() { return {add(line(3.5, 3.5, 12.5, 12.5, 2.2)), add(line(12.5, 3.5, 3.5, 12.5, 2.2))}; }

// 32 px: an open book seen from above.
inline Icon manual() {
    Icon icon;
    icon.push_back(add(polygon({{3, 7}, {15, 9}, {15, 26}, {3, 24}})));
    icon.push_back(add(polygon({{17, 9}, {29, 7}, {29, 24}, {17, 26}})));
    // Cover edge under the pages.
    icon.push_back(
        add(polygon({{1.5, 24.5}, {3, 24.5}, {16, 27}, {29, 24.5}, {30.5, 24.5}, {30.5, 26}, {16, 29}, {1.5, 26}})));
    // Lines of text on both pages.
    for (int k = 0; k < 4; k++) {
        double y = 12.5 + k * 3.4;
        icon.push_back(cut(line(5.5, y, 12.5, y + 1.2, 1.1)));
        icon.push_back(cut(line(19.5, y + 1.2, 26.5, y, 1.1)));
    }
    return icon;
}

inline Icon return_arrow() {
    return {
        add(polygon({{1.0, 5.0}, {6.0, 0.5}, {6.0, 9.5}})),
        add(rect(5.5, 4.0, 10.0, 6.0)),
        add(arc(10.0, 9.5, 4.5, 2.0, -90.0, 90.0)),
        add(rect(4.0, 13.0, 10.0, 15.0)),
    };
}

inline Icon skip_backward() { return {add(rect(2, 3, 4, 13)), add(polygon({{13.5, 2.5}, {13.5, 13.5}, {4.5, 8}}))}; }

inline Icon skip_forward() { return {add(rect(12, 3, 14, 13)), add(polygon({{2.5, 2.5}, {2.5, 13.5}, {11.5, 8}}))}; }

inline Icon play() { return {add(polygon({{4, 2}, {4, 14}, {14, 8}}))}; }

inline Icon pause() { return {add(rect(4, 3, 7, 13)), add(rect(9, 3, 12, 13))}; }

inline Icon bar_chart() {
    return {
        add(rect(1, 8, 3, 14)),   add(rect(5, 4, 7, 14)),   add(rect(9, 6, 11, 14)),
        add(rect(13, 2, 15, 14)), add(rect(0, 14, 16, 15)),
    };
}

inline Icon trash_can() {
    return {
        add(rect(6, 1, 10, 3)), cut(rect(7, 2, 9, 3)),
        add(rect(2, 3, 14, 5)), add(polygon({{3.5, 6}, {12.5, 6}, {11.6, 15}, {4.4, 15}})),
        cut(rect(6, 8, 7, 13)), cut(rect(9, 8, 10, 13)),
    };
}

inline Icon pencil() {
    Pt tip{1.5, 14.5}, end{14.5, 1.5};
    const double h = 2.4; // half width
    return {
        add(along(tip, end, {{0, 0}, {4.6, h}, {4.6, -h}})),
        add(along(tip, end, {{5.6, h}, {13.4, h}, {13.4, -h}, {5.6, -h}})),
        add(along(tip, end, {{14.4, h}, {17.6, h}, {17.6, -h}, {14.4, -h}})),
    };
}

inline Icon floppy() {
    return {
        add(polygon({{2, 2}, {11.5, 2}, {14, 4.5}, {14, 14}, {2, 14}})),
        cut(rect(5, 3, 10, 6)),
        cut(rect(4, 9, 12, 13)),
    };
}

inline Icon chat_bubble() {
    return {
        add(rounded_rect(1, 2, 15, 11.5, 3.0)),
        add(polygon({{3.5, 10}, {8, 10}, {3.5, 14.5}})),
        cut(circle(4.8, 6.8, 1.2)),
        cut(circle(8.0, 6.8, 1.2)),
        cut(circle(11.2, 6.8, 1.2)),
    };
}

inline Icon paper_plane() {
    Pt a{0.8, 7.2}, b{15.2, 1.2}, c{11.2, 14.8}, d{6.8, 9.6};
    return {
        add(polygon({a, b, d})),
        add(polygon({d, b, c})),
        cut(line(d.x, d.y, b.x, b.y, 0.9)),
        add(polygon({{6.4, 10.4}, {6.4, 14.8}, {9.0, 12.4}})),
    };
}

// A single coin face: rim, groove, and a four-pointed spark stamped in.
inline Icon coin_face() {
    std::vector<Pt> star;
    for (int k = 0; k < 8; k++) {
        double a = k * kPi / 4 - kPi / 2;
        double r = (k % 2 == 0) ? 3.4 : 1.1;
        star.push_back({8 + r * std::cos(a), 8 + r * std::sin(a)});
    }
    return {add(circle(8, 8, 7.3)), cut(ring(8, 8, 5.0, 6.0)), cut(polygon(star))};
}

// Two coins, one in front of the other, with a gap around the front one.
inline Icon coin_pair() {
    return {
        add(circle(6.0, 6.0, 4.8)),
        cut(circle(9.8, 9.8, 6.3)),
        add(circle(9.8, 9.8, 5.2)),
        cut(ring(9.8, 9.8, 2.9, 3.8)),
    };
}

inline Icon globe() {
    return {
        add(ring(8, 8, 6.1, 7.4)),  add(ellipse(8, 8, 3.2, 6.8)),   cut(ellipse(8, 8, 2.0, 5.6)),
        add(rect(1, 7.4, 15, 8.6)), add(rect(2.5, 4.0, 13.5, 5.0)), add(rect(2.5, 11.0, 13.5, 12.0)),
        cut(ring(8, 8, 7.4, 9.0)),
    };
}

// 24 px: a speaker with as many sound waves as the volume step.
inline Icon speaker(int waves) {
    Icon icon{
        add(rect(2, 9, 7, 15)),
        add(polygon({{6, 9}, {12, 3.5}, {12, 20.5}, {6, 15}})),
    };
    const double radii[3] = {4.6, 8.0, 11.4};
    for (int k = 0; k < waves; k++) icon.push_back(add(arc(11.5, 12, radii[k], 1.9, -48, 48)));
    return icon;
}

// Shapes that also know their SVG form (used by the application icon).
inline Step paint_circle(double cx, double cy, double r, Rgba c) {
    char svg[160];
    std::snprintf(svg, sizeof svg, "<circle cx=\"%g\" cy=\"%g\" r=\"%g\"", cx, cy, r);
    return {false, circle(cx, cy, r), c, svg};
}

inline Step paint_ring(double cx, double cy, double r0, double r1, Rgba c) {
    char svg[200];
    std::snprintf(svg, sizeof svg, "<circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"none\" stroke-width=\"%g\"", cx, cy,
                  (r0 + r1) / 2, r1 - r0);
    return {false, ring(cx, cy, r0, r1), c, svg};
}

inline Step paint_rounded_rect(double x0, double y0, double x1, double y1, double r, Rgba c) {
    char svg[200];
    std::snprintf(svg, sizeof svg, "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" rx=\"%g\"", x0, y0, x1 - x0,
                  y1 - y0, r);
    return {false, rounded_rect(x0, y0, x1, y1, r), c, svg};
}

// The application icon, designed at 48: a breathing circle on a rounded
// square of sky blue, with two fainter rings for the breath around it.
inline Icon app_icon() {
    const Rgba sky{0.16, 0.45, 0.74, 1.0};
    const Rgba deep{0.09, 0.29, 0.52, 1.0};
    return {
        paint_rounded_rect(2, 2, 46, 46, 10, deep),
        paint_rounded_rect(2, 2, 46, 44, 10, sky),
        paint_ring(24, 23, 16.5, 18.5, {1, 1, 1, 0.35}),
        paint_ring(24, 23, 12.0, 14.5, {1, 1, 1, 0.6}),
        paint_circle(24, 23, 9.5, kWhite),
    };
}
constexpr int kAppIconDesign = 48;

// One icon the program requests: its name, design size and shapes.
struct Named {
    std::string name;
    int design;
    Icon icon;
};

inline std::vector<Named> program_icons() {
    std::vector<Named> all;
    all.push_back({"gear", 16, gear()});
    all.push_back({"x", 16, close_cross()});
    all.push_back({"manual", 32, manual()});
    all.push_back({"return", 16, return_arrow()});
    all.push_back({"backward", 16, skip_backward()});
    all.push_back({"forward", 16, skip_forward()});
    all.push_back({"play", 16, play()});
    all.push_back({"pause", 16, pause()});
    all.push_back({"stat", 16, bar_chart()});
    all.push_back({"trash", 16, trash_can()});
    all.push_back({"pencil", 16, pencil()});
    all.push_back({"save", 16, floppy()});
    all.push_back({"discord", 16, chat_bubble()});
    all.push_back({"telegram", 16, paper_plane()});
    all.push_back({"btc", 16, coin_face()});
    all.push_back({"monero", 16, coin_pair()});
    all.push_back({"globe", 16, globe()});
    for (int w = 0; w <= 3; w++) all.push_back({"sound" + std::to_string(w), 24, speaker(w)});
    return all;
}

// The icon drawn at size x size pixels: the design is scaled by size/design,
// and every pixel gets the share of its area each step covers (its samples
// on an n x n grid, composited in step order), as premultiplied RGBA8 turned
// back to straight alpha. Fully transparent pixels are (0, 0, 0, 0).
inline std::vector<unsigned char> rasterise(const Icon &icon, int design, int size) {
    // Fewer samples per pixel as pixels get smaller against the design.
    const int ss = size <= 24 ? 16 : size <= 48 ? 8 : 6;
    const double k = double(design) / size;
    std::vector<unsigned char> rgba(size_t(size) * size_t(size) * 4, 0);
    for (int py = 0; py < size; py++) {
        for (int px = 0; px < size; px++) {
            double sr = 0, sg = 0, sb = 0, sa = 0;
            for (int sy = 0; sy < ss; sy++) {
                for (int sx = 0; sx < ss; sx++) {
                    double x = (px + (sx + 0.5) / ss) * k, y = (py + (sy + 0.5) / ss) * k;
                    double r = 0, g = 0, b = 0, a = 0; // premultiplied
                    for (const Step &step : icon) {
                        if (!step.inside(x, y)) continue;
                        if (step.cut) {
                            r = g = b = a = 0;
                            continue;
                        }
                        const Rgba &c = step.color;
                        r = c.r * c.a + r * (1 - c.a);
                        g = c.g * c.a + g * (1 - c.a);
                        b = c.b * c.a + b * (1 - c.a);
                        a = c.a + a * (1 - c.a);
                    }
                    sr += r, sg += g, sb += b, sa += a;
                }
            }
            const double n = double(ss) * ss;
            unsigned char *p = &rgba[(size_t(py) * size_t(size) + size_t(px)) * 4];
            int alpha = int(sa / n * 255 + 0.5);
            if (alpha <= 0) continue;
            auto channel = [&](double premul) {
                int v = int(premul / sa * 255 + 0.5);
                return (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
            };
            p[0] = channel(sr), p[1] = channel(sg), p[2] = channel(sb);
            p[3] = (unsigned char)(alpha > 255 ? 255 : alpha);
        }
    }
    return rgba;
}

// The icon as an SVG document of design x design units; empty when a step
// has no SVG form or cuts (the SVG is only written for icons made of
// painted shapes).
inline std::string to_svg(const Icon &icon, int design) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    char head[200];
    std::snprintf(head, sizeof head,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n",
                  design, design, design, design);
    out += head;
    for (const Step &step : icon) {
        if (step.cut || step.svg.empty()) return "";
        char color[96];
        int r = int(step.color.r * 255 + 0.5), g = int(step.color.g * 255 + 0.5), b = int(step.color.b * 255 + 0.5);
        bool stroke = step.svg.find("stroke-width") != std::string::npos;
        std::snprintf(color, sizeof color, " %s=\"#%02x%02x%02x\"", stroke ? "stroke" : "fill", r, g, b);
        out += "  " + step.svg + color;
        if (step.color.a < 1.0) {
            char op[48];
            std::snprintf(op, sizeof op, " %s-opacity=\"%g\"", stroke ? "stroke" : "fill", step.color.a);
            out += op;
        }
        out += "/>\n";
    }
    return out + "</svg>\n";
}

} // namespace icon_art
