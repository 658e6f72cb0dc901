// 2D drawing: every filled shape becomes triangles for SDL_RenderGeometry, so
// circles, rings and rounded corners look the same on every renderer SDL
// picks. Coordinates are drawable pixels; the 2D camera (offset, target, zoom,
// rotation) is applied to each vertex, the scissor rectangle is not moved by it.
#include <algorithm>
#include <cmath>

#include "draw_internal.h"
#include "plat_internal.h"

namespace plat {

using detail::state;

namespace {

using detail::camera_apply;
using detail::DRAW_DEG2RAD;
using detail::DRAW_PI;
using detail::g_index;
using detail::g_verts;

} // namespace

namespace detail {

// Reused between calls so steady drawing allocates nothing.
std::vector<SDL_Vertex> g_verts;
// Three entries per triangle, each a position in g_verts.
std::vector<int> g_index;

// Moves the target to the origin, rotates, zooms, then adds the offset; another order would turn
// or scale about the wrong point. With target (100, 50), rotation 90, zoom 2 and offset (400,
// 300), the point (110, 50) becomes (10, 0), then (0, 10), and ends at (400, 320).
Vector2 camera_apply(Vector2 p) {
    auto &s = state();
    if (!s.camera_on) return p;
    const Camera2D &c = s.camera;
    float x = p.x - c.target.x;
    float y = p.y - c.target.y;
    if (c.rotation != 0.0f) {
        float a = c.rotation * DRAW_DEG2RAD;
        float cs = std::cos(a), sn = std::sin(a);
        float rx = x * cs - y * sn;
        float ry = x * sn + y * cs;
        x = rx;
        y = ry;
    }
    return {x * c.zoom + c.offset.x, y * c.zoom + c.offset.y};
}

void add_tri(int a, int b, int c) {
    g_index.push_back(a);
    g_index.push_back(b);
    g_index.push_back(c);
}

} // namespace detail

namespace {

using detail::add_tri;
using detail::ArcRange;
using detail::screen_circle;
using detail::ScreenCircle;
using detail::smooth_ring;
using detail::smooth_rounded;

// The camera is applied here, so g_verts holds screen positions while callers pass world
// positions. Passing a point that was already transformed would move it twice.
SDL_Vertex vertex(Vector2 p, Color c, float u = 0.0f, float v = 0.0f) {
    Vector2 q = camera_apply(p);
    return SDL_Vertex{{q.x, q.y}, {c.r, c.g, c.b, c.a}, {u, v}};
}

// Every shape starts with this, because flush_mesh leaves the buffers filled. Clearing keeps their
// capacity for the next shape.
void begin_mesh() {
    g_verts.clear();
    g_index.clear();
}

// The returned index is valid until the next begin_mesh.
int add_vertex(Vector2 p, Color c) {
    g_verts.push_back(vertex(p, c));
    return static_cast<int>(g_verts.size()) - 1;
}

// The corners must follow each other around the edge: the two triangles share the diagonal from a
// to c, and a crossed order would fold the quad.
void add_quad(Vector2 a, Vector2 b, Vector2 c, Vector2 d, Color col) {
    int i0 = add_vertex(a, col), i1 = add_vertex(b, col), i2 = add_vertex(c, col), i3 = add_vertex(d, col);
    add_tri(i0, i1, i2);
    add_tri(i0, i2, i3);
}

// Every shape reaches the renderer through here (recorded for the frame, see
// present.cpp), never by calling SDL_RenderGeometry itself.
void flush_mesh(SDL_Texture *tex = nullptr) {
    auto &s = state();
    if (!s.renderer || g_verts.empty()) return;
    detail::record_geometry(tex, g_verts.data(), static_cast<int>(g_verts.size()),
                            g_index.empty() ? nullptr : g_index.data(), static_cast<int>(g_index.size()));
}

// An empty or negative size adds nothing, so callers may pass a side that has shrunk to zero.
void add_rect(float x, float y, float w, float h, Color c) {
    if (w <= 0.0f || h <= 0.0f) return;
    add_quad({x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, c);
}

// Segments for a full circle of radius r so the chord never strays more than
// a quarter pixel from the true edge (zoom included).
int circle_segments(float r) {
    float zoom = state().camera_on ? std::fabs(state().camera.zoom) : 1.0f;
    float rr = r * (zoom > 0.0f ? zoom : 1.0f);
    if (rr <= 1.0f) return 8;
    // A chord spanning the angle step lies at most rr * (1 - cos(step / 2)) inside the circle;
    // setting that to 0.25 and solving gives this. A radius of 25 gives a step of about 0.283
    // radians and so 23 segments; at zoom 4 the same circle gets 45.
    float step = 2.0f * std::acos(std::max(-1.0f, 1.0f - 0.25f / rr));
    int n = static_cast<int>(std::ceil(2.0f * DRAW_PI / step));
    return std::clamp(n, 8, 720);
}

// The requested count can only raise the result. A quarter arc of radius 25 needs 23 * 90 / 360 =
// 5.75, so 6 segments, even if 0 were requested. The minimum of 1 lets callers divide by the
// result.
int arc_segments(float r, float sweep_deg, int requested) {
    int needed = static_cast<int>(std::ceil(circle_segments(r) * std::fabs(sweep_deg) / 360.0f));
    return std::max({requested, needed, 1});
}

// Angles are in degrees from the positive x axis; since y grows downwards, 90 is the bottom and
// increasing angles run clockwise.
Vector2 on_circle(Vector2 c, float r, float deg) {
    float a = deg * DRAW_DEG2RAD;
    return {c.x + std::cos(a) * r, c.y + std::sin(a) * r};
}

// A 1-px wide quad along a->b (no end caps).
void add_segment(Vector2 a, Vector2 b, float thick, Color c) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float len = std::sqrt(dx * dx + dy * dy);
    // A zero length has no direction and would divide by zero below.
    if (len <= 0.0f || thick <= 0.0f) return;
    // The unit normal scaled to half the thickness, so the quad straddles the line. From (0, 0) to
    // (10, 0) with thickness 2 it is (0, 1), and the quad spans y from -1 to 1.
    float nx = -dy / len * thick * 0.5f, ny = dx / len * thick * 0.5f;
    add_quad({a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}, c);
}

// Outline of a rounded rectangle: corner arcs clockwise from the top-left.
void rounded_outline(Rectangle r, float radius, int segs, std::vector<Vector2> &out) {
    out.clear();
    const Vector2 centres[4] = {{r.x + radius, r.y + radius},
                                {r.x + r.width - radius, r.y + radius},
                                {r.x + r.width - radius, r.y + r.height - radius},
                                {r.x + radius, r.y + r.height - radius}};
    const float starts[4] = {180.0f, 270.0f, 0.0f, 90.0f};
    for (int k = 0; k < 4; k++) {
        // Both ends of each arc are included, giving 4 * (segs + 1) points; the straight sides are
        // simply the gaps between one arc's last point and the next one's first. segs must be at
        // least 1, which arc_segments ensures.
        for (int i = 0; i <= segs; i++) {
            out.push_back(on_circle(centres[k], radius, starts[k] + 90.0f * i / segs));
        }
    }
}

// Roundness is a share of half the shorter side: 100 by 40 at 0.5 gives 10, and at 1 gives 20,
// where the short sides become half circles.
float corner_radius(Rectangle rec, float roundness) {
    roundness = std::clamp(roundness, 0.0f, 1.0f);
    return roundness * std::min(rec.width, rec.height) * 0.5f;
}

// A turned rectangle no longer lies along the screen's axes, so the rounded shapes use this to
// choose between the smooth_rounded path and a triangle mesh built in world space.
bool camera_turns() { return state().camera_on && state().camera.rotation != 0.0f; }

} // namespace

// ---- Camera and scissor ----

void begin_mode_2d(Camera2D camera) {
    state().camera = camera;
    state().camera_on = true;
}

void end_mode_2d() { state().camera_on = false; }

void begin_scissor_mode(int x, int y, int width, int height) {
    auto &s = state();
    if (!s.renderer) return;
    SDL_Rect r{x, y, std::max(width, 0), std::max(height, 0)};
    // Negative sizes were raised to 0 above, so they also clip everything away.
    if (r.w == 0 || r.h == 0) {
        // SDL reads an empty rectangle as "no clipping"; clip to a spot off
        // the target instead so nothing is drawn.
        r = SDL_Rect{-10, -10, 1, 1};
    }
    detail::record_clip(&r);
    s.scissor_on = true;
    // Keeps the rectangle really applied, so after an empty request get_scissor reports the
    // off-target one.
    s.scissor[0] = r.x;
    s.scissor[1] = r.y;
    s.scissor[2] = r.w;
    s.scissor[3] = r.h;
}

// Leaves the outputs untouched when no scissor is active, so the caller has to check the result
// first.
bool get_scissor(int *x, int *y, int *width, int *height) {
    const auto &s = state();
    if (!s.scissor_on) return false;
    *x = s.scissor[0];
    *y = s.scissor[1];
    *width = s.scissor[2];
    *height = s.scissor[3];
    return true;
}

void end_scissor_mode() {
    auto &s = state();
    if (s.renderer) detail::record_clip(nullptr);
    s.scissor_on = false;
}

// Undoes camera_apply step by step in reverse: offset, zoom, rotation, target. With the camera
// target (100, 50), rotation 90, zoom 2 and offset (400, 300), the screen point (400, 320) goes
// back to (110, 50).
Vector2 get_screen_to_world_2d(Vector2 position, Camera2D camera) {
    // A zero zoom has no inverse; treat it as 1 rather than dividing by zero.
    float zoom = camera.zoom != 0.0f ? camera.zoom : 1.0f;
    float x = (position.x - camera.offset.x) / zoom;
    float y = (position.y - camera.offset.y) / zoom;
    if (camera.rotation != 0.0f) {
        float a = -camera.rotation * DRAW_DEG2RAD;
        float cs = std::cos(a), sn = std::sin(a);
        // Held in rx because the next line still needs the old x.
        float rx = x * cs - y * sn;
        y = x * sn + y * cs;
        x = rx;
    }
    return {x + camera.target.x, y + camera.target.y};
}

void set_shapes_texture(Texture2D, Rectangle) {}

void clear_background(Color c) {
    auto &s = state();
    if (!s.renderer) return;
    detail::record_clear(c);
}

// ---- Lines ----

void draw_pixel(int x, int y, Color c) { draw_rectangle(x, y, 1, 1, c); }

void draw_line(int x1, int y1, int x2, int y2, Color c) {
    // Pixel centres joined with half-pixel caps: both end pixels are covered
    // and a horizontal or vertical line fills exactly the row or column named.
    Vector2 a{x1 + 0.5f, y1 + 0.5f}, b{x2 + 0.5f, y2 + 0.5f};
    float dx = b.x - a.x, dy = b.y - a.y;
    float len = std::sqrt(dx * dx + dy * dy);
    begin_mesh();
    // Both ends on the same pixel give no direction for the caps, so that one pixel is filled
    // directly.
    if (len <= 0.0f) {
        add_rect(static_cast<float>(x1), static_cast<float>(y1), 1.0f, 1.0f, c);
    } else {
        // From (2, 5) to (6, 5) the centres run from 2.5 to 6.5; the caps stretch that to 2
        // through 7, which fills pixels 2 to 6 of row 5.
        float ux = dx / len * 0.5f, uy = dy / len * 0.5f;
        add_segment({a.x - ux, a.y - uy}, {b.x + ux, b.y + uy}, 1.0f, c);
    }
    flush_mesh();
}

void draw_line_v(Vector2 a, Vector2 b, Color c) { draw_line_ex(a, b, 1.0f, c); }

// The points are taken to screen positions here, so the thickness has to be multiplied by the zoom
// as well. The work is done on a copy, leaving the caller's points unchanged.
void draw_line_strip_smooth(const Vector2 *points, int count, float thick, Color c) {
    if (!points || count <= 0) return;
    std::vector<Vector2> screen(points, points + count);
    float zoom = 1.0f;
    for (Vector2 &p : screen) {
        ScreenCircle sc = screen_circle(p);
        p = Vector2{sc.cx, sc.cy};
        zoom = sc.zoom;
    }
    begin_mesh();
    detail::smooth_polyline(screen.data(), count, thick * zoom, c);
    flush_mesh();
}

// The thickness is in world units: the quad's corners pass through the camera, which scales the
// width along with the length.
void draw_line_ex(Vector2 a, Vector2 b, float thick, Color c) {
    begin_mesh();
    add_segment(a, b, thick, c);
    flush_mesh();
}

// ---- Rectangles ----

void draw_rectangle(int x, int y, int width, int height, Color c) {
    draw_rectangle_rec(
        {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height)}, c);
}

