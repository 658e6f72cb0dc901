// The button family on real frames: which hover rule each button uses, clicks
// on release (wherever the press began), blocking by an open dropdown list,
// the pressed and hovered bevels, and the glyph drawn for a missing icon.
#include <functional>
#include <utility>

#include "harness.h"

namespace {

using ButtonCall = std::function<int(int *hovered)>;

struct FamilyCase {
    const char *name;
    ButtonCall call;
    int x, y, w, h; // the drawn box
    bool strict;    // strict hover (edges excluded) or edge-inclusive
};

// Every button of the family at a known place (scale 1).
std::vector<FamilyCase> family() {
    Texture2D none{};
    return {
        {"icon_button", [=](int *h) { return kovra_icon_button(100, 100, 1, none, 1, h); }, 100, 100, 42, 42, true},
        {"icon_button_sized", [=](int *h) { return kovra_icon_button_sized(100, 100, 24, 10, none, 4, h); }, 100, 100,
         44, 44, true},
        {"pill_button", [](int *h) { return kovra_pill_button(160, 100, "PLAY", h); },
         160 - (kovra_measure_text("PLAY", 20) + 20) / 2, 100, kovra_measure_text("PLAY", 20) + 20, 30, true},
        {"button", [](int *h) { return kovra_button(100, 100, 80, 36, "OK", 0, h); }, 100, 100, 80, 36, false},
        {"button style 4", [](int *h) { return kovra_button(100, 100, 80, 36, "OK", 4, h); }, 100, 100, 80, 36, false},
        {"tab", [=](int *h) { return kovra_tab(100, 100, 30, 90, none, 9, "Stats", 1, h); }, 100, 100, 90, 42, true},
    };
}

class Buttons : public WidgetTest {};

} // namespace

TEST_F(Buttons, HoverRuleOnEachEdge) {
    for (const FamilyCase &c : family()) {
        SCOPED_TRACE(c.name);
        struct Probe {
            int x, y;
            bool inside_strict, inside_edge;
        };
        int cy = c.y + c.h / 2, cx = c.x + c.w / 2;
        const Probe probes[] = {
            {c.x, cy, false, true}, // left edge
            {c.x + 1, cy, true, true},       {c.x + c.w - 1, cy, true, true},
            {c.x + c.w, cy, false, false},                                  // right edge
            {cx, c.y, false, true},                                         // top edge
            {cx, c.y + c.h - 1, true, true}, {cx, c.y + c.h, false, false}, // bottom edge
            {c.x - 1, cy, false, false},
        };
        for (const Probe &p : probes) {
            wt::move(p.x, p.y);
            int hovered = -1;
            wt::frame([&] { c.call(&hovered); });
            bool expected = c.strict ? p.inside_strict : p.inside_edge;
            EXPECT_EQ(hovered, expected ? 1 : 0) << "mouse at " << p.x << "," << p.y;
            EXPECT_EQ(wt::screen().hand, expected ? 1 : 0) << "hand cursor at " << p.x << "," << p.y;
        }
    }
}

TEST_F(Buttons, ClickOnReleaseEvenWhenThePressBeganElsewhere) {
    for (const FamilyCase &c : family()) {
        SCOPED_TRACE(c.name);
        int cx = c.x + c.w / 2, cy = c.y + c.h / 2;
        // Press away from the button: nothing.
        wt::move(10, 400);
        wt::down();
        int clicks = 0;
        wt::frame([&] { clicks += c.call(nullptr); });
        EXPECT_EQ(clicks, 0);
        // Carry the held button over it: still nothing until the release.
        wt::move(cx, cy);
        wt::frame([&] { clicks += c.call(nullptr); });
        EXPECT_EQ(clicks, 0);
        wt::up();
        int released = 0;
        wt::frame([&] { released = c.call(nullptr); });
        EXPECT_EQ(released, 1);
        // A press over the button is not a click; its release is, exactly once.
        wt::down();
        wt::frame([&] { clicks += c.call(nullptr); });
        EXPECT_EQ(clicks, 0);
        wt::up();
        wt::frame([&] { clicks += c.call(nullptr); });
        wt::frame([&] { clicks += c.call(nullptr); });
        EXPECT_EQ(clicks, 1);
        wt::settle();
    }
}

TEST_F(Buttons, AnOpenDropdownListBlocksWhatLiesUnderIt) {
    static const char *items[] = {"one", "two", "three", "four", "five"};
    int selected = 0;
    int button_clicks = 0, outside_clicks = 0, list_result = 0, checked = 0;
    // A screen: a dropdown field, a button and a check box under where its list
    // opens, a button beside it, and the list drawn last.
    auto screen = [&] {
        kovra_dropdown(7, 20, 60, 200, 30, items, 5, &selected);
        button_clicks += kovra_button(20, 120, 200, 36, "Under", 0);
        kovra_checkbox(20, 170, "Under too", &checked);
        outside_clicks += kovra_button(240, 120, 70, 36, "Beside", 0);
        list_result += kovra_dropdown_list(7);
    };
    wt::click(100, 75, screen); // opens the list
    ASSERT_TRUE(kovra_dropdown_state(7)->open);

    // Row 1 of the list covers the button: the release picks the row, not the button.
    wt::click(100, 138, screen);
    EXPECT_EQ(button_clicks, 0);
    EXPECT_EQ(list_result, 1);
    EXPECT_EQ(selected, 1);
    EXPECT_FALSE(kovra_dropdown_state(7)->open);

    // With the list closed the same button clicks.
    wt::click(100, 138, screen);
    EXPECT_EQ(button_clicks, 1);

    // Open again: the check box under the list does not flip on a press.
    wt::click(100, 75, screen);
    wt::click(30, 180, screen);
    EXPECT_EQ(checked, 0);
    // A control beside the list still works while it is open... but its press
    // lies outside field and panel, so it also closes the list.
    wt::click(100, 75, screen);
    ASSERT_TRUE(kovra_dropdown_state(7)->open);
    wt::click(270, 138, screen);
    EXPECT_EQ(outside_clicks, 1);
    EXPECT_FALSE(kovra_dropdown_state(7)->open);
}

