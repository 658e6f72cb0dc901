// Controls that act on press and edit a caller's value: check box, switch,
// horizontal and vertical sliders, and the scroll bar, on real frames with the
// mouse injected.
#include "harness.h"

namespace {
class Inputs : public WidgetTest {};
} // namespace

// ---- check box and switch ----

TEST_F(Inputs, CheckBoxFlipsOnPressOnlyAndItsLabelIsNotClickable) {
    int value = 0, changes = 0;
    auto draw = [&] { changes += kovra_checkbox(50, 100, "Full screen", &value); };
    wt::move(60, 110);
    wt::frame(draw);
    wt::down();
    wt::frame(draw);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(changes, 1);
    wt::frame(draw); // held
    wt::up();
    wt::frame(draw); // released
    EXPECT_EQ(value, 1);
    EXPECT_EQ(changes, 1);

    wt::click(110, 110, draw); // on the label
    EXPECT_EQ(value, 1);
    wt::click(50, 100, draw); // the box's top-left corner counts
    EXPECT_EQ(value, 0);
    EXPECT_EQ(changes, 2);
}

TEST_F(Inputs, CheckBoxDrawsItsMarkOnlyWhenSet) {
    KovraColors k = colors();
    int off = 0, on = 1;
    wt::Pixels p = wt::frame(
        [&] {
            kovra_checkbox(50, 100, nullptr, &off);
            kovra_checkbox(150, 100, nullptr, &on);
        },
        true);
    auto mark_pixels = [&](int x0) {
        int n = 0;
        for (int y = 101; y < 121; y++)
            for (int x = x0 + 1; x < x0 + 21; x++) n += wt::same(p.at(x, y), k.text) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(mark_pixels(50), 0);
    EXPECT_GT(mark_pixels(150), 20);
    EXPECT_COLOR(p.at(50, 100), k.edge);
    EXPECT_COLOR(p.at(71, 121), k.edge);
    EXPECT_COLOR(p.at(51, 101), kovra_darken(k.background, 30));
    EXPECT_COLOR(p.at(70, 120), kovra_lighten(k.background, 20));
}

TEST_F(Inputs, SwitchGrowsToItsLabelsAndFlipsInItsTouchTarget) {
    KovraColors k = colors();
    int value = 0, changes = 0;
    const char *left = "Disabled", *right = "Enabled";
    int label_w = kovra_measure_text(left, 16);
    int W = 6 + 2 * (label_w + 16); // wider than the 56 asked for
    auto draw = [&] { changes += kovra_toggle(40, 100, 56, 30, &value, left, right); };
    wt::move(5, 500);
    wt::Pixels p = wt::frame(draw, true);
    Color frame_fill = kovra_darken(k.background, 8);
    EXPECT_COLOR(p.at(40 + W - 2, 101), frame_fill);
    EXPECT_COLOR(p.at(40 + W - 1, 101), k.edge); // the outline closes it
    EXPECT_FALSE(wt::same(p.at(40 + W, 101), k.edge));
    EXPECT_COLOR(p.at(41, 132), frame_fill);
    EXPECT_COLOR(p.at(41, 133), k.edge); // height raised to 34

    // The knob sits under the label of the current value.
    int knob_w = (W - 6) / 2;
    EXPECT_COLOR(p.at(40 + 3 + 4, 117), k.button);
    EXPECT_COLOR(p.at(40 + W - knob_w / 2, 104), kovra_darken(k.background, 20));

    // The switch is 34 high; its touch target is 36, one pixel more above.
    wt::click(60, 99, draw);
    EXPECT_EQ(value, 1);
    wt::click(60, 98, draw);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(changes, 1);
    wt::Pixels after = wt::frame(draw, true);
    EXPECT_COLOR(after.at(40 + W - 8, 117), k.button);
}

// ---- sliders ----

TEST_F(Inputs, SliderStoresTheValueUnderTheMouse) {
    struct Case {
        int mouse_x;
        int expected;
    };
    // min 1, max 12 over x 20..220: far left, far right (and beyond), 40 %.
    const Case cases[] = {{20, 1}, {0, 1}, {220, 12}, {310, 12}, {100, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mouse_x);
        int value = 6;
        int changed = 0;
        auto draw = [&] { changed += kovra_slider(1, 20, 100, 200, "Speed", 1, 12, &value, nullptr); };
        wt::move(c.mouse_x <= 20 || c.mouse_x >= 220 ? 120 : c.mouse_x, 132);
        wt::frame(draw);
        wt::down();
        wt::frame(draw);
        // Dragging goes on outside the slider until the release.
        wt::move(c.mouse_x, 300);
        wt::frame(draw);
        wt::up();
        wt::frame(draw);
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(changed > 0, c.expected != 6);
        EXPECT_EQ(kovra_active_slider(), 0);
        wt::settle();
    }
}

TEST_F(Inputs, SliderTouchTargetReachesBeyondTheThumb) {
    // Thumb top 121, 22 high; the target is 36 high: 114..149.
    int value = 0;
    auto draw = [&] { kovra_slider(3, 20, 100, 200, nullptr, 0, 30, &value, "s"); };
    wt::click(219, 113, draw);
    EXPECT_EQ(value, 0);
    wt::click(219, 114, draw);
    EXPECT_EQ(value, 30);
    wt::click(20, 149, draw);
    EXPECT_EQ(value, 0);
}

TEST_F(Inputs, TwoSlidersNeverMoveTogether) {
    int a = 5, b = 5;
    auto draw = [&] {
        kovra_slider(2, 20, 100, 200, "A", 0, 10, &a, nullptr);
        kovra_slider(3, 20, 200, 200, "B", 0, 10, &b, nullptr);
    };
    wt::move(120, 132);
    wt::frame(draw);
    wt::down();
    wt::frame(draw);
    EXPECT_EQ(kovra_active_slider(), 2);
    // Drag from A across B's touch target: only A follows.
    wt::move(200, 232);
    wt::frame(draw);
    wt::move(40, 232);
    wt::frame(draw);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 5);
    wt::up();
    wt::frame(draw);
    EXPECT_EQ(kovra_active_slider(), 0);
    // B moves after its own press, and A stays.
    wt::click(200, 232, draw);
    EXPECT_EQ(b, 9);
    EXPECT_EQ(a, 1);
}