void draw_rectangle_rec(Rectangle rec, Color c) {
    begin_mesh();
    add_rect(rec.x, rec.y, rec.width, rec.height, c);
    flush_mesh();
}

void draw_rectangle_lines(int x, int y, int width, int height, Color c) {
    draw_rectangle_lines_ex(
        {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height)}, 1.0f, c);
}

void draw_rectangle_lines_ex(Rectangle rec, float line_thick, Color c) {
    if (rec.width <= 0.0f || rec.height <= 0.0f || line_thick <= 0.0f) return;
    // The border grows inwards and stops at half the shorter side, where opposite edges meet. For
    // 10 by 4 with thickness 3, t is 2, and the side bars get height 0 and are dropped by
    // add_rect.
    float t = std::min({line_thick, rec.width * 0.5f, rec.height * 0.5f});
    begin_mesh();
    add_rect(rec.x, rec.y, rec.width, t, c);
    add_rect(rec.x, rec.y + rec.height - t, rec.width, t, c);
    // The side bars fit between the top and bottom bars, so a translucent colour is not blended
    // twice in the corners.
    add_rect(rec.x, rec.y + t, t, rec.height - 2.0f * t, c);
    add_rect(rec.x + rec.width - t, rec.y + t, t, rec.height - 2.0f * t, c);
    flush_mesh();
}

