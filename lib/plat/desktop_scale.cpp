// The desktop's scale factor: how much larger than its design size every
// window on this screen is drawn. The window opens at its design size times
// this factor; the layout then follows the window's size as it always does,
// and the text takes whole steps of the bitmap font within it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "plat_internal.h"
#include "x11_resources.h"

namespace plat {

namespace {

// A factor outside this range is a typo, not a screen.
constexpr float kMinScale = 1.0f, kMaxScale = 4.0f;

bool parse_number(const char *text, float *out) {
    if (!text) return false;
    while (*text == ' ' || *text == '\t') text++;
    if (!*text) return false;
    char *end = nullptr;
    const float v = std::strtof(text, &end);
    if (end == text) return false;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') end++;
    if (*end || !std::isfinite(v) || v <= 0.0f) return false;
    *out = v;
    return true;
}

float clamp_scale(float v) { return v < kMinScale ? kMinScale : v > kMaxScale ? kMaxScale : v; }

// The value of "Xft.dpi:" in a resource text, one "name:\tvalue" per line.
bool resource_dpi(const char *resources, float *dpi) {
    if (!resources) return false;
    static const char kName[] = "Xft.dpi:";
    for (const char *line = resources; *line;) {
        const char *end = std::strchr(line, '\n');
        const size_t length = end ? (size_t)(end - line) : std::strlen(line);
        if (length > sizeof kName - 1 && std::strncmp(line, kName, sizeof kName - 1) == 0) {
            char value[32];
            const size_t n = length - (sizeof kName - 1);
            if (n < sizeof value) {
                std::memcpy(value, line + sizeof kName - 1, n);
                value[n] = '\0';
                if (parse_number(value, dpi)) return true;
            }
        }
        if (!end) break;
        line = end + 1;
    }
    return false;
}

} // namespace

DesktopScale desktop_scale_from(const char *gdk_scale, const char *qt_scale_factor, const char *x_resources) {
    float v = 0.0f;
    // The toolkits' own variables are what a user sets to override the
    // desktop for one program; GTK's is whole numbers only.
    if (parse_number(gdk_scale, &v) && v == std::floor(v)) return {clamp_scale(v), DESKTOP_SCALE_GDK};
    if (parse_number(qt_scale_factor, &v)) return {clamp_scale(v), DESKTOP_SCALE_QT};
    if (resource_dpi(x_resources, &v)) return {clamp_scale(v / 96.0f), DESKTOP_SCALE_XFT_DPI};
    return {1.0f, DESKTOP_SCALE_NONE};
}

DesktopScale desktop_scale_x11() {
    const std::string resources = detail::x11_resource_text();
    return desktop_scale_from(std::getenv("GDK_SCALE"), std::getenv("QT_SCALE_FACTOR"), resources.c_str());
}

void scaled_window_size(float scale, int usable_w, int usable_h, int *width, int *height) {
    const int min_w = *width, min_h = *height;
    float w = (float)min_w * scale, h = (float)min_h * scale;
    // Within the screen's work area (less the panels), keeping the shape;
    // never below the design size, which the layout needs.
    if (usable_w > 0 && usable_h > 0) {
        const float fit = std::fmin((float)usable_w / w, (float)usable_h / h);
        if (fit < 1.0f) {
            w *= fit;
            h *= fit;
        }
    }
    *width = std::max(min_w, (int)std::lround(w));
    *height = std::max(min_h, (int)std::lround(h));
}

} // namespace plat
