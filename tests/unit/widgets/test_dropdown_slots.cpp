// The dropdown's lasting state and panel arithmetic, without a window: the
// eight slots and the ninth id that takes slot 0 over, and the panel's size
// for the room below and above the field at two scales.
#include <gtest/gtest.h>

#include "kovra.h"

namespace {

class DropdownSlots : public ::testing::Test {
  protected:
    void SetUp() override {
        kovra_set_screen(320, 560, 1.0f);
        kovra_widgets_reset();
    }
    void TearDown() override {
        kovra_set_screen(320, 560, 1.0f);
        kovra_widgets_reset();
    }
};

DropdownState field(int y, int h, int count) {
    DropdownState d{};
    d.x = 20;
    d.y = y;
    d.w = 200;
    d.h = h;
    d.count = count;
    return d;
}

} // namespace

TEST_F(DropdownSlots, EachIdKeepsItsSlotUntilANinthTakesSlotZeroOver) {
    DropdownState *first = kovra_dropdown_state(100);
    EXPECT_EQ(first->id, 100);
    EXPECT_EQ(first->open, 0);
    first->open = 1;
    first->scroll = 90;
    for (int id = 101; id < 108; id++) EXPECT_NE(kovra_dropdown_state(id), first);
    EXPECT_EQ(kovra_dropdown_state(100), first);
    EXPECT_EQ(kovra_dropdown_state(105)->id, 105);

    DropdownState *ninth = kovra_dropdown_state(200);
    EXPECT_EQ(ninth, first);
    EXPECT_EQ(ninth->id, 200);
    EXPECT_EQ(ninth->open, 1);
    EXPECT_EQ(ninth->scroll, 90);
    // Id 100 lost its slot: asking again takes slot 0 back, still as it was.
    EXPECT_EQ(kovra_dropdown_state(100), first);
    EXPECT_EQ(first->id, 100);
}

TEST_F(DropdownSlots, ResetForgetsEverySlot) {
    kovra_dropdown_state(1)->open = 1;
    kovra_widgets_reset();
    DropdownState *d = kovra_dropdown_state(1);
    EXPECT_EQ(d->open, 0);
    EXPECT_EQ(kovra_active_slider(), 0);
}

TEST_F(DropdownSlots, PanelGeometry) {
    struct Case {
        float scale;
        int screen_h;
        int y, h, count;
        int top, height, content;
    };
    const Case cases[] = {
        // Room below 410 beats 84 above: 13 rows of 30 plus padding.
        {1.0f, 560, 100, 30, 20, 134, 398, 608},
        // Fits: the whole content.
        {1.0f, 560, 100, 30, 5, 134, 158, 158},
        // Near the bottom the room above counts, yet the panel still opens below.
        {1.0f, 560, 500, 30, 20, 534, 458, 608},
        // Never fewer than one row.
        {1.0f, 60, 20, 30, 5, 54, 38, 158},
        // No items: just the padding.
        {1.0f, 560, 100, 30, 0, 134, 8, 8},
        // At scale 2 the paddings double: room below 1120 - 268 - 32 = 820, 13 rows.
        {2.0f, 1120, 200, 60, 20, 268, 796, 1216},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.scale << " y" << c.y << " n" << c.count);
        kovra_set_screen(320, c.screen_h, c.scale);
        DropdownState d = field(c.y, c.h, c.count);
        int top = -1, height = -1, content = -1;
        kovra_dropdown_geometry(&d, &top, &height, &content);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(content, c.content);
    }
    int top = -1;
    kovra_dropdown_geometry(nullptr, &top, nullptr);
    EXPECT_EQ(top, 0);
}

TEST_F(DropdownSlots, ClosedOrEmptyListsBlockNothing) {
    DropdownState *d = kovra_dropdown_state(3);
    d->x = 20;
    d->y = 100;
    d->w = 200;
    d->h = 30;
    d->count = 3;
    EXPECT_FALSE(kovra_over_open_dropdown(Vector2{50, 150}));
    d->open = 1;
    EXPECT_TRUE(kovra_over_open_dropdown(Vector2{50, 150}));
    EXPECT_FALSE(kovra_over_open_dropdown(Vector2{50, 115})); // the field itself
    EXPECT_FALSE(kovra_over_open_dropdown(Vector2{220, 150}));
    d->count = 0;
    EXPECT_FALSE(kovra_over_open_dropdown(Vector2{50, 150}));
}