void draw_rectangle_rounded(Rectangle rec, float roundness, int segments, Color c) {
    if (rec.width <= 0.0f || rec.height <= 0.0f) return;
    float radius = corner_radius(rec, roundness);
    if (radius < 0.5f) {
        draw_rectangle_rec(rec, c);
        return;
    }
    // Without rotation the rectangle stays upright on screen, so its moved corner and zoomed size
    // describe it fully. The segments argument matters only for the turned case below.
    if (!camera_turns()) {
        ScreenCircle sc = screen_circle({rec.x, rec.y});
        Rectangle s{sc.cx, sc.cy, rec.width * sc.zoom, rec.height * sc.zoom};
        begin_mesh();
        smooth_rounded(s, radius * sc.zoom, 0.0f, c);
        flush_mesh();
        return;
    }
    int segs = arc_segments(radius, 90.0f, segments);
    // Static to reuse its memory between calls; rounded_outline empties it first.
    static std::vector<Vector2> outline;
    rounded_outline(rec, radius, segs, outline);
    // The outline is convex, so a fan from the centre covers it exactly.
    begin_mesh();
    int centre = add_vertex({rec.x + rec.width * 0.5f, rec.y + rec.height * 0.5f}, c);
    int first = static_cast<int>(g_verts.size());
    for (Vector2 p : outline) add_vertex(p, c);
    int n = static_cast<int>(outline.size());
    // The modulo joins the last outline point back to the first and closes the fan.
    for (int i = 0; i < n; i++) add_tri(centre, first + i, first + (i + 1) % n);
    flush_mesh();
}