TEST_F(Buttons, BevelsShowIdleHoveredAndPressed) {
    KovraColors k = colors();
    Texture2D none{};
    auto icon = [&] { kovra_icon_button(100, 100, 1, none, 1); };
    auto sized = [&] { kovra_icon_button_sized(200, 100, 24, 10, none, 4); };
    auto text = [&] { kovra_button(100, 200, 80, 36, "OK", 0); };

    wt::move(5, 500);
    wt::Pixels idle = wt::frame(
        [&] {
            icon();
            sized();
            text();
        },
        true);
    // Every button is framed by the outline; the bevel lies just inside it.
    for (auto [x, y] : {std::pair{100, 100}, {141, 141}, {200, 100}, {243, 143}, {100, 200}, {179, 235}})
        EXPECT_COLOR(idle.at(x, y), k.edge) << x << "," << y;
    EXPECT_COLOR(idle.at(101, 101), kovra_lighten(k.button, 40));
    EXPECT_COLOR(idle.at(140, 140), kovra_darken(k.button, 40));
    EXPECT_COLOR(idle.at(120, 103), k.button);
    EXPECT_COLOR(idle.at(242, 142), kovra_darken(k.button, 20)); // sized: softer bottom edge
    EXPECT_COLOR(idle.at(178, 234), kovra_darken(k.button, 40));

    wt::move(120, 120);
    wt::Pixels hover = wt::frame([&] { icon(); }, true);
    EXPECT_COLOR(hover.at(101, 101), kovra_darken(k.button_hover, 40)); // sunken
    EXPECT_COLOR(hover.at(140, 140), kovra_lighten(k.button_hover, 40));
    EXPECT_COLOR(hover.at(120, 103), k.button_hover);
    EXPECT_COLOR(hover.at(100, 100), k.edge);

    wt::down();
    wt::Pixels pressed = wt::frame([&] { icon(); }, true);
    EXPECT_COLOR(pressed.at(101, 101), kovra_lighten(k.button_hover, 40)); // raised
    EXPECT_COLOR(pressed.at(140, 140), kovra_darken(k.button_hover, 40));
    wt::up();
    wt::move(5, 500);
    wt::frame([] {});

    // The text button stays raised when hovered, in the hover fill.
    wt::move(140, 210);
    wt::Pixels th = wt::frame([&] { text(); }, true);
    EXPECT_COLOR(th.at(101, 201), kovra_lighten(k.button_hover, 40));
    EXPECT_COLOR(th.at(178, 234), kovra_darken(k.button_hover, 40));
}

TEST_F(Buttons, StylesPaintTheirFaces) {
    KovraColors k = colors();
    struct StyleCase {
        int style;
        Color idle, hover;
    };
    const StyleCase cases[] = {
        {0, k.button, k.button_hover},
        {1, kovra_darken(k.background, 14), k.button},
        {2, KOVRA_DANGER_FACE, KOVRA_DANGER_HOVER},
        {3, kovra_darken(k.background, 10), k.button},
        {4, k.button, k.button},
        {9, k.button, k.button_hover},
    };
    for (const StyleCase &c : cases) {
        SCOPED_TRACE(c.style);
        wt::move(5, 500);
        wt::Pixels idle = wt::frame([&] { kovra_button(100, 100, 80, 36, "", c.style); }, true);
        EXPECT_COLOR(idle.at(105, 105), c.idle);
        wt::move(140, 118);
        wt::Pixels hover = wt::frame([&] { kovra_button(100, 100, 80, 36, "", c.style); }, true);
        EXPECT_COLOR(hover.at(105, 105), c.hover);
    }
}

TEST_F(Buttons, MissingIconTexturesDrawGlyphs) {
    KovraColors k = colors();
    Texture2D none{};
    wt::move(5, 500);
    // Normal class: icon 22 at inset 10. Number 99 has no glyph: a disc of radius 22/3.
    wt::Pixels p = wt::frame([&] { kovra_icon_button(100, 100, 1, none, 99); }, true);
    EXPECT_COLOR(p.at(121, 121), k.icon);
    EXPECT_COLOR(p.at(121, 121 - 6), k.icon);
    EXPECT_COLOR(p.at(121, 121 - 9), k.button);
    EXPECT_COLOR(p.at(111, 111), k.button);

    // Number 7 (play) is a triangle pointing right: ink on the left, none at the top right.
    wt::Pixels play = wt::frame([&] { kovra_icon_button(100, 100, 1, none, 7); }, true);
    EXPECT_COLOR(play.at(114, 121), k.icon);
    EXPECT_COLOR(play.at(129, 113), k.button);
}

TEST_F(Buttons, GlyphTableMapsIconNumbers) {
    const int expected[21] = {0, 10, 65, 21, 34, 1, 9, 29, 27, 46, 50, 12, 47, 2, 24, 14, 58, 28, 38, 39, 45};
    for (int n = 0; n <= 20; n++) EXPECT_EQ(kovra_glyph_for_icon(n), expected[n]) << n;
    EXPECT_EQ(kovra_glyph_for_icon(21), 0);
    EXPECT_EQ(kovra_glyph_for_icon(-1), 0);
}
