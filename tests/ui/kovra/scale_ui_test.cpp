// The program's frames feeding the toolkit: a resized window changes the scale
// and the sizes the controls use, and start-up installs the default theme.
#include <gtest/gtest.h>

#include "kovra.h"
#include "ui/fixture/fixture.h"

using KovraScaleUi = AppTest;

TEST_F(KovraScaleUi, ResizedWindowScalesTheInterface) {
    ui::run_frames(2);
    EXPECT_FLOAT_EQ(kovra_get_scale(), 1.0f);
    EXPECT_EQ(kovra_text_size(), 16);

    ui::resize(640, 1120);
    ui::run_frames(2);
    EXPECT_FLOAT_EQ(kovra_get_scale(), 2.0f);
    EXPECT_EQ(kovra_text_size(), 32);
    EXPECT_EQ(kovra_header_height(), 120);
    EXPECT_EQ(kovra_screen_width(), 640);
    EXPECT_EQ(kovra_screen_height(), 1120);
    EXPECT_EQ(kovra_layout_width(), 640);
    EXPECT_EQ(kovra_side_margin(), 12);

    // A low window keeps the design at its natural size.
    ui::resize(1000, 300);
    ui::run_frames(2);
    EXPECT_FLOAT_EQ(kovra_get_scale(), 1.0f);
    EXPECT_EQ(kovra_side_margin(), 20);

    ui::resize(320, 560);
    ui::run_frames(2);
    EXPECT_FLOAT_EQ(kovra_get_scale(), 1.0f);
}

TEST_F(KovraScaleUi, StartInstallsTheDefaultTheme) {
    ui::run_frames(2);
    // A fresh start has no settings file: Sky light, in the toolkit and the program alike.
    KovraColors k = kovra_colors();
    const Color sky_bg{0xE2, 0xEE, 0xFC, 255}, sky_text{0x24, 0x48, 0x7C, 255};
    EXPECT_TRUE(ui::same_color(k.background, sky_bg, 0));
    // Sky's text is deepened, keeping its blue, as far as its hover face needs.
    EXPECT_LT(k.text.b, sky_text.b);
    EXPECT_GT(k.text.b, k.text.g);
    EXPECT_GT(k.text.g, k.text.r);
    EXPECT_GE(kovra_contrast(k.text, k.button_hover), KOVRA_TEXT_CONTRAST);
    EXPECT_TRUE(ui::same_color(app_colors.background, sky_bg, 0));
    EXPECT_TRUE(ui::same_color(app_colors.button, k.button, 0));
    EXPECT_EQ(kovra_theme_scope_count(), 12);
}
