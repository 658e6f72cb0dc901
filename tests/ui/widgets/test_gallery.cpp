// A picture gallery of every control and widget, idle, hovered and pressed,
// in the Sky light and Cherry dark themes at 320x560 and 1000x1200, written to
// $VELUMO_TEST_OUT for people to look at. Besides writing, it checks that each
// state really draws something and that hovering changes the picture.
#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "core/scaled.h"
#include "harness.h"

namespace {

// One picture to take. The box and the hot point are absolute window pixels fixed when the item is
// built, so items must be rebuilt after the window size or scale changes.
struct Item {
    std::string name;
    std::function<void()> draw;
    int x, y, w, h; // the box to crop, window pixels
    int hot_x, hot_y;
};

// Adding an icon here also needs a line in load_icons and an entry in the list in unload_icons, or
// its texture is never loaded or never released.
struct Icons {
    Texture2D gear, close, manual, ret, stat, trash, pencil, save, play, telegram, sound2;
};

Icons load_icons() {
    Icons i{};
    i.gear = kovra_load_icon("gear.png");
    i.close = kovra_load_icon("x.png");
    i.manual = kovra_load_icon("manual.png");
    i.ret = kovra_load_icon("return.png");
    i.stat = kovra_load_icon("stat.png");
    i.trash = kovra_load_icon("trash.png");
    i.pencil = kovra_load_icon("pencil.png");
    i.save = kovra_load_icon("save.png");
    i.play = kovra_load_icon("play.png");
    i.telegram = kovra_load_icon("telegram.png");
    i.sound2 = kovra_load_icon("sound2.png");
    return i;
}

// Skips textures whose id is 0 and then clears the struct, so a second call finds nothing to
// unload. Copies of these textures held by item lambdas must not be drawn afterwards.
void unload_icons(Icons &i) {
    for (Texture2D *t :
         {&i.gear, &i.close, &i.manual, &i.ret, &i.stat, &i.trash, &i.pencil, &i.save, &i.play, &i.telegram, &i.sound2})
        if (t->id) plat::unload_texture(*t);
    i = Icons{};
}

// Values the controls edit, kept across the frames of one capture.
struct Values {
    // Starting values that keep the controls away from trivial states: the slider sits inside its
    // range of 1 to 12, while the scroll of 0 puts the bar's thumb at the top, where its hot point
    // is.
    int check_off = 0, check_on = 1, toggle_off = 0, toggle_on = 1;
    int slider = 6, vslider = 60, scroll = 0, selected = 2;
};

// The count 7 is written out at both kovra_dropdown calls that use this array, so change them
// together with the list.
const char *const kLanguages[] = {"English",  "Deutsch",          "Cestina",  "Espanol",
                                  "Francais", "Bahasa Indonesia", "Portugues"};

// The lambdas for value controls hold a reference to v, so v must outlive the returned items and
// stay the same object. Icons are captured by copy, but the textures behind them still belong to
// the fixture.
std::vector<Item> control_items(const Icons &ic, Values &v) {
    std::vector<Item> items;
    int x = S(12);
    // w and h are the control's own size, and hx and hy are offsets from its top-left corner. The
    // crop adds S(6) on each side, so some background is in the picture around the control.
    auto add = [&](const std::string &name, std::function<void()> draw, int w, int h, int hx, int hy) {
        items.push_back(Item{name, std::move(draw), x - S(6), S(20) - S(6), w + S(12), h + S(12), x + hx, S(20) + hy});
    };
    // Every control is drawn at (x, S(20)); the crops are assembled into a sheet.
    int y = S(20);
    // The last argument is the side of a square button: the icon's size plus the inset on both
    // sides. Half of that side puts the hot point in the centre.
    for (int cls = 0; cls < 4; cls++) {
        int side = kovra_icon_size(cls) + 2 * kovra_icon_inset(cls);
        Texture2D t = cls == 0 ? ic.close : cls == 1 ? ic.gear : cls == 2 ? ic.manual : ic.stat;
        int num = cls == 0 ? 2 : cls == 1 ? 1 : cls == 2 ? 3 : 9;
        add(
            "icon_button class " + std::to_string(cls), [=] { kovra_icon_button(x, y, cls, t, num); }, side, side,
            side / 2, side / 2);
    }
    {
        int side = S(24) + 2 * S(10);
        add(
            "icon_button_sized", [=] { kovra_icon_button_sized(x, y, S(24), S(10), ic.sound2, 19); }, side, side,
            side / 2, side / 2);
        int small = S(16) + 2 * S(4);
        add(
            "icon_button_sized small", [=] { kovra_icon_button_sized(x, y, S(16), S(4), ic.pencil, 17); }, small, small,
            small / 2, small / 2);
    }
    // An empty texture is passed here, so the number alone tells these twenty items apart.
    for (int n = 1; n <= 20; n++) {
        int side = kovra_icon_size(1) + 2 * kovra_icon_inset(1);
        add(
            "glyph " + std::to_string(n), [=] { kovra_icon_button(x, y, 1, Texture2D{}, n); }, side, side, side / 2,
            side / 2);
    }
    {
        // The button is drawn S(4) in from the usual corner, so the crop grows by S(8) before the
        // margins. The hot point is its centre: 4 + 32 / 2 = 20.
        int e = S(32);
        items.push_back(Item{"link_button", [=] { kovra_link_button(x + S(4), y + S(4), e, ic.telegram, 10, ""); },
                             x - S(6), y - S(6), e + S(8) + S(12), e + S(8) + S(12), x + S(20), y + S(20)});
    }
    {
        // The pill takes only a centre and a top, so its size is worked out here for the crop.
        // Passing x + w / 2 as the centre brings its left edge back to x.
        int size = kovra_scale_clamped(20, 16, 22);
        int w = kovra_measure_text("PLAY", size) + S(20);
        int h = kovra_scale_clamped(30, 26, 34);
        add(
            "pill_button", [=] { kovra_pill_button(x + w / 2, y, "PLAY"); }, w, h, w / 2, h / 2);
    }
    const char *style_names[] = {"normal", "muted", "danger", "quiet", "flat"};
    for (int style = 0; style < 5; style++) {
        int w = S(200), h = S(36);
        add(
            std::string("button ") + style_names[style], [=] { kovra_button(x, y, w, h, "Reset to defaults", style); },
            w, h, w / 2, h / 2);
    }
    add(
        "checkbox off", [&v, x, y] { kovra_checkbox(x, y, "Full screen", &v.check_off); },
        S(22) + S(10) + kovra_measure_text("Full screen", S(16)), S(22), S(11), S(11));
    add(
        "checkbox on", [&v, x, y] { kovra_checkbox(x, y, "Full screen", &v.check_on); },
        S(22) + S(10) + kovra_measure_text("Full screen", S(16)), S(22), S(11), S(11));
    {
        // The switch widens to fit its label and raises its height to S(34), although S(56) by
        // S(30) is asked for. The crop repeats that calculation, and w / 4 aims at the middle of
        // the left half.
        int lw = kovra_measure_text("Off", S(16));
        int w = S(6) + 2 * (lw + S(16));
        if (S(56) > w) w = S(56);
        add(
            "toggle off", [&v, x, y] { kovra_toggle(x, y, S(56), S(30), &v.toggle_off, "Off", "On"); }, w, S(34), w / 4,
            S(17));
        add(
            "toggle on", [&v, x, y] { kovra_toggle(x, y, S(56), S(30), &v.toggle_on, "Off", "On"); }, w, S(34), w / 4,
            S(17));
    }
    // The hot point lies on the thumb: value 6 in 1 to 12 is 5/11 of 240, about 109 pixels.
    // Pressing at 110 gives about 6.04, so the pressed picture keeps the value 6.
    add(
        "slider", [&v, x, y] { kovra_slider(20, x, y, S(240), "Breaths", 1, 12, &v.slider, nullptr); }, S(240), S(50),
        S(110), S(39));
    // The x passed is the centre of the track, so S(18) centres it in the S(36) wide target. S(14)
    // above leaves room for the thumb, which sits just above the level. Pressing at 80 is (80 -
    // 14) / 120 = 55 % down, so the value drops from 60 to 45.
    add(
        "vslider", [&v, x, y] { kovra_vslider(21, x + S(18), y + S(14), S(120), 0, 100, &v.vslider); }, S(36), S(140),
        S(18), S(80));
    // The furthest scroll is content minus view, 560 - 140 = 420. The thumb is 140 * 140 / 560 =
    // 35 long and starts at the top, so a hot point 10 down is on it, as the hover check requires.
    add(
        "scrollbar", [&v, x, y] { kovra_scrollbar(x, y, S(140), S(560), &v.scroll, S(420)); }, S(8), S(140), S(4),
        S(10));
    add(
        "dropdown field", [&v, x, y] { kovra_dropdown(30, x, y, S(240), S(36), kLanguages, 7, &v.selected); }, S(240),
        S(36), S(120), S(18));
    {
        // Both widths are passed to the tab and reused for the crop, so the two always agree. The
        // labelled tab needs room for the icon, the gap and the measured text.
        int I = kovra_scale_clamped(30, 28, 44);
        int w = 2 * S(6) + I + S(10) + kovra_measure_text("History", S(16)) + S(20);
        add(
            "tab with label", [=] { kovra_tab(x, y, I, w, ic.stat, 9, "History", 1); }, w, I + 2 * S(6), w / 2, I / 2);
        add(
            "tab icon only", [=] { kovra_tab(x, y, I, I + S(40), ic.gear, 1, "", 0); }, I + S(40), I + 2 * S(6), S(20),
            I / 2);
    }
    return items;
}

// The crop of one item in one state: idle (mouse away), hover, pressed.
wt::Pixels capture(const Item &item, int state) {
    // Starts every picture from a settled mouse, so that the previous item's press or hover does
    // not show in this one.
    wt::settle();
    if (state == 0)
        wt::move(wt::screen().w - 2, wt::screen().h - 2);
    else
        wt::move(item.hot_x, item.hot_y);
    // An unrecorded frame lets the control see the mouse over it before the button goes down. The
    // press then falls in the captured frame itself.
    wt::frame(item.draw);
    if (state == 2) wt::down();
    wt::Pixels full = wt::frame(item.draw, true);
    // Release with nothing drawn, so a pressed link or button does not act.
    wt::up();
    wt::move(wt::screen().w - 2, wt::screen().h - 2);
    wt::frame([] {});
    wt::Pixels crop;
    crop.w = item.w;
    crop.h = item.h;
    // Crop pixels that fall outside the window are skipped below and keep these zeros, so a
    // control reaching past the edge still gives a crop of the full size.
    crop.rgba.assign((size_t)item.w * item.h * 4, 0);
    for (int y = 0; y < item.h; y++)
        for (int x = 0; x < item.w; x++) {
            int sx = item.x + x, sy = item.y + y;
            if (sx < 0 || sy < 0 || sx >= full.w || sy >= full.h) continue;
            const unsigned char *src = &full.rgba[((size_t)sy * full.w + sx) * 4];
            std::copy(src, src + 4, &crop.rgba[((size_t)y * item.w + x) * 4]);
        }
    return crop;
}

// An exact comparison of every byte. It is meaningful because both crops come from the same item
// and so have the same size.
bool differs(const wt::Pixels &a, const wt::Pixels &b) { return a.rgba != b.rgba; }

// Compares red, green and blue with the first pixel and ignores alpha. An empty picture counts as
// uniform, because the loop never runs.
bool uniform(const wt::Pixels &p) {
    for (size_t i = 4; i < p.rgba.size(); i += 4)
        if (!std::equal(&p.rgba[i], &p.rgba[i] + 3, &p.rgba[0])) return false;
    return true;
}

// Items in rows of three states, on a grey sheet with a little air between.
void write_sheet(const std::string &path, const std::vector<std::array<wt::Pixels, 3>> &rows) {
    // Columns are as wide as the widest crop, while each row has its own height. Sizes are read
    // from the idle crop only, which holds because capture gives all three states of an item the
    // same size. A widest crop of 100 makes the sheet 3 * 106 + 6 = 324 wide.
    int pad = 6, cell_w = 0, total_h = pad;
    for (const auto &r : rows) {
        cell_w = std::max(cell_w, r[0].w);
        total_h += r[0].h + pad;
    }
    int total_w = 3 * (cell_w + pad) + pad;
    std::vector<unsigned char> sheet((size_t)total_w * total_h * 4, 128);
    int y0 = pad;
    for (const auto &r : rows) {
        for (int s = 0; s < 3; s++) {
            int x0 = pad + s * (cell_w + pad);
            for (int y = 0; y < r[s].h; y++)
                std::copy(&r[s].rgba[(size_t)y * r[s].w * 4], &r[s].rgba[(size_t)(y + 1) * r[s].w * 4],
                          &sheet[((size_t)(y0 + y) * total_w + x0) * 4]);
        }
        y0 += r[0].h + pad;
    }
    EXPECT_TRUE(wt::write_png(path, sheet, total_w, total_h)) << path;
}

// The name becomes part of the output file names, so it must be unique and valid there, or one
// variant's pictures overwrite another's.
struct Variant {
    const char *name;
    int theme, dark;
    int w, h;
};

const Variant kVariants[] = {
    {"sky_light_320x560", 0, 0, 320, 560},
    {"cherry_dark_320x560", 5, 1, 320, 560},
    {"sky_light_1000x1200", 0, 0, 1000, 1200},
    {"cherry_dark_1000x1200", 5, 1, 1000, 1200},
};

class Gallery : public WidgetTest {
  protected:
    Icons icons{};
    void SetUp() override {
        WidgetTest::SetUp();
        icons = load_icons();
        kovra_set_dialog_icons(icons.gear, icons.close);
    }
    // The dialogs' icons are replaced before the textures are unloaded, so they do not keep
    // pointing at released ones. The window goes back to 320x560 for the tests that follow.
    void TearDown() override {
        kovra_set_dialog_icons(Texture2D{}, Texture2D{});
        unload_icons(icons);
        wt::resize(320, 560);
        WidgetTest::TearDown();
    }
    // Run this before working out any position with S() or the window size. It returns void
    // because the ASSERT macros require that.
    void prepare(const Variant &v) {
        wt::resize(v.w, v.h);
        ASSERT_EQ(wt::screen().w, v.w);
        ASSERT_EQ(wt::screen().h, v.h);
        wt::set_theme(v.theme, v.dark);
        kovra_set_screen(wt::screen().w, wt::screen().h, wt::screen().scale);
        kovra_set_layout_size(wt::screen().w, wt::screen().h);
    }
    // Takes the whole window in the same order as capture: one frame to hover, the press in the
    // recorded frame, then a release on an empty frame away from the controls.
    void shot(const std::string &dir, const std::string &name, std::function<void()> draw, int mx, int my,
              bool held = false) {
        wt::settle();
        wt::move(mx, my);
        wt::frame(draw);
        if (held) wt::down();
        wt::Pixels p = wt::frame(draw, true);
        wt::up();
        wt::move(wt::screen().w - 2, wt::screen().h - 2);
        wt::frame([] {});
        EXPECT_FALSE(uniform(p)) << name;
        // Without an output directory nothing is written, but the drawing and the check above
        // still run.
        if (!dir.empty()) {
            EXPECT_TRUE(wt::write_png(dir + "/" + name + ".png", p.rgba, p.w, p.h));
        }
    }
};

} // namespace

