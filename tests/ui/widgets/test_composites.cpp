// Whole-region widgets on real frames: the dialogs' box, buttons and message
// spacing, the header's close button and shrinking title, the tab bar's
// layout and clicks, the theme picker's grid and switch, the picture panel.
#include <utility>

#include "harness.h"

namespace {

class Composites : public WidgetTest {};

// Rows [y0, y1) of the given rectangle that hold a pixel of colour c.
std::vector<int> ink_rows(const wt::Pixels &p, int x0, int y0, int x1, int y1, Color c) {
    std::vector<int> rows;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (wt::same(p.at(x, y), c, 40)) {
                rows.push_back(y);
                break;
            }
    return rows;
}

int ink_right(const wt::Pixels &p, int x0, int y0, int x1, int y1, Color c) {
    int right = -1;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (wt::same(p.at(x, y), c, 40) && x > right) right = x;
    return right;
}

} // namespace

// ---- dialogs ----

TEST_F(Composites, TwoButtonDialogGeometry) {
    KovraColors k = colors();
    wt::move(5, 5);
    wt::Pixels p = wt::frame([] { kovra_dialog("Delete?", "Really?", "Cancel", "Delete"); }, true);
    // Box (20, 200, 280, 160), raised.
    EXPECT_COLOR(p.at(20, 200), kovra_lighten(k.button, 40));
    EXPECT_COLOR(p.at(299, 359), kovra_darken(k.button, 40));
    EXPECT_COLOR(p.at(25, 300), k.button);
    // The overlay darkens the rest of the screen.
    Color bg = k.background;
    Color dim{(unsigned char)(bg.r * 75 / 255), (unsigned char)(bg.g * 75 / 255), (unsigned char)(bg.b * 75 / 255),
              255};
    EXPECT_COLOR(p.at(10, 100), dim);
    // Buttons at (54, 308) and (166, 308), 100 by 36, outlined: left on the
    // button face, right on the circle's fill.
    for (auto [x, y] : {std::pair{54, 308}, {153, 343}, {166, 308}, {265, 343}})
        EXPECT_COLOR(p.at(x, y), k.edge) << x << "," << y;
    EXPECT_COLOR(p.at(55, 309), kovra_lighten(k.button, 40));
    EXPECT_COLOR(p.at(152, 342), kovra_darken(k.button, 40));
    EXPECT_COLOR(p.at(167, 309), kovra_lighten(k.disc, 40));
    EXPECT_COLOR(p.at(264, 342), kovra_darken(k.disc, 40));
    EXPECT_COLOR(p.at(169, 311), k.disc);
    EXPECT_COLOR(p.at(160, 320), k.button); // the gap between them

    // Hover is edge-inclusive on the left and top, and shows a sunken face.
    wt::move(54, 308);
    wt::Pixels h = wt::frame([] { kovra_dialog("Delete?", "Really?", "Cancel", "Delete"); }, true);
    EXPECT_COLOR(h.at(55, 309), kovra_darken(k.button_hover, 40));
    EXPECT_COLOR(h.at(60, 312), k.button_hover);
    EXPECT_EQ(wt::screen().hand, 1);
}

// A confirmation that deletes shows its choice as destructive: the right
// button red with a white label, the left one as in any dialog.
TEST_F(Composites, DestructiveDialogPaintsItsRightButtonRed) {
    KovraColors k = colors();
    wt::move(5, 5);
    wt::Pixels p = wt::frame([] { kovra_dialog_destructive("Delete?", "Really?", "Cancel", "Delete"); }, true);
    EXPECT_COLOR(p.at(60, 312), k.button);
    EXPECT_COLOR(p.at(169, 311), KOVRA_DANGER_FACE);
    EXPECT_COLOR(p.at(166, 308), k.edge);
    bool white = false;
    for (int y = 312; y < 340; y++)
        for (int x = 170; x < 262; x++) white |= p.at(x, y).r == 255 && p.at(x, y).g == 255 && p.at(x, y).b == 255;
    EXPECT_TRUE(white) << "the label in white";
    int result = 0;
    wt::click(200, 325, [&] { result += kovra_dialog_destructive("T", "M", "Cancel", "Delete"); });
    EXPECT_EQ(result, 2);
}

TEST_F(Composites, DialogButtonsAnswerOnRelease) {
    struct Case {
        int x, y;
        int expected;
    };
    const Case two[] = {{100, 330, 1}, {200, 320, 2}, {154, 320, 0}, {100, 344, 0}};
    for (const Case &c : two) {
        int result = 0;
        wt::click(c.x, c.y, [&] { result += kovra_dialog("T", "M", "Cancel", "Delete"); });
        EXPECT_EQ(result, c.expected) << c.x << "," << c.y;
    }
    // Three buttons 8 apart in a box 300 wide at x 10, which keeps 8 on each
    // side: 89 wide each, at 18, 115, 212.
    const Case three[] = {{20, 320, 1}, {150, 320, 2}, {300, 320, 3}, {110, 320, 0}, {302, 320, 0}};
    for (const Case &c : three) {
        int result = 0;
        wt::click(c.x, c.y, [&] { result += kovra_dialog3("T", "M", "Cancel", "Save", "Discard"); });
        EXPECT_EQ(result, c.expected) << c.x << "," << c.y;
    }
}

