// What the shapes (draw.cpp) and the anti-aliased curves (smooth.cpp) share:
// the mesh of the shape being built, the camera's mapping, and the curves.
#pragma once

#include <cmath>
#include <vector>

#include "plat_internal.h"

namespace plat::detail {

constexpr float DRAW_PI = 3.14159265358979f;
constexpr float DRAW_DEG2RAD = DRAW_PI / 180.0f;

// The shape being built: vertices and triangle indices, sent by draw.cpp.
extern std::vector<SDL_Vertex> g_verts;
extern std::vector<int> g_index;
void add_tri(int a, int b, int c);
// A point as the 2D camera shows it.
Vector2 camera_apply(Vector2 p);

// The camera's view of a point and a length (offset and zoom; a rotation turns
// the angles, which the callers add).
struct ScreenCircle {
    float cx, cy, zoom, turn;
};
ScreenCircle screen_circle(Vector2 centre);

// Angles in degrees, 0 along +x, clockwise on screen.
struct ArcRange {
    bool full;
    float start, sweep;
    bool contains(float dx, float dy) const {
        if (full) return true;
        float a = std::atan2(dy, dx) / DRAW_DEG2RAD - start;
        a = std::fmod(a, 360.0f);
        if (a < 0.0f) a += 360.0f;
        return a <= sweep;
    }
};

// The ring between radii ri and ro (ri may be 0: a disc), in window pixels.
void smooth_ring(ScreenCircle sc, float ri, float ro, ArcRange arc, Color c);
// A rounded rectangle's fill (thick 0) or its border of `thick` outside it,
// in window pixels.
void smooth_rounded(Rectangle r, float radius, float thick, Color c);
// A joined line through count points, thick wide, in window pixels.
void smooth_polyline(const Vector2 *pts, int count, float thick, Color c);

} // namespace plat::detail