void draw_rectangle_rounded_lines(Rectangle rec, float roundness, int segments, float thick, Color c) {
    if (rec.width <= 0.0f || rec.height <= 0.0f || thick <= 0.0f) return;
    float radius = corner_radius(rec, roundness);
    // The border lies outside the rectangle, as for the plain rounded fill.
    Rectangle outer{rec.x - thick, rec.y - thick, rec.width + 2.0f * thick, rec.height + 2.0f * thick};
    if (radius < 0.5f) {
        // draw_rectangle_lines_ex draws inwards, so it is given the outer rectangle to put the
        // border around rec.
        draw_rectangle_lines_ex(outer, thick, c);
        return;
    }
    if (!camera_turns()) {
        ScreenCircle sc = screen_circle({rec.x, rec.y});
        Rectangle s{sc.cx, sc.cy, rec.width * sc.zoom, rec.height * sc.zoom};
        begin_mesh();
        // Takes the inner rectangle and the thickness, unlike the plain case above, which passes
        // the outer one.
        smooth_rounded(s, radius * sc.zoom, thick * sc.zoom, c);
        flush_mesh();
        return;
    }
    // Counted for the larger outer arc and used for both outlines, so that point i of one faces
    // point i of the other.
    int segs = arc_segments(radius + thick, 90.0f, segments);
    static std::vector<Vector2> inner_pts, outer_pts;
    rounded_outline(rec, radius, segs, inner_pts);
    // Adding the thickness to the radius keeps both arcs on the same corner centres, so the border
    // is equally wide around the bends.
    rounded_outline(outer, radius + thick, segs, outer_pts);
    begin_mesh();
    int n = static_cast<int>(inner_pts.size());
    for (int i = 0; i < n; i++) {
        int j = (i + 1) % n;
        add_quad(inner_pts[i], outer_pts[i], outer_pts[j], inner_pts[j], c);
    }
    flush_mesh();
}