TEST_F(Composites, DialogMessageLinesAreAboutATextSizeAndAThirdApart) {
    KovraColors k = colors();
    wt::move(5, 5);
    wt::Pixels p = wt::frame([] { kovra_dialog("", "HHHH\nHHHH", "A", "B"); }, true);
    std::vector<int> rows = ink_rows(p, 36, 226, 284, 300, k.text);
    ASSERT_FALSE(rows.empty());
    // First line at 232, second at 232 + 16 + 5 = 253: one paragraph, not two.
    EXPECT_GE(rows.front(), 232);
    EXPECT_LT(rows.front(), 248);
    bool second = false;
    for (int r : rows) {
        EXPECT_TRUE((r >= 232 && r < 248) || (r >= 253 && r < 269)) << r;
        second |= r >= 253;
    }
    EXPECT_TRUE(second);

    // "%i" shows the gear, its glyph while no texture is set: a disc on the line's top.
    wt::Pixels g = wt::frame([] { kovra_dialog("", "%i", "A", "B"); }, true);
    EXPECT_COLOR(g.at(44, 236), k.text); // between two spokes
}

// ---- header ----

TEST_F(Composites, HeaderCloseButtonAndBar) {
    KovraColors k = colors();
    int closed = 0;
    wt::click(289, 25, [&] { closed += kovra_header("Settings", 1); });
    EXPECT_EQ(closed, 1);
    closed = 0;
    wt::click(289, 25, [&] { closed += kovra_header("Settings", 0); });
    EXPECT_EQ(closed, 0);

    wt::move(5, 300);
    wt::Pixels p = wt::frame([] { kovra_header("Settings", 1); }, true);
    EXPECT_COLOR(p.at(150, 5), kovra_darken(k.background, 14));
    EXPECT_COLOR(p.at(150, 59), kovra_darken(k.background, 42));
    EXPECT_COLOR(p.at(150, 60), k.background);
    EXPECT_COLOR(p.at(272, 8), k.edge); // close button, class 0, outlined
    EXPECT_COLOR(p.at(273, 9), kovra_lighten(k.button, 40));
    EXPECT_COLOR(p.at(304, 40), kovra_darken(k.button, 40));
}

TEST_F(Composites, HeaderTitleShrinksToItsRoom) {
    KovraColors k = colors();
    const char *title = "ABCDEFGHIJKLMNOPQRSTUVWXYZAB"; // 251 wide at 16; room is 244
    ASSERT_GT(kovra_measure_text(title, 16), 244);
    wt::move(5, 300);
    wt::Pixels p = wt::frame([&] { kovra_header(title, 1); }, true);
    int right = ink_right(p, 0, 0, 270, 59, k.text);
    EXPECT_GT(right, 200);
    EXPECT_LT(right, 16 + 244);
}

// ---- tab bar ----

namespace {
int g_clicked = -1;
void on_tab(void *data) { g_clicked = (int)(intptr_t)data; }
} // namespace