TEST_F(Inputs, SliderWithAnEmptyRangeStaysAtItsOnlyValue) {
    // The start-speed editor's range is 1..speed, which is 1..1 at speed 1.
    int value = 1;
    auto draw = [&] { kovra_slider(12, 20, 100, 200, "Start", 1, 1, &value, nullptr); };
    wt::click(200, 132, draw);
    EXPECT_EQ(value, 1);
    wt::click(20, 132, draw);
    EXPECT_EQ(value, 1);
}

TEST_F(Inputs, SliderDrawsItsValueWithSuffixAndThumbAtTheValue) {
    KovraColors k = colors();
    int value = 15;
    wt::move(5, 500);
    wt::Pixels p = wt::frame([&] { kovra_slider(4, 20, 100, 200, nullptr, 0, 30, &value, "s"); }, true);
    // Thumb: left = 20 + 100 - 6 = 114, 12 wide, top 121, 22 high, raised.
    EXPECT_COLOR(p.at(114, 121), k.edge);
    EXPECT_COLOR(p.at(125, 142), k.edge);
    EXPECT_COLOR(p.at(115, 122), kovra_lighten(k.button, 40));
    EXPECT_COLOR(p.at(124, 141), kovra_darken(k.button, 40));
    EXPECT_COLOR(p.at(120, 124), k.button);
    // Track outside the thumb.
    EXPECT_COLOR(p.at(60, 132), kovra_darken(k.background, 28));
    // "15s" ends at x + w: some ink left of 220, none right of it on the text row.
    bool ink_left = false, ink_right = false;
    for (int y = 100; y < 118; y++) {
        for (int x = 190; x < 220; x++) ink_left |= wt::same(p.at(x, y), k.text, 40);
        for (int x = 220; x < 240; x++) ink_right |= wt::same(p.at(x, y), k.text, 40);
    }
    EXPECT_TRUE(ink_left);
    EXPECT_FALSE(ink_right);
}

