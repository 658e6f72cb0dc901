// The dropdown on real frames: the panel's size and room, opening and closing
// presses, choosing a row, drag-to-scroll that selects nothing, the wheel on
// the field and on the panel, and a field with no items.
#include "harness.h"

namespace {

const char *const kTwenty[] = {"r00", "r01", "r02", "r03", "r04", "r05", "r06", "r07", "r08", "r09",
                               "r10", "r11", "r12", "r13", "r14", "r15", "r16", "r17", "r18", "r19"};

class Dropdown : public WidgetTest {
  protected:
    int selected = 0;
    int changes = 0; // wheel changes reported by the field
    int chosen = 0;  // rows chosen in the list
    int id = 40;
    // A screen with one dropdown field at (20, 100, 200, 30) and its list drawn last.
    void draw() {
        changes += kovra_dropdown(id, 20, 100, 200, 30, kTwenty, 20, &selected);
        chosen += kovra_dropdown_list(id);
    }
    void run() {
        wt::frame([this] { draw(); });
    }
    void click(int x, int y) {
        wt::click(x, y, [this] { draw(); });
    }
    DropdownState *state() { return kovra_dropdown_state(id); }
};

} // namespace

TEST_F(Dropdown, TwentyRowsBelowAFieldAtOneHundredShowThirteen) {
    click(100, 115);
    ASSERT_TRUE(state()->open);
    int top = 0, height = 0, content = 0;
    kovra_dropdown_geometry(state(), &top, &height, &content);
    EXPECT_EQ(top, 134);
    EXPECT_EQ(content, 608);
    EXPECT_EQ(height, 398); // (410 - 8) / 30 = 13 rows

    KovraColors k = colors();
    wt::move(300, 20);
    wt::Pixels p = wt::frame([this] { draw(); }, true);
    EXPECT_COLOR(p.at(20, 134), kovra_darken(k.background, 30));
    EXPECT_COLOR(p.at(100, 531), kovra_lighten(k.background, 20)); // the panel's last row
    EXPECT_COLOR(p.at(100, 532), k.background);
    EXPECT_COLOR(p.at(60, 140), k.button);
    // The list scrolls, so a scroll bar runs down its right side.
    EXPECT_COLOR(p.at(213, 300), kovra_darken(k.background, 20));
    EXPECT_COLOR(p.at(215, 300), kovra_lighten(k.button, 20));
}

TEST_F(Dropdown, TheOpeningPressNeitherClosesNorSelects) {
    selected = 3;
    wt::move(100, 115);
    run();
    wt::down();
    run();
    EXPECT_TRUE(state()->open);
    EXPECT_TRUE(state()->just_opened);
    wt::up();
    run();
    run();
    EXPECT_TRUE(state()->open);
    EXPECT_EQ(selected, 3);
    EXPECT_EQ(chosen, 0);
    // A separate click on a row chooses it: row 2 spans 198..227.
    click(100, 200);
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(state()->open);
}

TEST_F(Dropdown, HoldingFromTheFieldOntoARowIsADragNotAChoice) {
    wt::move(100, 115);
    run();
    wt::down();
    run();
    wt::move(100, 200); // 85 pixels lower, onto row 2
    run();
    wt::up();
    run();
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(chosen, 0);
    EXPECT_TRUE(state()->open);
}

TEST_F(Dropdown, DraggingTheListScrollsItAndSelectsNothing) {
    click(100, 115);
    wt::move(100, 400);
    run();
    wt::down();
    run();
    wt::move(100, 395); // within S(8): not yet a drag
    run();
    EXPECT_EQ(state()->scroll, 0);
    wt::move(100, 300);
    run();
    EXPECT_TRUE(state()->dragging);
    EXPECT_EQ(state()->scroll, 100); // measured from where the hold began
    wt::move(100, 0);
    run();
    EXPECT_EQ(state()->scroll, 608 - 398); // limited to the content
    wt::up();
    run();
    EXPECT_EQ(chosen, 0);
    EXPECT_TRUE(state()->open);
    // A later click still chooses, counting the scroll: y 200 is (200 - 138 + 210) / 30 = row 9.
    click(100, 200);
    EXPECT_EQ(selected, 9);
    EXPECT_EQ(chosen, 1);
}