TEST_F(Composites, TabBarLaysOutClicksAndDropsLabelsThatDoNotFit) {
    KovraColors k = colors();
    Texture2D none{};
    // Glyph 0 is a disc, which makes the icon's place easy to find.
    TabItem shortl[3] = {
        {"A", none, 99, on_tab, (void *)0}, {"B", none, 99, on_tab, (void *)1}, {"C", none, 99, on_tab, (void *)2}};
    TabItem longl[3] = {{"History", none, 99, on_tab, (void *)0},
                        {"Manual", none, 99, on_tab, (void *)1},
                        {"Settings", none, 99, on_tab, (void *)2}};
    // Both lay out as three tabs 89 wide at 16, 115 and 214, from y 510, 42 high.
    for (TabItem *items : {shortl, longl}) {
        const int centres[3] = {60, 159, 258};
        for (int i = 0; i < 3; i++) {
            g_clicked = -1;
            wt::click(centres[i], 530, [&] { kovra_tab_bar(items, 3); });
            EXPECT_EQ(g_clicked, i);
        }
        g_clicked = -1;
        wt::click(110, 530, [&] { kovra_tab_bar(items, 3); }); // in a gap
        EXPECT_EQ(g_clicked, -1);
    }

    wt::move(5, 5);
    wt::Pixels labelled = wt::frame([&] { kovra_tab_bar(shortl, 3); }, true);
    wt::Pixels icons = wt::frame([&] { kovra_tab_bar(longl, 3); }, true);
    // Without labels the icon is centred in the 89-wide tab (centre 60). With
    // them icon and label (42 + 10 + 8 = 60 wide) are centred as a group: the
    // icon's centre at 16 + 14 + 6 + 15 = 51, the label from 82.
    EXPECT_COLOR(icons.at(60, 531), k.icon);
    EXPECT_COLOR(icons.at(37, 531), k.button);
    EXPECT_COLOR(labelled.at(51, 531), k.icon);
    EXPECT_COLOR(labelled.at(37, 531), k.button);
    auto text_in = [&](const wt::Pixels &p, int x0, int x1) {
        for (int y = 515; y < 545; y++)
            for (int x = x0; x < x1; x++)
                if (wt::same(p.at(x, y), k.text, 40)) return true;
        return false;
    };
    EXPECT_TRUE(text_in(labelled, 82, 90));
    EXPECT_FALSE(text_in(labelled, 72, 81));
    // Beside the icon (which may itself be drawn in the text colour) and inside the outline.
    EXPECT_FALSE(text_in(icons, 18, 44));
    EXPECT_FALSE(text_in(icons, 76, 103));
    // The bar: its top line and fill.
    EXPECT_COLOR(icons.at(5, 502), kovra_darken(k.background, 42));
    EXPECT_COLOR(icons.at(5, 540), kovra_darken(k.background, 10));
}

// ---- theme picker ----

TEST_F(Composites, ThemePickerTwoColumnGridAndSwitch) {
    int theme = 0, dark = 0, changes = 0;
    // Width 200 holds two columns of 83 (Lavender + 12) but not three.
    auto draw = [&] { changes += kovra_theme_picker(10, 100, 200, "Theme", "Light", "Dark", &theme, &dark); };
    struct Case {
        int x, y, theme;
    };
    // Columns centred at 58 and 161; rows at 164, 246, 328.
    const Case cases[] = {{58, 164, 0}, {161, 164, 1}, {58, 246, 2}, {161, 246, 3}, {58, 328, 4}, {161, 328, 5}};
    for (const Case &c : cases) {
        theme = -1;
        wt::click(c.x, c.y, draw);
        EXPECT_EQ(theme, c.theme) << c.x << "," << c.y;
    }
    EXPECT_EQ(changes, 6);
    EXPECT_EQ(dark, 0);
    // The switch at the title's right flips the variant.
    wt::click(180, 115, draw);
    EXPECT_EQ(dark, 1);
    EXPECT_EQ(changes, 7);

    // Absent pointers are allowed and change nothing outside.
    wt::click(58, 164, [] { kovra_theme_picker(10, 100, 200, nullptr, nullptr, nullptr, nullptr, nullptr); });

    // The swatch shows the theme's circle colour for the variant shown.
    Color sky_dark{};
    ASSERT_TRUE(kovra_builtin_color(0, 1, "circle", &sky_dark));
    wt::move(300, 500);
    wt::Pixels p = wt::frame(draw, true);
    EXPECT_COLOR(p.at(58, 164), sky_dark);
}

// ---- picture panel ----

TEST_F(Composites, PicturePanelFitsThePictureOrShowsThePlaceholder) {
    KovraColors k = colors();
    Image img = plat::gen_image_color(100, 50, Color{200, 30, 30, 255});
    Texture2D tex = plat::load_texture_from_image(img);
    plat::unload_image(img);
    ASSERT_NE(tex.id, 0u);
    wt::Pixels p = wt::frame([&] { kovra_image_panel(tex, "x.jpg", 20, 100, 200, 200); }, true);
    // Scaled by 2 to 200 x 100, centred: y 150..249.
    EXPECT_COLOR(p.at(120, 200), (Color{200, 30, 30, 255}));
    EXPECT_COLOR(p.at(120, 150), (Color{200, 30, 30, 255}));
    EXPECT_COLOR(p.at(120, 140), kovra_darken(k.background, 12));
    EXPECT_COLOR(p.at(20, 100), kovra_darken(k.background, 45));
    EXPECT_COLOR(p.at(219, 299), kovra_lighten(k.background, 35));
    plat::unload_texture(tex);

    wt::Pixels q = wt::frame([&] { kovra_image_panel(Texture2D{}, "angel.jpg", 20, 100, 200, 200); }, true);
    std::vector<int> rows = ink_rows(q, 21, 101, 219, 299, k.text);
    ASSERT_FALSE(rows.empty());
    EXPECT_GT(rows.front(), 185);
    EXPECT_LT(rows.back(), 215);
    int right = ink_right(q, 21, 101, 219, 299, k.text);
    int w = kovra_measure_text("angel.jpg", 16);
    EXPECT_NEAR(right, 120 + w / 2, 2);
}
