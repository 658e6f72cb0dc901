// The desktop's scale factor as the window's start size takes it: which of
// the desktop's settings wins, what is taken for nonsense, and how a scaled
// window is kept inside the screen's work area.
#include <gtest/gtest.h>

#include "plat.h"

namespace {

struct ScaleCase {
    const char *gdk, *qt, *resources;
    float factor;
    plat::DesktopScaleSource source;
};

TEST(DesktopScale, TheDesktopsSettingsInOrder) {
    const ScaleCase cases[] = {
        {nullptr, nullptr, nullptr, 1.0f, plat::DESKTOP_SCALE_NONE},
        {nullptr, nullptr, "", 1.0f, plat::DESKTOP_SCALE_NONE},
        // What GNOME and KDE write for 2x, among other resources.
        {nullptr, nullptr, "Xcursor.size:\t48\nXft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2.0f,
         plat::DESKTOP_SCALE_XFT_DPI},
        {nullptr, nullptr, "Xft.dpi:\t96\n", 1.0f, plat::DESKTOP_SCALE_XFT_DPI},
        {nullptr, nullptr, "Xft.dpi: 144", 1.5f, plat::DESKTOP_SCALE_XFT_DPI},
        {nullptr, nullptr, "Xft.dpi:\t120\n", 1.25f, plat::DESKTOP_SCALE_XFT_DPI},
        // A name that only starts alike, and a value that is not a number.
        {nullptr, nullptr, "Xft.dpix:\t192\nXft.dpi:\tlarge\n", 1.0f, plat::DESKTOP_SCALE_NONE},
        // Below 96 dpi the window still needs its design size.
        {nullptr, nullptr, "Xft.dpi:\t72\n", 1.0f, plat::DESKTOP_SCALE_XFT_DPI},
        {nullptr, nullptr, "Xft.dpi:\t9600\n", 4.0f, plat::DESKTOP_SCALE_XFT_DPI},
        // The toolkits' variables override the desktop for one program.
        {"2", nullptr, "Xft.dpi:\t96\n", 2.0f, plat::DESKTOP_SCALE_GDK},
        {"3", "1.5", nullptr, 3.0f, plat::DESKTOP_SCALE_GDK},
        {nullptr, "1.75", "Xft.dpi:\t96\n", 1.75f, plat::DESKTOP_SCALE_QT},
        // GTK takes whole numbers only; garbage and zero fall through.
        {"1.5", nullptr, "Xft.dpi:\t192\n", 2.0f, plat::DESKTOP_SCALE_XFT_DPI},
        {"0", "abc", "Xft.dpi:\t192\n", 2.0f, plat::DESKTOP_SCALE_XFT_DPI},
        {"", " ", nullptr, 1.0f, plat::DESKTOP_SCALE_NONE},
        {"2x", "-2", nullptr, 1.0f, plat::DESKTOP_SCALE_NONE},
        {"nan", "inf", nullptr, 1.0f, plat::DESKTOP_SCALE_NONE},
    };
    for (const ScaleCase &c : cases) {
        const plat::DesktopScale s = plat::desktop_scale_from(c.gdk, c.qt, c.resources);
        SCOPED_TRACE(testing::Message() << "GDK_SCALE=" << (c.gdk ? c.gdk : "(unset)")
                                        << " QT_SCALE_FACTOR=" << (c.qt ? c.qt : "(unset)")
                                        << " resources=" << (c.resources ? c.resources : "(none)"));
        EXPECT_FLOAT_EQ(s.factor, c.factor);
        EXPECT_EQ(s.source, c.source);
    }
}

TEST(DesktopScale, WindowSizeWithinTheWorkArea) {
    struct SizeCase {
        float scale;
        int usable_w, usable_h;
        int w, h;
    } const cases[] = {
        {1.0f, 0, 0, 320, 560},
        {2.0f, 0, 0, 640, 1120},       // work area unknown: the factor alone
        {2.0f, 2560, 1400, 640, 1120}, // fits
        {1.25f, 1920, 1050, 400, 700},
        {1.75f, 1920, 1050, 560, 980},
        // A 2x laptop screen of 1366x768 work area: shrunk, shape kept.
        {2.0f, 1366, 740, 423, 740},
        // Never below the design size, even on a tiny screen.
        {2.0f, 300, 500, 320, 560},
    };
    for (const SizeCase &c : cases) {
        int w = 320, h = 560;
        plat::scaled_window_size(c.scale, c.usable_w, c.usable_h, &w, &h);
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " work area " << c.usable_w << "x" << c.usable_h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

} // namespace