void draw_triangle(Vector2 v1, Vector2 v2, Vector2 v3, Color c) {
    begin_mesh();
    // The arguments may be evaluated in any order, but each index belongs to its own vertex, so
    // the corners still reach add_tri as v1, v2, v3.
    add_tri(add_vertex(v1, c), add_vertex(v2, c), add_vertex(v3, c));
    flush_mesh();
}

// ---- Circles and rings ----

void draw_circle(int cx, int cy, float radius, Color c) {
    draw_circle_v({static_cast<float>(cx), static_cast<float>(cy)}, radius, c);
}

void draw_circle_v(Vector2 center, float radius, Color c) { draw_circle_sector(center, radius, 0.0f, 360.0f, 0, c); }

void draw_circle_lines(int cx, int cy, float radius, Color c) {
    Vector2 centre{static_cast<float>(cx), static_cast<float>(cy)};
    // A one-unit band centred on the radius: 10 gives a ring from 9.5 to 10.5. At 0.5 or less the
    // inner radius is 0 and draw_ring fills a disc.
    draw_ring(centre, std::max(0.0f, radius - 0.5f), radius + 0.5f, 0.0f, 360.0f, 0, c);
}

void draw_circle_sector(Vector2 center, float radius, float start_angle, float end_angle, int segments, Color c) {
    (void)segments; // edges are cut per pixel, at whatever size
    if (radius <= 0.0f) return;
    // Reversed angles are swapped, not wrapped through 0: from 350 to 10 covers the 340 degrees
    // between 10 and 350, not the 20 across the top of the range.
    if (end_angle < start_angle) std::swap(start_angle, end_angle);
    float sweep = std::min(end_angle - start_angle, 360.0f);
    if (sweep <= 0.0f) return;
    ScreenCircle sc = screen_circle(center);
    begin_mesh();
    // The radius is scaled and the angle turned here because smooth_ring is given screen measures.
    // A sweep of 360 is marked as a full circle, so its start angle forms no edge.
    smooth_ring(sc, 0.0f, radius * sc.zoom, ArcRange{sweep >= 360.0f, start_angle + sc.turn, sweep}, c);
    flush_mesh();
}

void draw_ring(Vector2 center, float inner_radius, float outer_radius, float start_angle, float end_angle, int segments,
               Color c) {
    // Swapped before the tests below, so that they see the smaller radius as the inner one.
    if (inner_radius > outer_radius) std::swap(inner_radius, outer_radius);
    if (outer_radius <= 0.0f) return;
    // With no hole left, the ring is a plain sector.
    if (inner_radius <= 0.0f) {
        draw_circle_sector(center, outer_radius, start_angle, end_angle, segments, c);
        return;
    }
    if (end_angle < start_angle) std::swap(start_angle, end_angle);
    float sweep = std::min(end_angle - start_angle, 360.0f);
    if (sweep <= 0.0f) return;
    ScreenCircle sc = screen_circle(center);
    begin_mesh();
    smooth_ring(sc, inner_radius * sc.zoom, outer_radius * sc.zoom,
                ArcRange{sweep >= 360.0f, start_angle + sc.turn, sweep}, c);
    flush_mesh();
}

void draw_ring_lines(Vector2 center, float inner_radius, float outer_radius, float start_angle, float end_angle,
                     int segments, Color c) {
    if (inner_radius > outer_radius) std::swap(inner_radius, outer_radius);
    if (outer_radius <= 0.0f) return;
    if (end_angle < start_angle) std::swap(start_angle, end_angle);
    float sweep = std::min(end_angle - start_angle, 360.0f);
    if (sweep <= 0.0f) return;
    // Counted for the outer radius, so the inner arc, drawn with the same steps, is at least as
    // fine.
    int segs = arc_segments(outer_radius, sweep, segments);
    begin_mesh();
    for (int i = 0; i < segs; i++) {
        float a0 = start_angle + sweep * i / segs, a1 = start_angle + sweep * (i + 1) / segs;
        add_segment(on_circle(center, outer_radius, a0), on_circle(center, outer_radius, a1), 1.0f, c);
        if (inner_radius > 0.0f)
            add_segment(on_circle(center, inner_radius, a0), on_circle(center, inner_radius, a1), 1.0f, c);
    }
    // An open arc is closed by a straight edge at each end; with an inner radius of 0 these run
    // from the centre. A full ring has no ends to close.
    if (sweep < 360.0f) {
        add_segment(on_circle(center, inner_radius, start_angle), on_circle(center, outer_radius, start_angle), 1.0f,
                    c);
        add_segment(on_circle(center, inner_radius, end_angle), on_circle(center, outer_radius, end_angle), 1.0f, c);
    }
    flush_mesh();
}

