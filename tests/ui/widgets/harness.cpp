// The harness behind harness.h: the one window (the UI fixture's), input
// injection and pictures written for a look.
#include "harness.h"

#include "ui/fixture/fixture.h"

#include <filesystem>

namespace wt {

Screen &screen() {
    static Screen s;
    return s;
}

static Font load_locale_font() {
    const AssetEntry *png = kovra_asset_find("assets/fonts/locales.png");
    const AssetEntry *dat = kovra_asset_find("assets/fonts/locales.dat");
    if (!png || !dat) return Font{};
    return kovra_load_chopped_font(png->data, (long long)png->size, dat->data, (long long)dat->size, 16);
}

void open_window() {
    if (plat::is_window_ready()) return;
    // The fixture's window: offscreen, software renderer (the same pixels on
    // every machine, and it follows resizes), no frame pacing.
    ui::open_window();
    Screen &s = screen();
    s.font = load_locale_font();
    kovra_set_font(s.font);
    kovra_theme_register_builtin(nullptr);
    set_theme(0, 0);
}

void resize(int w, int h) {
    Screen &s = screen();
    if (plat::get_render_width() != w || plat::get_render_height() != h) {
        plat::set_window_size(w, h);
        frame([] {}); // the window takes its new size with the next frame's events
    }
    s.w = plat::get_render_width();
    s.h = plat::get_render_height();
    float raw = (float)s.h / 560.0f;
    s.scale = raw > 1.0f ? raw : 1.0f;
}

void set_theme(int theme, int dark) { theme_apply(theme, dark); }

void move(int x, int y) { plat::inject_mouse_move(x, y); }
void down() { plat::inject_mouse_button(plat::MOUSE_BUTTON_LEFT, true); }
void up() { plat::inject_mouse_button(plat::MOUSE_BUTTON_LEFT, false); }
void wheel(float dy) { plat::inject_mouse_wheel(dy); }

void settle() {
    if (plat::is_mouse_button_down(plat::MOUSE_BUTTON_LEFT)) up();
    move(screen().w - 1, screen().h - 1);
    frame([] {});
    frame([] {});
    kovra_widgets_reset();
}

// ---- PNG ----

bool write_png(const std::string &path, const std::vector<unsigned char> &rgba, int w, int h) {
    if (w <= 0 || h <= 0 || rgba.size() < (size_t)w * h * 4) return false;
    return plat::save_png(path.c_str(), rgba.data(), w, h);
}

std::string out_dir() {
    const char *d = std::getenv("VELUMO_TEST_OUT");
    if (!d || !d[0]) return "";
    std::error_code ec;
    std::filesystem::create_directories(d, ec);
    return d;
}

} // namespace wt
