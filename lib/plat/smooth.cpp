// The anti-aliased curves of the 2D drawing, kept apart from the shapes
// that use them (draw.cpp) because they are a small rasteriser of their own.
//
// Circles, rings, arcs and rounded rectangles are cut into pixel-aligned
// pieces on our side: per pixel row, one rectangle for each run of pixels the
// shape covers fully and one one-pixel square for each pixel on its edge, in
// the colour's alpha scaled by how much of the pixel the shape covers. Pixel
// aligned rectangles come out exactly the same on the GL, GLES and software
// renderers (the software renderer keeps only half a pixel of precision for
// triangle corners, so edges made of slanted triangles land differently
// there and a fill pokes through its outline), neighbouring pieces never
// overlap or leave a gap, and the pixel count stays close to the outline's
// length. Coverage is 0.5 minus the signed distance from the pixel's centre to
// the edge, clamped to 0..1: exact for straight edges, very close for curves.
#include <algorithm>
#include <cmath>
#include <vector>

#include "draw_internal.h"
#include "plat_internal.h"

namespace plat::detail {

namespace {

// Screen-space pieces bypass the camera: the caller has applied it already.
void add_screen_rect(float x, float y, float w, float h, Color c) {
    int i = static_cast<int>(g_verts.size());
    SDL_Color col{c.r, c.g, c.b, c.a};
    g_verts.push_back(SDL_Vertex{{x, y}, col, {0, 0}});
    g_verts.push_back(SDL_Vertex{{x + w, y}, col, {0, 0}});
    g_verts.push_back(SDL_Vertex{{x + w, y + h}, col, {0, 0}});
    g_verts.push_back(SDL_Vertex{{x, y + h}, col, {0, 0}});
    add_tri(i, i + 1, i + 2);
    add_tri(i, i + 2, i + 3);
}

// Collects one row's pixels left to right and merges neighbours of equal alpha.
struct RowRuns {
    int y = 0, start = 0, len = 0;
    unsigned char alpha = 0;
    Color c{};
    void flush() {
        if (len > 0 && alpha > 0) {
            Color k = c;
            k.a = alpha;
            add_screen_rect(static_cast<float>(start), static_cast<float>(y), static_cast<float>(len), 1.0f, k);
        }
        len = 0;
    }
    void put(int x, float coverage) {
        auto a = static_cast<unsigned char>(std::lround(std::clamp(coverage, 0.0f, 1.0f) * c.a));
        if (len > 0 && a == alpha && x == start + len) {
            len++;
            return;
        }
        flush();
        start = x;
        len = 1;
        alpha = a;
    }
    // A run of fully covered pixels [x0, x1).
    void put_full(int x0, int x1) {
        if (x1 <= x0) return;
        if (len > 0 && alpha == c.a && x0 == start + len) {
            len += x1 - x0;
            return;
        }
        flush();
        start = x0;
        len = x1 - x0;
        alpha = c.a;
    }
};

// Pixels whose centres lie within `reach` of the centre on row offset dy:
// the half-width of that chord (negative when the row misses the circle).
float chord(float reach, float dy) {
    float q = reach * reach - dy * dy;
    return reach > 0.0f && q >= 0.0f ? std::sqrt(q) : -1.0f;
}

// Signed distance from p to the rounded rectangle (negative inside).
float rounded_distance(Rectangle r, float radius, float px, float py) {
    float hx = r.width * 0.5f, hy = r.height * 0.5f;
    float qx = std::fabs(px - (r.x + hx)) - (hx - radius);
    float qy = std::fabs(py - (r.y + hy)) - (hy - radius);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

} // namespace

ScreenCircle screen_circle(Vector2 centre) {
    auto &s = state();
    Vector2 p = camera_apply(centre);
    float zoom = s.camera_on ? std::fabs(s.camera.zoom) : 1.0f;
    if (!(zoom > 0.0f)) zoom = 1.0f;
    return {p.x, p.y, zoom, s.camera_on ? s.camera.rotation : 0.0f};
}

// The ring between radii ri and ro (ri may be 0: a disc), in window pixels.
void smooth_ring(ScreenCircle sc, float ri, float ro, ArcRange arc, Color c) {
    if (ro <= 0.0f || c.a == 0) return;
    const bool disc = ri <= 0.0f;
    const float width = ro - ri;
    int y0 = static_cast<int>(std::floor(sc.cy - ro - 1.0f)), y1 = static_cast<int>(std::ceil(sc.cy + ro + 1.0f));
    RowRuns runs;
    runs.c = c;
    auto coverage = [&](float d) {
        float outside = ro + 0.5f - d;
        if (disc) return outside;
        // A ring thinner than a pixel peaks at its width, keeping its weight.
        return std::min({outside, d - ri + 0.5f, std::max(width, 0.0f)});
    };
    for (int y = y0; y <= y1; y++) {
        float dy = static_cast<float>(y) + 0.5f - sc.cy;
        float out = chord(ro + 0.5f, dy);
        if (out < 0.0f) continue;
        float full_out = width >= 1.0f || disc ? chord(ro - 0.5f, dy) : -1.0f;
        float hole = disc ? -1.0f : chord(ri - 0.5f, dy);
        float full_in = disc ? -1.0f : chord(ri + 0.5f, dy);
        runs.y = y;
        // Pixel centres x + 0.5 with |x + 0.5 - cx| <= out.
        int xa = static_cast<int>(std::ceil(sc.cx - out - 0.5f)), xb = static_cast<int>(std::floor(sc.cx + out - 0.5f));
        auto pixel = [&](int x) {
            float dx = static_cast<float>(x) + 0.5f - sc.cx;
            if (!arc.contains(dx, dy)) {
                runs.put(x, 0.0f);
                return;
            }
            runs.put(x, coverage(std::sqrt(dx * dx + dy * dy)));
        };
        // Fully covered stretches: |dx| <= full_out and |dx| >= full_in.
        auto is_full = [&](int x) {
            float dx = std::fabs(static_cast<float>(x) + 0.5f - sc.cx);
            return full_out >= 0.0f && dx <= full_out && (full_in < 0.0f || dx >= full_in);
        };
        for (int x = xa; x <= xb; x++) {
            float dx = std::fabs(static_cast<float>(x) + 0.5f - sc.cx);
            if (hole >= 0.0f && dx < hole) {
                // Jump over the hole to its mirror on the right.
                int skip = static_cast<int>(std::floor(sc.cx + hole - 0.5f));
                runs.flush();
                x = std::max(x, skip);
                continue;
            }
            if (arc.full && is_full(x)) {
                // The full stretch ends where the hole begins (left half of a
                // ring) or where the edge begins; stepping back guards rounding.
                float sx = static_cast<float>(x) + 0.5f - sc.cx;
                int x_end = full_in >= 0.0f && sx < 0.0f ? static_cast<int>(std::floor(sc.cx - full_in - 0.5f))
                                                         : static_cast<int>(std::floor(sc.cx + full_out - 0.5f));
                x_end = std::clamp(x_end, x, xb);
                while (x_end > x && !is_full(x_end)) x_end--;
                runs.put_full(x, x_end + 1);
                x = x_end;
                continue;
            }
            pixel(x);
        }
        runs.flush();
    }
}

// A rounded rectangle's fill (thick 0) or its border of `thick` outside it,
// in window pixels.
void smooth_rounded(Rectangle r, float radius, float thick, Color c) {
    if (c.a == 0) return;
    Rectangle outer{r.x - thick, r.y - thick, r.width + 2.0f * thick, r.height + 2.0f * thick};
    int x0 = static_cast<int>(std::floor(outer.x - 1.0f)), x1 = static_cast<int>(std::ceil(outer.x + outer.width));
    int y0 = static_cast<int>(std::floor(outer.y - 1.0f)), y1 = static_cast<int>(std::ceil(outer.y + outer.height));
    RowRuns runs;
    runs.c = c;
    for (int y = y0; y <= y1; y++) {
        runs.y = y;
        float py = static_cast<float>(y) + 0.5f;
        for (int x = x0; x <= x1; x++) {
            float px = static_cast<float>(x) + 0.5f;
            float d = rounded_distance(r, radius, px, py);
            float cov = thick > 0.0f ? std::min({0.5f + thick - d, 0.5f + d, thick}) : 0.5f - d;
            if (cov <= 0.0f) {
                runs.flush();
                continue;
            }
            runs.put(x, cov);
        }
        runs.flush();
    }
}

// A joined line through the points, `thick` wide with round ends and joints.
// Each pixel takes the coverage of the segment nearest to it, not the sum of
// all of them: where segments meet, the joint is as strong as the line, not
// a darker blot of doubled alpha.
void smooth_polyline(const Vector2 *pts, int count, float thick, Color c) {
    if (!pts || count <= 0 || thick <= 0.0f || c.a == 0) return;
    const float half = thick * 0.5f;
    struct Hit {
        int y, x;
        float cover;
    };
    std::vector<Hit> hits;
    for (int i = 0; i < count; i++) {
        const Vector2 a = pts[i], b = pts[i + 1 < count ? i + 1 : i];
        const float dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        const int x0 = static_cast<int>(std::floor(std::min(a.x, b.x) - half - 1.0f));
        const int x1 = static_cast<int>(std::ceil(std::max(a.x, b.x) + half + 1.0f));
        const int y0 = static_cast<int>(std::floor(std::min(a.y, b.y) - half - 1.0f));
        const int y1 = static_cast<int>(std::ceil(std::max(a.y, b.y) + half + 1.0f));
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) {
                const float px = static_cast<float>(x) + 0.5f - a.x, py = static_cast<float>(y) + 0.5f - a.y;
                const float t = len2 > 0.0f ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
                const float ex = px - t * dx, ey = py - t * dy;
                // A line thinner than a pixel peaks at its width, keeping its weight.
                const float cover = std::min(half + 0.5f - std::sqrt(ex * ex + ey * ey), std::min(thick, 1.0f));
                if (cover > 0.0f) hits.push_back(Hit{y, x, cover});
            }
    }
    std::sort(hits.begin(), hits.end(), [](const Hit &l, const Hit &r) { return l.y != r.y ? l.y < r.y : l.x < r.x; });
    RowRuns runs;
    runs.c = c;
    for (size_t i = 0; i < hits.size();) {
        float cover = hits[i].cover;
        size_t j = i + 1;
        while (j < hits.size() && hits[j].y == hits[i].y && hits[j].x == hits[i].x)
            cover = std::max(cover, hits[j++].cover);
        if (runs.y != hits[i].y) runs.flush();
        runs.y = hits[i].y;
        runs.put(hits[i].x, cover);
        i = j;
    }
    runs.flush();
}

} // namespace plat::detail