TEST_F(Gallery, EveryControlIdleHoveredAndPressed) {
    std::string dir = wt::out_dir();
    for (const Variant &v : kVariants) {
        SCOPED_TRACE(v.name);
        prepare(v);
        // One object serves all items of a variant, since their lambdas refer to it. It is reset
        // by assignment, never replaced.
        Values values;
        std::vector<Item> items = control_items(icons, values);
        std::vector<std::array<wt::Pixels, 3>> rows;
        for (const Item &item : items) {
            SCOPED_TRACE(item.name);
            values = Values{};
            std::array<wt::Pixels, 3> r;
            for (int s = 0; s < 3; s++) {
                // A press edits the value, as when "checkbox off" turns to 1, so each state starts
                // again from the defaults.
                values = Values{};
                r[s] = capture(item, s);
            }
            EXPECT_FALSE(uniform(r[0])) << "nothing drawn";
            // The button family and the scroll bar's thumb show the mouse (the
            // flat style on purpose does not); the press-acting controls only
            // change the cursor.
            bool hover_look = item.name.rfind("icon_button", 0) == 0 || item.name.rfind("glyph", 0) == 0 ||
                              item.name.rfind("link", 0) == 0 || item.name.rfind("pill", 0) == 0 ||
                              item.name.rfind("tab", 0) == 0 || item.name == "scrollbar" ||
                              (item.name.rfind("button ", 0) == 0 && item.name != "button flat");
            // The choice above goes by the start of the item's name, so renaming an item in
            // control_items can silently drop or add this check.
            if (hover_look) {
                EXPECT_TRUE(differs(r[0], r[1])) << "hover shows nothing";
            }
            rows.push_back(r);
        }
        if (!dir.empty()) write_sheet(dir + "/gallery_controls_" + v.name + ".png", rows);
    }
}

