// Offline maker of the two tutorial pictures, painted in code: angel.jpg (a
// calm dawn over still water with a seated figure, for the safety page) and
// begin.jpg (a sun rising over open hills, for the first breath). Each pixel
// is a function of its position, averaged over 4x4 samples for smooth edges,
// with a touch of noise so the long gradients do not band in JPEG.
//
// Usage: make_pictures <output dir> [preview dir for PNG copies]
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h> // needs size_t and FILE declared first

#include "png_write.h"

namespace {

constexpr int kSize = 512;
constexpr double kPi = 3.14159265358979323846;

struct Rgb {
    double r, g, b;
};

Rgb hex(unsigned v) { return {double((v >> 16) & 255), double((v >> 8) & 255), double(v & 255)}; }
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb add(Rgb a, Rgb b, double k) { return {a.r + b.r * k, a.g + b.g * k, a.b + b.b * k}; }
Rgb scale(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }

double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
double smooth(double e0, double e1, double x) {
    double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// A vertical gradient through colour stops (position 0..1 of the range).
struct Stop {
    double at;
    Rgb color;
};
Rgb gradient(const std::vector<Stop> &stops, double t) {
    if (t <= stops.front().at) return stops.front().color;
    for (size_t i = 1; i < stops.size(); i++) {
        if (t <= stops[i].at) {
            double u = (t - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
            return mix(stops[i - 1].color, stops[i].color, u * u * (3 - 2 * u));
        }
    }
    return stops.back().color;
}

double dist_to_segment(double x, double y, double x0, double y0, double x1, double y1) {
    double dx = x1 - x0, dy = y1 - y0;
    double t = clamp01(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy));
    return std::hypot(x0 + t * dx - x, y0 + t * dy - y);
}

bool in_ellipse(double x, double y, double cx, double cy, double rx, double ry) {
    double u = (x - cx) / rx, v = (y - cy) / ry;
    return u * u + v * v <= 1;
}

// A soft cloud band: elongated blobs, 0..1.
double cloud(double x, double y, double cx, double cy, double rx, double ry) {
    double u = (x - cx) / rx, v = (y - cy) / ry;
    double d = u * u + v * v;
    double wobble = 0.15 * std::sin(x * 0.045 + cy) + 0.1 * std::sin(x * 0.11 + cx);
    return smooth(1.0 + wobble, 0.35, d);
}

// ---- angel.jpg: dawn, still water, a seated figure on the near shore ----

constexpr double kAngelHorizon = 340;

// The seated figure on the shore, centred on x = 256: head, shoulders, a
// torso narrowing to the waist, arms bent to hands resting on the knees, and
// the crossed legs as one wide base.
bool in_figure(double x, double y) {
    const double c = 256;
    double dx = std::fabs(x - c);
    if (std::hypot(x - c, y - 313) <= 22) return true;  // head
    if (std::hypot(x - c, y - 288) <= 8.5) return true; // hair knot
    if (dx <= 11 && y >= 325 && y <= 350) return true;  // neck
    if (in_ellipse(x, y, c, 360, 40, 15)) return true;  // shoulders
    if (y >= 360 && y <= 450) {
        double t = (y - 360) / 90;
        double half = 37 - 9 * std::sin(t * kPi * 0.8); // waist in, hips out
        if (dx <= half) return true;
    }
    double ex = 57, ey = 414; // elbow, mirrored on both sides
    if (dist_to_segment(dx, y, 33, 362, ex, ey) <= 9.5) return true;
    if (dist_to_segment(dx, y, ex, ey, 62, 447) <= 8.0) return true;
    if (in_ellipse(x, y, c, 455, 82, 20)) return true; // crossed legs
    return false;
}

double shore_top(double x) {
    double u = (x - 256) / 256;
    return 458 + 30 * u * u - 4 * std::sin(x * 0.03);
}

Rgb angel_sky(double x, double y) {
    static const std::vector<Stop> sky = {
        {0.00, hex(0x44548c)}, {0.35, hex(0x8a86b8)}, {0.62, hex(0xd9a9bd)},
        {0.85, hex(0xf6c9a6)}, {1.00, hex(0xfde3bd)},
    };
    Rgb col = gradient(sky, y / kAngelHorizon);
    // Thin clouds catching the first light.
    double cl = 0.55 * cloud(x, y, 150, 150, 130, 9) + 0.45 * cloud(x, y, 380, 205, 150, 8) +
                0.35 * cloud(x, y, 300, 105, 110, 6);
    col = mix(col, hex(0xf7c6c6), clamp01(cl) * 0.55);
    // The sun just at the horizon: a bright rim and a wide warm glow.
    double d = std::hypot(x - 256, y - (kAngelHorizon - 6));
    col = add(col, hex(0xffc89a), 0.30 * std::exp(-d / 110.0));
    col = mix(col, hex(0xfffaf0), smooth(44, 40, d));
    return col;
}

Rgb angel_pixel(double x, double y) {
    if (y < shore_top(x) && in_figure(x, y)) {
        // The figure, lit faintly from behind.
        Rgb body = hex(0x2a2440);
        return mix(body, hex(0x4a3b5e), smooth(330, 270, y) * 0.5);
    }
    if (y >= shore_top(x)) {
        Rgb ground = mix(hex(0x3a3050), hex(0x231d33), smooth(450, 512, y));
        return ground;
    }
    if (y < kAngelHorizon) return angel_sky(x, y);

    // Still water: the sky mirrored and deepened, with faint long ripples
    // and the sun's path of light.
    double depth = (y - kAngelHorizon) / (512 - kAngelHorizon);
    double my = 2 * kAngelHorizon - y;
    Rgb col = mix(angel_sky(x, my), hex(0x6e6a9a), 0.25 + 0.35 * depth);
    double ripple = std::sin(y * 0.9 + 3 * std::sin(x * 0.013 + y * 0.05)) * std::sin(x * 0.02 + y * 0.3);
    col = add(col, hex(0xffffff), 0.035 * ripple * (0.3 + depth));
    double path = std::exp(-std::pow((x - 256) / (14 + 70 * depth), 2));
    double glint = 0.5 + 0.5 * std::sin(y * 1.3 + std::sin(x * 0.08) * 2);
    col = add(col, hex(0xffe6c0), 0.35 * path * glint * (1 - 0.6 * depth));
    return col;
}

// ---- begin.jpg: a large sun rising over open, layered hills ----

constexpr double kBeginHorizon = 362;

double hill(double x, double base, double a1, double f1, double p1, double a2, double f2, double p2) {
    return base - a1 * std::sin(x * f1 + p1) - a2 * std::sin(x * f2 + p2);
}

Rgb begin_pixel(double x, double y) {
    double far = hill(x, kBeginHorizon, 10, 0.011, 1.2, 5, 0.029, 0.3);
    double mid = hill(x, 410, 18, 0.008, 2.6, 7, 0.021, 1.1);
    double near = hill(x, 462, 22, 0.006, 0.4, 6, 0.017, 2.0);

    if (y >= near) return mix(hex(0x4f8a5c), hex(0x2f5e40), smooth(near, 512, y));
    if (y >= mid) return mix(hex(0x7fae84), hex(0x5f9270), smooth(mid, near, y));
    if (y >= far) return mix(hex(0xb4cfb4), hex(0x96bc9f), smooth(far, mid, y));

    static const std::vector<Stop> sky = {
        {0.00, hex(0x3f7fcf)}, {0.40, hex(0x83bde8)}, {0.72, hex(0xcfe3e6)},
        {0.90, hex(0xffe7b8)}, {1.00, hex(0xffd99a)},
    };
    Rgb col = gradient(sky, y / kBeginHorizon);
    // Light clouds high up, parting around the sun.
    double cl =
        0.6 * cloud(x, y, 110, 95, 120, 10) + 0.5 * cloud(x, y, 410, 70, 140, 9) + 0.4 * cloud(x, y, 430, 170, 90, 7);
    col = mix(col, hex(0xfdf6ec), clamp01(cl) * 0.6);

    const double sx = 256, sy = kBeginHorizon + 6;
    double d = std::hypot(x - sx, y - sy);
    double angle = std::atan2(y - sy, x - sx);
    // Broad, soft rays fanning upward from the sun.
    double rays = std::pow(0.5 + 0.5 * std::cos(angle * 14), 6);
    col = add(col, hex(0xfff0c0), 0.16 * rays * std::exp(-d / 260.0) * smooth(60, 90, d));
    col = add(col, hex(0xffc870), 0.40 * std::exp(-d / 110.0));
    col = mix(col, hex(0xffe9a8), smooth(66, 62, d));
    col = mix(col, hex(0xfffbea), smooth(60, 30, d) * 0.8);
    return col;
}

// ---- output ----

std::vector<unsigned char> render(const std::function<Rgb(double, double)> &paint) {
    const int ss = 4;
    std::vector<unsigned char> rgb(size_t(kSize) * kSize * 3);
    unsigned seed = 12345;
    for (int py = 0; py < kSize; py++) {
        for (int px = 0; px < kSize; px++) {
            Rgb sum{0, 0, 0};
            for (int sy = 0; sy < ss; sy++) {
                for (int sx = 0; sx < ss; sx++) {
                    sum = add(sum, paint(px + (sx + 0.5) / ss, py + (sy + 0.5) / ss), 1.0);
                }
            }
            sum = scale(sum, 1.0 / (ss * ss));
            seed = seed * 1664525u + 1013904223u;
            double dither = ((seed >> 16) & 0xFF) / 255.0 - 0.5;
            unsigned char *p = &rgb[(size_t(py) * kSize + size_t(px)) * 3];
            for (int k = 0; k < 3; k++) {
                double v = (k == 0 ? sum.r : k == 1 ? sum.g : sum.b) + dither;
                p[k] = (unsigned char)(v < 0 ? 0 : (v > 255 ? 255 : std::lround(v)));
            }
        }
    }
    return rgb;
}

bool write_jpeg(const std::string &path, const std::vector<unsigned char> &rgb) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = kSize;
    cinfo.image_height = kSize;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[size_t(cinfo.next_scanline) * kSize * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(f) == 0;
}

bool write_preview(const std::string &path, const std::vector<unsigned char> &rgb) {
    std::vector<unsigned char> rgba(size_t(kSize) * kSize * 4);
    for (size_t i = 0; i < size_t(kSize) * kSize; i++) {
        rgba[i * 4] = rgb[i * 3];
        rgba[i * 4 + 1] = rgb[i * 3 + 1];
        rgba[i * 4 + 2] = rgb[i * 3 + 2];
        rgba[i * 4 + 3] = 255;
    }
    return write_png_rgba(path, kSize, kSize, rgba);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_pictures <output dir> [preview dir]\n");
        return 2;
    }
    struct Job {
        const char *name;
        Rgb (*paint)(double, double);
    };
    const Job jobs[] = {{"angel", angel_pixel}, {"begin", begin_pixel}};
    for (const Job &job : jobs) {
        std::vector<unsigned char> rgb = render(job.paint);
        std::string path = std::string(argv[1]) + "/" + job.name + ".jpg";
        if (!write_jpeg(path, rgb)) {
            std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
            return 1;
        }
        if (argc > 2 && !write_preview(std::string(argv[2]) + "/" + job.name + ".png", rgb)) {
            std::fprintf(stderr, "make_pictures: cannot write the preview of %s\n", job.name);
            return 1;
        }
    }
    std::printf("make_pictures: angel.jpg and begin.jpg written\n");
    return 0;
}