TEST_F(Inputs, VerticalSliderRunsFromMaxAtTheTopToMinAtTheBottom) {
    KovraColors k = colors();
    int value = 50;
    int changes = 0;
    // Track 8 wide centred on 100 (96..103), y 100..280; the target is 36 wide.
    auto draw = [&] { changes += kovra_vslider(500, 100, 100, 180, 0, 100, &value); };
    wt::click(84, 100, draw); // left part of the touch target, at the top
    EXPECT_EQ(value, 100);
    wt::click(115, 279, draw); // the last row: 1 - 179/180 of the range
    EXPECT_EQ(value, 1);
    wt::click(100, 145, draw); // a quarter down
    EXPECT_EQ(value, 75);
    wt::click(81, 190, draw); // outside the target
    EXPECT_EQ(value, 75);
    EXPECT_EQ(changes, 3);

    wt::move(5, 500);
    wt::Pixels p = wt::frame(draw, true);
    // Level = 280 - 135 = 145: filled below it, empty above it.
    EXPECT_COLOR(p.at(99, 200), k.button_hover);
    EXPECT_COLOR(p.at(99, 120), kovra_darken(k.background, 28));
    // Thumb 20 x 12 just above the level: top 145 - 13 = 132.
    EXPECT_COLOR(p.at(90, 132), k.edge);
    EXPECT_COLOR(p.at(91, 133), kovra_lighten(k.button, 40));
    EXPECT_COLOR(p.at(100, 138), k.button);
}

// ---- scroll bar ----

TEST_F(Inputs, ScrollBarThumbSizeAndPlace) {
    KovraColors k = colors();
    int scroll = 400;
    wt::move(5, 500);
    wt::Pixels p = wt::frame([&] { EXPECT_EQ(kovra_scrollbar(300, 100, 200, 1000, &scroll, 800), 1); }, true);
    // Thumb: 40 long at y + 80 = 180, x 302..305.
    Color fill = kovra_lighten(k.button, 20);
    Color track = kovra_darken(k.background, 20);
    EXPECT_COLOR(p.at(303, 179), track);
    EXPECT_COLOR(p.at(303, 180), kovra_darken(fill, 40));
    EXPECT_COLOR(p.at(303, 200), fill);
    EXPECT_COLOR(p.at(305, 219), kovra_lighten(fill, 40));
    EXPECT_COLOR(p.at(303, 220), track);
    EXPECT_COLOR(p.at(300, 150), track);
    EXPECT_COLOR(p.at(307, 150), track);

    // Nothing to scroll: nothing drawn, 0 returned.
    int none = 0;
    wt::Pixels q = wt::frame([&] { EXPECT_EQ(kovra_scrollbar(300, 100, 200, 150, &none, 0), 0); }, true);
    EXPECT_COLOR(q.at(303, 150), k.background);
}

TEST_F(Inputs, ScrollBarDragFollowsTheMouseWithinLimits) {
    int scroll = 400;
    auto draw = [&] { kovra_scrollbar(300, 100, 200, 1000, &scroll, 800); };
    wt::move(303, 200);
    wt::frame(draw);
    wt::down();
    wt::frame(draw);
    // 40 pixels down over a travel of 160 is a quarter of 800.
    wt::move(303, 240);
    wt::frame(draw);
    EXPECT_EQ(scroll, 600);
    // The drag keeps going off the bar, and stops at the ends.
    wt::move(10, 500);
    wt::frame(draw);
    EXPECT_EQ(scroll, 800);
    wt::move(10, 0);
    wt::frame(draw);
    EXPECT_EQ(scroll, 0);
    wt::up();
    wt::frame(draw);
    // Released: moving no longer scrolls, and a held button off the thumb starts no drag.
    wt::move(303, 250);
    wt::down();
    wt::frame(draw);
    wt::move(303, 290);
    wt::frame(draw);
    EXPECT_EQ(scroll, 0);
}
