// Offline maker of the program's icons: each icon is a few filled shapes and
// strokes in pixel coordinates, rasterised white on transparent with 16x16
// supersampling. Edges are laid on the pixel grid where the shape allows, so
// the icons stay crisp at their native 16, 24 and 32 pixels.
//
// Usage: make_icons <output dir>   (writes <name>.png for the 21 icons)
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "png_write.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
using Inside = std::function<bool(double, double)>;

// An icon is painted by its steps in order: a step adds its shape's area, or
// cuts it away again (holes, gaps between parts).
struct Step {
    bool cut;
    Inside inside;
};
using Icon = std::vector<Step>;

struct Pt {
    double x, y;
};

Inside circle(double cx, double cy, double r) {
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Inside ellipse(double cx, double cy, double rx, double ry) {
    return [=](double x, double y) {
        double u = (x - cx) / rx, v = (y - cy) / ry;
        return u * u + v * v <= 1.0;
    };
}

Inside rect(double x0, double y0, double x1, double y1) {
    return [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

Inside rounded_rect(double x0, double y0, double x1, double y1, double r) {
    return [=](double x, double y) {
        if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
        double cx = std::fmin(std::fmax(x, x0 + r), x1 - r);
        double cy = std::fmin(std::fmax(y, y0 + r), y1 - r);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    };
}

// Non-zero winding test, so point order (clockwise or not) does not matter.
Inside polygon(std::vector<Pt> pts) {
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
Inside line(double x0, double y0, double x1, double y1, double width) {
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
Inside arc(double cx, double cy, double r, double width, double from_deg, double to_deg) {
    return [=](double x, double y) {
        double d = std::hypot(x - cx, y - cy);
        if (std::fabs(d - r) > width / 2) return false;
        double a = std::atan2(y - cy, x - cx) * 180.0 / kPi;
        return a >= from_deg && a <= to_deg;
    };
}

Inside ring(double cx, double cy, double r0, double r1) {
    return [=](double x, double y) {
        double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d2 >= r0 * r0 && d2 <= r1 * r1;
    };
}

// A polygon given in a frame along an axis: u runs from `from` towards `to`,
// v to the left of it. Used for shapes lying on a diagonal.
Inside along(Pt from, Pt to, std::vector<Pt> uv) {
    double len = std::hypot(to.x - from.x, to.y - from.y);
    double ux = (to.x - from.x) / len, uy = (to.y - from.y) / len;
    std::vector<Pt> pts;
    for (Pt p : uv) pts.push_back({from.x + p.x * ux - p.y * uy, from.y + p.x * uy + p.y * ux});
    return polygon(pts);
}

Step add(Inside f) { return {false, std::move(f)}; }
Step cut(Inside f) { return {true, std::move(f)}; }

// ---- the icons (16 px unless noted) ----

Icon gear() {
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

Icon close_cross() { return {add(line(3.5, 3.5, 12.5, 12.5, 2.2)), add(line(12.5, 3.5, 3.5, 12.5, 2.2))}; }

// 32 px: an open book seen from above.
Icon manual() {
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

Icon return_arrow() {
    return {
        add(polygon({{1.0, 5.0}, {6.0, 0.5}, {6.0, 9.5}})),
        add(rect(5.5, 4.0, 10.0, 6.0)),
        add(arc(10.0, 9.5, 4.5, 2.0, -90.0, 90.0)),
        add(rect(4.0, 13.0, 10.0, 15.0)),
    };
}

Icon skip_backward() { return {add(rect(2, 3, 4, 13)), add(polygon({{13.5, 2.5}, {13.5, 13.5}, {4.5, 8}}))}; }

Icon skip_forward() { return {add(rect(12, 3, 14, 13)), add(polygon({{2.5, 2.5}, {2.5, 13.5}, {11.5, 8}}))}; }

Icon play() { return {add(polygon({{4, 2}, {4, 14}, {14, 8}}))}; }

Icon pause() { return {add(rect(4, 3, 7, 13)), add(rect(9, 3, 12, 13))}; }

Icon bar_chart() {
    return {
        add(rect(1, 8, 3, 14)),   add(rect(5, 4, 7, 14)),   add(rect(9, 6, 11, 14)),
        add(rect(13, 2, 15, 14)), add(rect(0, 14, 16, 15)),
    };
}

Icon trash_can() {
    return {
        add(rect(6, 1, 10, 3)), cut(rect(7, 2, 9, 3)),
        add(rect(2, 3, 14, 5)), add(polygon({{3.5, 6}, {12.5, 6}, {11.6, 15}, {4.4, 15}})),
        cut(rect(6, 8, 7, 13)), cut(rect(9, 8, 10, 13)),
    };
}

Icon pencil() {
    Pt tip{1.5, 14.5}, end{14.5, 1.5};
    const double h = 2.4; // half width
    return {
        add(along(tip, end, {{0, 0}, {4.6, h}, {4.6, -h}})),
        add(along(tip, end, {{5.6, h}, {13.4, h}, {13.4, -h}, {5.6, -h}})),
        add(along(tip, end, {{14.4, h}, {17.6, h}, {17.6, -h}, {14.4, -h}})),
    };
}

Icon floppy() {
    return {
        add(polygon({{2, 2}, {11.5, 2}, {14, 4.5}, {14, 14}, {2, 14}})),
        cut(rect(5, 3, 10, 6)),
        cut(rect(4, 9, 12, 13)),
    };
}

Icon chat_bubble() {
    return {
        add(rounded_rect(1, 2, 15, 11.5, 3.0)),
        add(polygon({{3.5, 10}, {8, 10}, {3.5, 14.5}})),
        cut(circle(4.8, 6.8, 1.2)),
        cut(circle(8.0, 6.8, 1.2)),
        cut(circle(11.2, 6.8, 1.2)),
    };
}

Icon paper_plane() {
    Pt a{0.8, 7.2}, b{15.2, 1.2}, c{11.2, 14.8}, d{6.8, 9.6};
    return {
        add(polygon({a, b, d})),
        add(polygon({d, b, c})),
        cut(line(d.x, d.y, b.x, b.y, 0.9)),
        add(polygon({{6.4, 10.4}, {6.4, 14.8}, {9.0, 12.4}})),
    };
}

// A single coin face: rim, groove, and a four-pointed spark stamped in.
Icon coin_face() {
    std::vector<Pt> star;
    for (int k = 0; k < 8; k++) {
        double a = k * kPi / 4 - kPi / 2;
        double r = (k % 2 == 0) ? 3.4 : 1.1;
        star.push_back({8 + r * std::cos(a), 8 + r * std::sin(a)});
    }
    return {add(circle(8, 8, 7.3)), cut(ring(8, 8, 5.0, 6.0)), cut(polygon(star))};
}

// Two coins, one in front of the other, with a gap around the front one.
Icon coin_pair() {
    return {
        add(circle(6.0, 6.0, 4.8)),
        cut(circle(9.8, 9.8, 6.3)),
        add(circle(9.8, 9.8, 5.2)),
        cut(ring(9.8, 9.8, 2.9, 3.8)),
    };
}

Icon globe() {
    return {
        add(ring(8, 8, 6.1, 7.4)),  add(ellipse(8, 8, 3.2, 6.8)),   cut(ellipse(8, 8, 2.0, 5.6)),
        add(rect(1, 7.4, 15, 8.6)), add(rect(2.5, 4.0, 13.5, 5.0)), add(rect(2.5, 11.0, 13.5, 12.0)),
        cut(ring(8, 8, 7.4, 9.0)),
    };
}

// 24 px: a speaker with as many sound waves as the volume step.
Icon speaker(int waves) {
    Icon icon{
        add(rect(2, 9, 7, 15)),
        add(polygon({{6, 9}, {12, 3.5}, {12, 20.5}, {6, 15}})),
    };
    const double radii[3] = {4.6, 8.0, 11.4};
    for (int k = 0; k < waves; k++) icon.push_back(add(arc(11.5, 12, radii[k], 1.9, -48, 48)));
    return icon;
}

std::vector<unsigned char> rasterise(const Icon &icon, int size) {
    const int ss = 16;
    std::vector<unsigned char> rgba(size_t(size) * size_t(size) * 4, 0);
    for (int py = 0; py < size; py++) {
        for (int px = 0; px < size; px++) {
            int hits = 0;
            for (int sy = 0; sy < ss; sy++) {
                for (int sx = 0; sx < ss; sx++) {
                    double x = px + (sx + 0.5) / ss, y = py + (sy + 0.5) / ss;
                    bool in = false;
                    for (const Step &step : icon) {
                        if (step.inside(x, y)) in = !step.cut;
                    }
                    hits += in;
                }
            }
            unsigned char *p = &rgba[(size_t(py) * size_t(size) + size_t(px)) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = (unsigned char)((hits * 255 + ss * ss / 2) / (ss * ss));
            if (p[3] == 0) p[0] = p[1] = p[2] = 0;
        }
    }
    return rgba;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_icons <output dir>\n");
        return 2;
    }
    struct Job {
        const char *name;
        int size;
        Icon icon;
    };
    std::vector<Job> jobs;
    jobs.push_back({"gear", 16, gear()});
    jobs.push_back({"x", 16, close_cross()});
    jobs.push_back({"manual", 32, manual()});
    jobs.push_back({"return", 16, return_arrow()});
    jobs.push_back({"backward", 16, skip_backward()});
    jobs.push_back({"forward", 16, skip_forward()});
    jobs.push_back({"play", 16, play()});
    jobs.push_back({"pause", 16, pause()});
    jobs.push_back({"stat", 16, bar_chart()});
    jobs.push_back({"trash", 16, trash_can()});
    jobs.push_back({"pencil", 16, pencil()});
    jobs.push_back({"save", 16, floppy()});
    jobs.push_back({"discord", 16, chat_bubble()});
    jobs.push_back({"telegram", 16, paper_plane()});
    jobs.push_back({"btc", 16, coin_face()});
    jobs.push_back({"monero", 16, coin_pair()});
    jobs.push_back({"globe", 16, globe()});
    for (int w = 0; w <= 3; w++) jobs.push_back({nullptr, 24, speaker(w)});

    int failures = 0;
    int sound = 0;
    for (const Job &job : jobs) {
        std::string name = job.name ? job.name : "sound" + std::to_string(sound++);
        std::string path = std::string(argv[1]) + "/" + name + ".png";
        if (!write_png_rgba(path, job.size, job.size, rasterise(job.icon, job.size))) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
            failures++;
        }
    }
    std::printf("make_icons: %zu icons written\n", jobs.size() - size_t(failures));
    return failures ? 1 : 0;
}