TEST_F(Dropdown, PressesOutsideOrOnTheFieldClose) {
    click(100, 115);
    ASSERT_TRUE(state()->open);
    click(300, 300); // beside the panel
    EXPECT_FALSE(state()->open);
    click(100, 115);
    ASSERT_TRUE(state()->open);
    click(100, 115); // the field again
    EXPECT_FALSE(state()->open);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(selected, 0);
}

TEST_F(Dropdown, WheelOnTheClosedFieldStepsWithWrapAround) {
    struct Case {
        int start;
        float wheel;
        int expected;
    };
    const Case cases[] = {{0, 1.0f, 1}, {19, 1.0f, 0}, {0, -1.0f, 19}, {7, -2.0f, 6}};
    for (const Case &c : cases) {
        selected = c.start;
        changes = 0;
        wt::move(100, 115);
        wt::wheel(c.wheel);
        run();
        EXPECT_EQ(selected, c.expected) << c.start << " " << c.wheel;
        EXPECT_EQ(changes, 1);
    }
    // Off the field the wheel changes nothing.
    changes = 0;
    wt::move(100, 200);
    wt::wheel(1.0f);
    run();
    EXPECT_EQ(changes, 0);
}

TEST_F(Dropdown, WheelOverTheOpenPanelScrollsByRows) {
    click(100, 115);
    int before = selected;
    wt::move(100, 300);
    wt::wheel(-1.0f);
    run();
    EXPECT_EQ(state()->scroll, 30);
    wt::wheel(-2.0f);
    run();
    EXPECT_EQ(state()->scroll, 90);
    wt::wheel(5.0f);
    run();
    EXPECT_EQ(state()->scroll, 0);
    // The wheel over the open field does not step the selection.
    wt::move(100, 115);
    wt::wheel(1.0f);
    run();
    EXPECT_EQ(selected, before);
    EXPECT_EQ(changes, 0);
}

TEST_F(Dropdown, AFieldWithNoItemsIgnoresTheWheelAndDrawsEmpty) {
    KovraColors k = colors();
    int sel = 0, result = -1, list = -1;
    auto draw = [&] {
        result = kovra_dropdown(41, 20, 100, 200, 30, nullptr, 0, &sel);
        list = kovra_dropdown_list(41);
    };
    wt::move(100, 115);
    wt::wheel(1.0f);
    wt::Pixels p = wt::frame(draw, true);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(sel, 0);
    EXPECT_COLOR(p.at(60, 115), kovra_darken(k.background, 8));
    // Pressing it opens nothing that shows or blocks.
    wt::click(100, 115, draw);
    EXPECT_EQ(list, 0);
    EXPECT_FALSE(kovra_over_open_dropdown(Vector2{100, 150}));
}

TEST_F(Dropdown, ShortListsFitWithoutScrolling) {
    static const char *three[] = {"Alpha", "Beta", "Gamma"};
    int sel = 0, picked = 0;
    auto draw = [&] {
        kovra_dropdown(42, 20, 400, 200, 30, three, 3, &sel);
        picked += kovra_dropdown_list(42);
    };
    wt::click(100, 415, draw);
    DropdownState *d = kovra_dropdown_state(42);
    int top, height;
    kovra_dropdown_geometry(d, &top, &height);
    EXPECT_EQ(top, 434);
    EXPECT_EQ(height, 98);
    EXPECT_TRUE(kovra_over_open_dropdown(Vector2{20, 434}));
    EXPECT_FALSE(kovra_over_open_dropdown(Vector2{220, 434}));
    // With no scroll bar the rows take the full width.
    wt::click(215, 500, draw);
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(sel, 2);
}
