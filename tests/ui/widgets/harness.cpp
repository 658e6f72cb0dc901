// The harness behind harness.h: the one window, input injection and a PNG
// writer small enough to need no image library (stored deflate blocks).
#include "harness.h"

#include <cstdint>
#include <cstring>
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
    return kovra_load_chopped_font(png->data, (long long)png->size, dat->data, (long long)dat->size,
                                   16);
}

void open_window() {
    if (plat::is_window_ready()) return;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The software renderer draws the same pixels on every machine and follows
    // window resizes (the offscreen GL surface keeps its first size).
    setenv("SDL_RENDER_DRIVER", "software", 1);
    plat::set_trace_log_level(plat::LOG_WARNING);
    plat::set_config_flags(plat::FLAG_WINDOW_RESIZABLE);
    plat::init_window(320, 560, "widgets");
    plat::set_frame_pacing(false);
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
        frame([] {});  // the window takes its new size with the next frame's events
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

static uint32_t crc32(const unsigned char *data, size_t n, uint32_t crc = 0) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < n; i++) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

static void put32(std::vector<unsigned char> &out, uint32_t v) {
    out.push_back((unsigned char)(v >> 24));
    out.push_back((unsigned char)(v >> 16));
    out.push_back((unsigned char)(v >> 8));
    out.push_back((unsigned char)v);
}

static void chunk(std::vector<unsigned char> &out, const char *type,
                  const std::vector<unsigned char> &body) {
    put32(out, (uint32_t)body.size());
    std::vector<unsigned char> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32(out, crc32(typed.data(), typed.size()));
}

bool write_png(const std::string &path, const std::vector<unsigned char> &rgba, int w, int h) {
    if (w <= 0 || h <= 0 || rgba.size() < (size_t)w * h * 4) return false;
    // Raw scan lines, each with filter byte 0.
    std::vector<unsigned char> raw;
    raw.reserve((size_t)h * (w * 4 + 1));
    for (int y = 0; y < h; y++) {
        raw.push_back(0);
        raw.insert(raw.end(), rgba.begin() + (size_t)y * w * 4, rgba.begin() + (size_t)(y + 1) * w * 4);
    }
    // zlib stream of stored blocks.
    std::vector<unsigned char> z{0x78, 0x01};
    size_t pos = 0;
    do {
        size_t n = raw.size() - pos;
        if (n > 65535) n = 65535;
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back((unsigned char)(n & 0xFF));
        z.push_back((unsigned char)(n >> 8));
        z.push_back((unsigned char)(~n & 0xFF));
        z.push_back((unsigned char)((~n >> 8) & 0xFF));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);

    std::vector<unsigned char> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<unsigned char> ihdr;
    put32(ihdr, (uint32_t)w);
    put32(ihdr, (uint32_t)h);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});

    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && ok;
}

std::string out_dir() {
    const char *d = std::getenv("VELUMO_TEST_OUT");
    if (!d || !d[0]) return "";
    std::error_code ec;
    std::filesystem::create_directories(d, ec);
    return d;
}

}  // namespace wt
