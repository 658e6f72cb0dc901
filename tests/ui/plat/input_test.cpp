// The per-frame input snapshot: edges of presses and releases within one frame
// and across frames, key repeat, typed characters, the ordered events of a
// frame, the wheel, the back key, mouse positions in drawable pixels; and the
// window following a resize.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/metrics.h"
#include "ui/fixture/fixture.h"

namespace {

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ui::open_window();
        ASSERT_TRUE(plat::is_window_ready());
        empty_frame();
    }
    // A bare frame: takes the snapshot, draws nothing.
    static void empty_frame() {
        plat::begin_drawing();
        plat::end_drawing();
    }
    // Takes the next snapshot and leaves the frame open for queries.
    static void begin() { plat::begin_drawing(); }
    static void end() { plat::end_drawing(); }
};

struct Edge {
    bool pressed, down, released;
};

Edge mouse_edge() {
    return {plat::is_mouse_button_pressed(plat::MOUSE_BUTTON_LEFT), plat::is_mouse_button_down(plat::MOUSE_BUTTON_LEFT),
            plat::is_mouse_button_released(plat::MOUSE_BUTTON_LEFT)};
}

void expect_edge(Edge e, bool pressed, bool down, bool released, const char *when) {
    EXPECT_EQ(e.pressed, pressed) << when;
    EXPECT_EQ(e.down, down) << when;
    EXPECT_EQ(e.released, released) << when;
}

TEST_F(InputTest, PressAndReleaseWithinOneFrameGiveBothEdges) {
    ui::mouse_move(40, 50);
    ui::mouse_down();
    ui::mouse_up();
    begin();
    expect_edge(mouse_edge(), true, false, true, "the frame of the quick click");
    Vector2 m = plat::get_mouse_position();
    EXPECT_FLOAT_EQ(m.x, 40.0f);
    EXPECT_FLOAT_EQ(m.y, 50.0f);
    end();
    begin();
    expect_edge(mouse_edge(), false, false, false, "the frame after");
    end();
}

TEST_F(InputTest, PressAndReleaseAcrossFrames) {
    ui::mouse_move(10, 10);
    ui::mouse_down();
    begin();
    expect_edge(mouse_edge(), true, true, false, "press frame");
    end();
    begin();
    expect_edge(mouse_edge(), false, true, false, "held frame");
    end();
    ui::mouse_up();
    begin();
    expect_edge(mouse_edge(), false, false, true, "release frame");
    end();
    begin();
    expect_edge(mouse_edge(), false, false, false, "idle frame");
    end();
}

TEST_F(InputTest, KeysGiveEdgesAQueueAndRepeats) {
    ui::key_down(plat::KEY_A);
    ui::key_down(plat::KEY_ENTER);
    begin();
    EXPECT_TRUE(plat::is_key_pressed(plat::KEY_A));
    EXPECT_TRUE(plat::is_key_down(plat::KEY_ENTER));
    EXPECT_EQ(plat::get_key_pressed(), plat::KEY_A);
    EXPECT_EQ(plat::get_key_pressed(), plat::KEY_ENTER);
    EXPECT_EQ(plat::get_key_pressed(), 0);
    end();
    // Held: down but not pressed again, until the system repeats it.
    begin();
    EXPECT_FALSE(plat::is_key_pressed(plat::KEY_A));
    EXPECT_TRUE(plat::is_key_down(plat::KEY_A));
    end();
    ui::key_up(plat::KEY_A);
    ui::key_up(plat::KEY_ENTER);
    begin();
    EXPECT_FALSE(plat::is_key_down(plat::KEY_A));
    EXPECT_FALSE(plat::is_key_pressed(plat::KEY_A));
    end();
}

// A key held for 40 frames while the system repeats it in every one: one
// press in the first frame, the repeat-aware query in each, and a second
// physical press seen again.
TEST_F(InputTest, HeldKeyIsOnePressWhateverTheRepeats) {
    int pressed = 0, typed = 0, queued = 0;
    ui::key_down(plat::KEY_BACKSPACE);
    for (int frame = 0; frame < 40; frame++) {
        if (frame > 0) plat::inject_key_repeat(plat::KEY_BACKSPACE);
        begin();
        if (plat::is_key_pressed(plat::KEY_BACKSPACE)) pressed++;
        if (plat::is_key_pressed_repeat(plat::KEY_BACKSPACE)) typed++;
        for (int k = plat::get_key_pressed(); k != 0; k = plat::get_key_pressed()) queued++;
        EXPECT_TRUE(plat::is_key_down(plat::KEY_BACKSPACE)) << frame;
        end();
    }
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(queued, 1) << "repeats stay out of the pressed-key queue";
    EXPECT_EQ(typed, 40);
    ui::key_up(plat::KEY_BACKSPACE);
    begin();
    EXPECT_FALSE(plat::is_key_pressed_repeat(plat::KEY_BACKSPACE));
    end();
    ui::key_down(plat::KEY_BACKSPACE);
    begin();
    EXPECT_TRUE(plat::is_key_pressed(plat::KEY_BACKSPACE)) << "the next physical press";
    end();
    ui::key_up(plat::KEY_BACKSPACE);
    empty_frame();
}

TEST_F(InputTest, TypedTextArrivesAsCodepointsInOrder) {
    ui::type_text("a\xC3\xA9\xE2\x82\xAC"); // a, e-acute, euro
    begin();
    EXPECT_EQ(plat::get_char_pressed(), 'a');
    EXPECT_EQ(plat::get_char_pressed(), 0xE9);
    EXPECT_EQ(plat::get_char_pressed(), 0x20AC);
    EXPECT_EQ(plat::get_char_pressed(), 0);
    end();
    begin();
    EXPECT_EQ(plat::get_char_pressed(), 0); // consumed with its frame
    end();
}