// ---- Textures ----

namespace detail {

// src is in texture pixels and becomes a fraction of the texture: x 16 and width 32 on a 64-pixel
// texture run from 0.25 to 0.75.
void push_quad_textured(SDL_Texture *tex, int tex_w, int tex_h, Rectangle src, Rectangle dst, Color tint) {
    if (!tex || tex_w <= 0 || tex_h <= 0) return;
    float u0 = src.x / tex_w, v0 = src.y / tex_h;
    float u1 = (src.x + src.width) / tex_w, v1 = (src.y + src.height) / tex_h;
    begin_mesh();
    g_verts.push_back(vertex({dst.x, dst.y}, tint, u0, v0));
    g_verts.push_back(vertex({dst.x + dst.width, dst.y}, tint, u1, v0));
    g_verts.push_back(vertex({dst.x + dst.width, dst.y + dst.height}, tint, u1, v1));
    g_verts.push_back(vertex({dst.x, dst.y + dst.height}, tint, u0, v1));
    // Fixed indices work because begin_mesh emptied the buffers, so the four corners are 0 to 3.
    add_tri(0, 1, 2);
    add_tri(0, 2, 3);
    flush_mesh(tex);
}

} // namespace detail

void draw_texture(Texture2D texture, int x, int y, Color tint) {
    draw_texture_pro(texture, {0.0f, 0.0f, static_cast<float>(texture.width), static_cast<float>(texture.height)},
                     {static_cast<float>(x), static_cast<float>(y), static_cast<float>(texture.width),
                      static_cast<float>(texture.height)},
                     {0.0f, 0.0f}, 0.0f, tint);
}

// dest.x and dest.y place the origin point, which is also the pivot of the rotation. A 20 by 10
// dest at (100, 100) with origin (10, 5) covers x 90 to 110 and y 95 to 105, and turns about its
// middle.
void draw_texture_pro(Texture2D texture, Rectangle source, Rectangle dest, Vector2 origin, float rotation, Color tint) {
    SDL_Texture *tex = detail::texture_handle(texture.id);
    if (!tex || texture.width <= 0 || texture.height <= 0) return;
    // A negative source size mirrors the picture along that axis.
    float u0 = source.x / texture.width, v0 = source.y / texture.height;
    // The absolute size picks the same pixels either way, and the swap below does the mirroring:
    // source x 0 and width -32 on a 32-pixel texture gives u from 1 to 0.
    float u1 = (source.x + std::fabs(source.width)) / texture.width;
    float v1 = (source.y + std::fabs(source.height)) / texture.height;
    if (source.width < 0.0f) std::swap(u0, u1);
    if (source.height < 0.0f) std::swap(v0, v1);

    // Corners relative to the pivot, clockwise from the top left, in the same order as us and vs
    // below.
    Vector2 corners[4] = {{-origin.x, -origin.y},
                          {dest.width - origin.x, -origin.y},
                          {dest.width - origin.x, dest.height - origin.y},
                          {-origin.x, dest.height - origin.y}};
    float cs = 1.0f, sn = 0.0f;
    if (rotation != 0.0f) {
        cs = std::cos(rotation * DRAW_DEG2RAD);
        sn = std::sin(rotation * DRAW_DEG2RAD);
    }
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    begin_mesh();
    for (int i = 0; i < 4; i++) {
        // Turned about the pivot first and then moved to dest; the camera follows in vertex().
        Vector2 p{dest.x + corners[i].x * cs - corners[i].y * sn, dest.y + corners[i].x * sn + corners[i].y * cs};
        g_verts.push_back(vertex(p, tint, us[i], vs[i]));
    }
    add_tri(0, 1, 2);
    add_tri(0, 2, 3);
    flush_mesh(tex);
}

// The left and top edges count as inside, the right and bottom ones do not, so a point on the
// border between two adjoining rectangles hits just one. An empty rectangle contains no point.
bool check_collision_point_rec(Vector2 point, Rectangle rec) {
    return point.x >= rec.x && point.x < rec.x + rec.width && point.y >= rec.y && point.y < rec.y + rec.height;
}

} // namespace plat
