// Icons are drawn from the picture the build made for the very edge they are
// drawn at, at every scale a window can have: the drawn pixels equal that
// picture pixel for pixel (no stretched 16-pixel picture with uneven strokes),
// and an edge outside the built range takes the nearest picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "assets.h"
#include "kovra_widgets_internal.h"
#include "ui/fixture/fixture.h"

namespace {

const char *const kIcons[] = {"gear",  "x",      "manual", "return", "backward", "forward", "play",
                              "pause", "stat",   "trash",  "pencil", "save",     "discord", "telegram",
                              "btc",   "monero", "globe",  "sound0", "sound1",   "sound2",  "sound3"};

std::string read_disk(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The picture the build wrote for this icon and edge.
Image build_output(const std::string &name, int edge) {
    std::string bytes = read_disk(std::string(VELUMO_GEN_DIR) + "/icons/" + name + "@" + std::to_string(edge) + ".png");
    if (bytes.empty()) return Image{};
    return plat::load_image_from_memory(".png", (const unsigned char *)bytes.data(), (int)bytes.size());
}

class IconSizes : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ui::open_window(); }
    void TearDown() override { kovra_set_scale(1.0f); }
};

TEST_F(IconSizes, EveryIconAtEveryScaleMatchesItsBuildOutput) {
    // Window heights from the design size up to 1600 pixels; at each, the
    // edges the interface asks for: the four icon-button classes, the tab
    // icon and text-sized inline icons.
    std::set<int> edges;
    for (int height : {560, 640, 700, 840, 1000, 1120, 1200, 1440, 1600}) {
        kovra_set_scale(height / 560.0f);
        for (int cls = 0; cls <= 3; cls++) edges.insert(kovra_icon_size(cls));
        edges.insert(kovra_scale_clamped(30, 28, 44));
        edges.insert(kovra_text_size());
    }
    kovra_set_scale(1.0f);
    ASSERT_GE(edges.size(), 10u);

    const Color background{0, 0, 0, 255};
    for (const char *name : kIcons) {
        Texture2D base = kovra_load_icon(name);
        ASSERT_NE(base.id, 0u) << name;
        for (int edge : edges) {
            Image expected = build_output(name, edge);
            ASSERT_NE(expected.data, nullptr) << name << " at " << edge << ": no build output";
            ASSERT_EQ(expected.width, edge);
            plat::begin_drawing();
            plat::clear_background(background);
            kovra_draw_icon(base, 0, 3, 5, edge, WHITE);
            plat::end_drawing();
            ui::Pixels px = ui::read_rect(3, 5, edge, edge);
            // White over black at the picture's opacity: each channel is the alpha.
            const unsigned char *e = (const unsigned char *)expected.data;
            int wrong = 0;
            for (int y = 0; y < edge; y++) {
                for (int x = 0; x < edge; x++) {
                    int a = e[(size_t(y) * edge + x) * 4 + 3];
                    Color got = px.at(x, y);
                    if (std::abs(got.r - a) > 2 || std::abs(got.g - a) > 2 || std::abs(got.b - a) > 2) wrong++;
                }
            }
            EXPECT_EQ(wrong, 0) << name << " at " << edge << " px";
            plat::unload_image(expected);
        }
        plat::unload_texture(base);
    }
}

TEST_F(IconSizes, EdgesOutsideTheBuiltRangeTakeTheNearestPicture) {
    struct Case {
        int asked, picked;
    } cases[] = {{1, 12}, {12, 12}, {40, 40}, {96, 96}, {97, 96}, {300, 96}};
    for (const Case &c : cases) {
        const IconPicture *p = kovra_icon_picture("gear", c.asked);
        ASSERT_NE(p, nullptr) << c.asked;
        EXPECT_EQ(p->edge, c.picked) << c.asked;
    }
    EXPECT_EQ(kovra_icon_picture("nothing", 16), nullptr);
    EXPECT_EQ(kovra_icon_picture(nullptr, 16), nullptr);
    ASSERT_NE(kovra_icon_picture("velumo", 64), nullptr) << "the window's application icon";

    // A texture that is no icon's is drawn as it is; an icon at its own size
    // is its own texture.
    Texture2D gear = kovra_load_icon("gear");
    ASSERT_NE(gear.id, 0u);
    EXPECT_EQ(kovra_icon_for_edge(gear, 16).id, gear.id);
    Texture2D big = kovra_icon_for_edge(gear, 120);
    EXPECT_EQ(big.width, 96) << "nearest picture, scaled when drawn";
    Texture2D again = kovra_icon_for_edge(gear, 120);
    EXPECT_EQ(again.id, big.id) << "decoded once";
    // A picture made after the icon was let go may take over its id.
    plat::unload_texture(gear);
    Image plain = plat::gen_image_color(20, 20, WHITE);
    Texture2D other = plat::load_texture_from_image(plain);
    plat::unload_image(plain);
    EXPECT_EQ(kovra_icon_for_edge(other, 30).id, other.id);
    plat::unload_texture(other);
}

} // namespace