// Typing faster than frames: two presses of one key, its auto-repeat and the
// characters between them all arrive in one snapshot, each once, in order;
// the next frame starts empty.
TEST_F(InputTest, KeysAndCharactersOfOneFrameKeepTheirOrder) {
    plat::inject_key(plat::KEY_BACKSPACE, true);
    plat::inject_key(plat::KEY_BACKSPACE, false);
    plat::inject_text("7");
    plat::inject_key(plat::KEY_BACKSPACE, true);
    plat::inject_key_repeat(plat::KEY_BACKSPACE);
    plat::inject_key(plat::KEY_BACKSPACE, false);
    plat::inject_text("7\xC3\xA9");
    plat::inject_key(plat::KEY_ENTER, true);
    plat::inject_key(plat::KEY_ENTER, false);
    begin();
    std::vector<std::pair<int, int>> got;
    for (int i = 0; i < plat::get_input_event_count(); i++) {
        plat::InputEvent e = plat::get_input_event(i);
        got.emplace_back(e.type, e.value);
    }
    const std::vector<std::pair<int, int>> want = {
        {plat::INPUT_KEY_PRESS, plat::KEY_BACKSPACE},
        {plat::INPUT_CHAR, '7'},
        {plat::INPUT_KEY_PRESS, plat::KEY_BACKSPACE},
        {plat::INPUT_KEY_REPEAT, plat::KEY_BACKSPACE},
        {plat::INPUT_CHAR, '7'},
        {plat::INPUT_CHAR, 0xE9},
        {plat::INPUT_KEY_PRESS, plat::KEY_ENTER},
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(plat::get_input_event(-1).type, -1);
    EXPECT_EQ(plat::get_input_event((int)want.size()).type, -1);
    end();
    begin();
    EXPECT_EQ(plat::get_input_event_count(), 0);
    end();
}

TEST_F(InputTest, WheelSumsWithinAFrameAndResets) {
    ui::wheel(1.0f);
    ui::wheel(2.0f);
    begin();
    EXPECT_FLOAT_EQ(plat::get_mouse_wheel_move(), 3.0f);
    end();
    begin();
    EXPECT_FLOAT_EQ(plat::get_mouse_wheel_move(), 0.0f);
    end();
}

namespace freed {
SDL_free_func real_free = nullptr;
std::vector<void *> pointers;
void record(void *p) {
    pointers.push_back(p);
    real_free(p);
}
} // namespace freed

// Whatever is dropped on the window, its payload belongs to the receiver:
// the snapshot frees dropped text (which it does not take) as it frees
// dropped file names.
TEST_F(InputTest, DroppedTextIsFreedByTheSnapshot) {
    SDL_malloc_func m;
    SDL_calloc_func c;
    SDL_realloc_func r;
    SDL_GetMemoryFunctions(&m, &c, &r, &freed::real_free);
    // The same allocator underneath: only frees are watched.
    ASSERT_EQ(SDL_SetMemoryFunctions(m, c, r, freed::record), 0);
    freed::pointers.clear();
    SDL_Event e{};
    e.type = SDL_DROPTEXT;
    e.drop.file = SDL_strdup("some dragged words");
    void *payload = e.drop.file;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    empty_frame();
    SDL_SetMemoryFunctions(m, c, r, freed::real_free);
    EXPECT_NE(std::find(freed::pointers.begin(), freed::pointers.end(), payload), freed::pointers.end());
    begin();
    EXPECT_EQ(plat::get_dropped_file(), nullptr) << "text is no file";
    end();
}

TEST_F(InputTest, MouseBackButtonIsTheBackKey) {
    ui::mouse_down(plat::MOUSE_BUTTON_BACK);
    begin();
    EXPECT_TRUE(plat::is_key_pressed(plat::KEY_BACK));
    EXPECT_TRUE(plat::is_mouse_button_pressed(plat::MOUSE_BUTTON_BACK));
    EXPECT_FALSE(plat::is_mouse_button_pressed(plat::MOUSE_BUTTON_LEFT));
    end();
    ui::mouse_up(plat::MOUSE_BUTTON_BACK);
    empty_frame();
    EXPECT_FALSE(plat::window_should_close());
}

// The whole program at the doubled size: the frame fills the window and the
// interface scale follows the height.
class ResizeTest : public AppTest {};

TEST_F(ResizeTest, DoubleSizeWindowGivesScaleTwoAndIsFilled) {
    ui::run_frames(2);
    EXPECT_FLOAT_EQ(g_layout_metrics.ui_scale, 1.0f);
    ui::resize(640, 1120);
    ui::run_frames(2);
    EXPECT_EQ(plat::get_screen_width(), 640);
    EXPECT_EQ(plat::get_render_height(), 1120);
    EXPECT_EQ(g_layout_metrics.width, 640);
    EXPECT_EQ(g_layout_metrics.height, 1120);
    EXPECT_FLOAT_EQ(g_layout_metrics.ui_scale, 2.0f);
    ui::Pixels p = ui::read_screen();
    ASSERT_EQ(p.w, 640);
    ASSERT_EQ(p.h, 1120);
    ui::save_screenshot("plat_resized_640x1120");
    // The frame clears to black first; the program paints its background over
    // all of it, so no corner is left black.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {639, 0}, {0, 1119}, {639, 1119}, {320, 1000}}) {
        Color c = p.at(x, y);
        EXPECT_GT(c.r + c.g + c.b, 0) << "black at " << x << "," << y;
    }
    ui::resize(320, 560);
    ui::run_frames(1);
    EXPECT_FLOAT_EQ(g_layout_metrics.ui_scale, 1.0f);
}

} // namespace