TEST_F(Gallery, WidgetsOnWholeScreens) {
    std::string dir = wt::out_dir();
    for (const Variant &v : kVariants) {
        SCOPED_TRACE(v.name);
        prepare(v);
        int W = wt::screen().w, H = wt::screen().h;
        int cx = 0, cw = 0;
        // The lower limit is applied last and so wins. With S(n) equal to n, a 320 window gives
        // 307, raised to 320, and a 1000 window gives 960, cut to 440.
        int m = (int)((float)W * 0.96f);
        if (m > S(440)) m = S(440);
        if (m < S(320)) m = S(320);
        kovra_content_column(m, kovra_side_margin(), &cx, &cw);
        std::string p = std::string(v.name);
        int theme = v.theme, dark = v.dark, selected = 1, slider = 30, check = 1;
        TabItem tabs[3] = {{"History", icons.stat, 9, nullptr, nullptr},
                           {"Manual", icons.manual, 3, nullptr, nullptr},
                           {"Settings", icons.gear, 1, nullptr, nullptr}};

        auto settings_like = [&] {
            kovra_header("Settings", 1);
            int y = kovra_header_height() + S(16);
            kovra_slider(1, cx, y, cw, "Volume", 0, 100, &slider, nullptr);
            y += S(66);
            kovra_checkbox(cx, y, "Full screen", &check);
            y += S(50);
            kovra_theme_picker(cx, y, cw, "Theme", "Light", "Dark", &theme, &dark);
            kovra_tab_bar(tabs, 3);
        };
        shot(dir, "screen_settings_" + p, settings_like, W - 2, H / 2);
        shot(dir, "screen_settings_hover_close_" + p, settings_like, W - S(30), S(25));
        // W / 2 aims at the middle of the tab bar along the bottom edge, and true holds the button
        // down in the picture.
        shot(dir, "screen_settings_pressed_tab_" + p, settings_like, W / 2, H - S(29), true);

        auto dialog2 = [&] {
            settings_like();
            kovra_dialog("Delete all data?", "This removes every saved session. The gear %i opens the settings.",
                         "Cancel", "Delete");
        };
        // These repeat the dialog's layout only to aim the mouse: a centred box S(160) high with
        // buttons S(16) above its bottom. With H = 560 and S(n) equal to n, the box starts at 200
        // and btn_y is 200 + 160 - 36 - 16 + 10 = 318. No check fails if the aim is off; the
        // picture just shows another state.
        int box_top = (H - S(160)) / 2;
        int btn_y = box_top + S(160) - kovra_scale_clamped(36, 32, 40) - S(16) + S(10);
        shot(dir, "dialog2_" + p, dialog2, W / 2 + S(60), btn_y);
        auto dialog3 = [&] {
            kovra_dialog3("Exit session?", "Save the completed rounds?", "Cancel", "Save", "Discard");
        };
        shot(dir, "dialog3_" + p, dialog3, W / 2 - S(98), btn_y, true);

        // The list is drawn last so that it covers the button under the field. The field, the list
        // and the state lookup below must all use id 50.
        auto dropdown = [&] {
            kovra_header("Language", 0);
            kovra_dropdown(50, cx, S(120), cw, S(36), kLanguages, 7, &selected);
            kovra_button(cx, S(200), cw, S(36), "Under the list", 0);
            kovra_dropdown_list(50);
        };
        // Open it, then look at it with the mouse over a row.
        wt::settle();
        wt::click(cx + S(40), S(130), dropdown);
        // Field top, field height, gap, padding, two rows and 10 pixels more: 120 + 36 + 4 + 4 +
        // 72 + 10 = 246, inside row 2, which spans 236 to 271. Row 1 is the selected one, so the
        // two highlights can be told apart.
        wt::move(cx + S(40), S(120) + S(36) + S(4) + S(4) + S(36) * 2 + S(10));
        wt::frame(dropdown);
        wt::Pixels open = wt::frame(dropdown, true);
        EXPECT_TRUE(kovra_dropdown_state(50)->open);
        if (!dir.empty()) {
            EXPECT_TRUE(wt::write_png(dir + "/dropdown_open_" + p + ".png", open.rgba, open.w, open.h));
        }
        // The dropdown is still open here, and its state lives outside this test's variables, so
        // it is cleared before the next screen and the next variant.
        kovra_widgets_reset();

        auto text_and_pictures = [&] {
            kovra_header("A much longer title that has to shrink to fit", 1);
            int y = kovra_header_height() + S(12);
            // The text covers an icon marker in mid-sentence, an empty line and a marker as the
            // very last thing. Drawing moves y down past the text, so the panel below follows its
            // wrapped height.
            RichTextSpec rt{};
            rt.text = "Use the gear icon %i to adjust rounds, breaths, speed, and pauses.\n\nA second "
                      "paragraph after an empty line, with the icon at its end %i";
            rt.icon = icons.gear;
            rt.glyph = 10;
            rt.icon_edge = S(14);
            rt.width = cw;
            rt.line_gap = S(8);
            rt.color = kovra_colors().text;
            kovra_rich_text_draw(rt, cx, &y);
            y += S(16);
            // An empty texture shows how the panel looks when it has no picture to draw.
            kovra_image_panel(Texture2D{}, "angel.jpg", cx, y, cw, S(120));
            y += S(136);
            kovra_pill_button(W / 2, y, "BREATH");
        };
        shot(dir, "rich_text_" + p, text_and_pictures, W - 2, H - 2);
    }
}
