// Images (RGBA8 pixels in memory) and the textures made from them. Texture
// ids index a small table of SDL textures so the value type the screens hold
// stays a plain record; id 0 always means "no texture".
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plat_internal.h"

namespace plat {

using detail::state;

namespace detail {

SDL_Texture *texture_handle(unsigned int id) {
    auto &t = state().textures;
    if (id == 0 || id > t.size()) return nullptr;
    return t[id - 1];
}

} // namespace detail

namespace {

// One texture upload carries at most this many bytes of rows.
constexpr int BAND_BYTES = 128 * 1024;

int next_power_of_two(int v) {
    int p = 1;
    while (p < v && p < (1 << 30)) p <<= 1;
    return p;
}

// The RGBA colours of an 8-bit palette surface's indices; the colour key, if
// any, becomes transparent, as SDL's own conversion makes it.
void palette_table(SDL_Surface *surface, Color lut[256]) {
    const SDL_Palette *palette = surface->format->palette;
    for (int i = 0; i < palette->ncolors && i < 256; i++) {
        const SDL_Color &c = palette->colors[i];
        lut[i] = Color{c.r, c.g, c.b, c.a};
    }
    Uint32 key = 0;
    if (SDL_GetColorKey(surface, &key) == 0 && key < 256) lut[key] = Color{0, 0, 0, 0};
}

// A new texture takes the first free id; blended, nearest-neighbour scaled.
Texture2D register_texture(SDL_Texture *tex, int width, int height) {
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
    auto &table = state().textures;
    auto slot = std::find(table.begin(), table.end(), nullptr);
    if (slot == table.end()) {
        table.push_back(tex);
        slot = table.end() - 1;
    } else {
        *slot = tex;
    }
    unsigned int id = static_cast<unsigned int>(slot - table.begin()) + 1;
    return Texture2D{id, width, height, 1, PIXELFORMAT_RGBA8};
}

// RGBA8 pixels of an 8-bit palette surface.
Image expand_palette(SDL_Surface *surface) {
    Color lut[256] = {};
    palette_table(surface, lut);
    const size_t count = static_cast<size_t>(surface->w) * surface->h;
    auto *pixels = static_cast<Color *>(detail::populated(std::malloc(count * sizeof(Color)), count * sizeof(Color)));
    if (!pixels) return Image{};
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; y++) {
        const auto *src = static_cast<const unsigned char *>(surface->pixels) + static_cast<size_t>(surface->pitch) * y;
        Color *dst = pixels + static_cast<size_t>(surface->w) * y;
        for (int x = 0; x < surface->w; x++) dst[x] = lut[src[x]];
    }
    SDL_UnlockSurface(surface);
    return Image{pixels, surface->w, surface->h, 1, PIXELFORMAT_RGBA8};
}

} // namespace

Image load_image_from_memory(const char *file_type, const unsigned char *data, int size) {
    Image out{};
    if (!data || size <= 0) return out;
    SDL_RWops *rw = SDL_RWFromConstMem(data, size);
    if (!rw) return out;
    // SDL_image recognises PNG and JPEG by their content; the type only names
    // the picture in the log.
    SDL_Surface *loaded = IMG_Load_RW(rw, 1);
    if (!loaded) {
        trace_log(LOG_WARNING, "IMAGE: Could not decode %s image: %s", file_type ? file_type : "?", IMG_GetError());
        return out;
    }
    if (loaded->format->BytesPerPixel == 1 && loaded->format->palette) {
        // A palette picture (the font atlas) is expanded straight into the
        // image's own buffer: no converted copy in between, which matters at
        // start-up, where every fresh megabyte costs page faults.
        Image expanded = expand_palette(loaded);
        SDL_FreeSurface(loaded);
        return expanded;
    }
    SDL_Surface *rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        trace_log(LOG_WARNING, "IMAGE: Could not convert image: %s", SDL_GetError());
        return out;
    }
    size_t row = static_cast<size_t>(rgba->w) * 4;
    auto *pixels = static_cast<unsigned char *>(std::malloc(row * rgba->h));
    if (pixels) {
        SDL_LockSurface(rgba);
        for (int y = 0; y < rgba->h; y++)
            std::memcpy(pixels + row * y, static_cast<unsigned char *>(rgba->pixels) + rgba->pitch * y, row);
        SDL_UnlockSurface(rgba);
        out = Image{pixels, rgba->w, rgba->h, 1, PIXELFORMAT_RGBA8};
    }
    SDL_FreeSurface(rgba);
    return out;
}

Image gen_image_color(int width, int height, Color c) {
    if (width <= 0 || height <= 0) return Image{};
    size_t n = static_cast<size_t>(width) * height;
    auto *px = static_cast<Color *>(std::malloc(n * sizeof(Color)));
    if (!px) return Image{};
    std::fill(px, px + n, c);
    return Image{px, width, height, 1, PIXELFORMAT_RGBA8};
}

void image_resize_canvas(Image *image, int new_width, int new_height, int offset_x, int offset_y, Color fill) {
    if (!image || !image->data || new_width <= 0 || new_height <= 0) return;
    if (new_width == image->width && new_height >= image->height && offset_x == 0 && offset_y == 0) {
        // Only rows added below (a texture padded to a power of two): grow the
        // buffer in place and fill the new rows, instead of filling and
        // copying the whole picture, which for the font atlas is megabytes.
        const size_t old_count = static_cast<size_t>(image->width) * image->height;
        const size_t new_count = static_cast<size_t>(new_width) * new_height;
        auto *px = static_cast<Color *>(
            detail::populated(std::realloc(image->data, new_count * sizeof(Color)), new_count * sizeof(Color)));
        if (!px) return;
        std::fill(px + old_count, px + new_count, fill);
        image->data = px;
        image->height = new_height;
        return;
    }
    Image grown = gen_image_color(new_width, new_height, fill);
    if (!grown.data) return;
    auto *src = static_cast<const Color *>(image->data);
    auto *dst = static_cast<Color *>(grown.data);
    // Copy the overlap of the old picture placed at the offset in the new canvas.
    for (int y = 0; y < image->height; y++) {
        int ty = y + offset_y;
        if (ty < 0 || ty >= new_height) continue;
        int x0 = std::max(0, -offset_x);
        int x1 = std::min(image->width, new_width - offset_x);
        if (x1 <= x0) continue;
        std::memcpy(dst + static_cast<size_t>(ty) * new_width + x0 + offset_x,
                    src + static_cast<size_t>(y) * image->width + x0, sizeof(Color) * (x1 - x0));
    }
    std::free(image->data);
    *image = grown;
}

void unload_image(Image image) { std::free(image.data); }

Texture2D load_texture_from_image(Image image) {
    auto &s = state();
    if (!s.renderer || !image.data || image.width <= 0 || image.height <= 0) return Texture2D{};
    SDL_Texture *tex =
        SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image.width, image.height);
    if (!tex) {
        trace_log(LOG_WARNING, "TEXTURE: Could not create %dx%d texture: %s", image.width, image.height,
                  SDL_GetError());
        return Texture2D{};
    }
    SDL_UpdateTexture(tex, nullptr, image.data, image.width * 4);
    return register_texture(tex, image.width, image.height);
}

Texture2D load_texture_from_memory(const char *file_type, const unsigned char *data, int size,
                                   bool pad_to_power_of_two) {
    auto &s = state();
    if (!s.renderer || !data || size <= 0) return Texture2D{};
    SDL_RWops *rw = SDL_RWFromConstMem(data, size);
    if (!rw) return Texture2D{};
    SDL_Surface *loaded = IMG_Load_RW(rw, 1);
    if (!loaded) {
        trace_log(LOG_WARNING, "IMAGE: Could not decode %s image: %s", file_type ? file_type : "?", IMG_GetError());
        return Texture2D{};
    }
    const int w = loaded->w, h = loaded->h;
    int tw = w, th = h;
    if (pad_to_power_of_two) {
        tw = next_power_of_two(w);
        th = next_power_of_two(h);
    }
    // Rows pass through one small band buffer, converted to RGBA (a palette
    // through its table, anything else through SDL) and sent to the texture.
    const int band_rows = std::max(1, std::min(th, BAND_BYTES / (tw * 4)));
    std::vector<Color> band(static_cast<size_t>(tw) * band_rows);
    Color lut[256] = {};
    const bool palette = loaded->format->BytesPerPixel == 1 && loaded->format->palette;
    if (palette) palette_table(loaded, lut);
    SDL_Texture *tex = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, tw, th);
    bool ok = tex != nullptr;
    if (!ok) trace_log(LOG_WARNING, "TEXTURE: Could not create %dx%d texture: %s", tw, th, SDL_GetError());
    SDL_LockSurface(loaded);
    for (int y0 = 0; ok && y0 < th; y0 += band_rows) {
        const int rows = std::min(band_rows, th - y0);
        std::fill(band.begin(), band.end(), Color{0, 0, 0, 0});
        for (int r = 0; r < rows && y0 + r < h; r++) {
            const auto *src =
                static_cast<const unsigned char *>(loaded->pixels) + static_cast<size_t>(loaded->pitch) * (y0 + r);
            Color *dst = band.data() + static_cast<size_t>(tw) * r;
            if (palette) {
                for (int x = 0; x < w; x++) dst[x] = lut[src[x]];
            } else if (SDL_ConvertPixels(w, 1, loaded->format->format, src, loaded->pitch, SDL_PIXELFORMAT_RGBA32, dst,
                                         tw * 4) != 0) {
                ok = false;
            }
        }
        const SDL_Rect rect{0, y0, tw, rows};
        if (ok) ok = SDL_UpdateTexture(tex, &rect, band.data(), tw * 4) == 0;
    }
    SDL_UnlockSurface(loaded);
    SDL_FreeSurface(loaded);
    if (!ok) {
        if (tex) SDL_DestroyTexture(tex);
        return Texture2D{};
    }
    return register_texture(tex, tw, th);
}

void unload_texture(Texture2D texture) {
    auto &t = state().textures;
    if (texture.id == 0 || texture.id > t.size() || !t[texture.id - 1]) return;
    detail::texture_changing();
    SDL_DestroyTexture(t[texture.id - 1]);
    t[texture.id - 1] = nullptr;
}

void set_texture_filter(Texture2D texture, int filter) {
    SDL_Texture *tex = detail::texture_handle(texture.id);
    if (tex) detail::texture_changing();
    if (tex) SDL_SetTextureScaleMode(tex, filter == TEXTURE_FILTER_POINT ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

} // namespace plat

namespace plat {

bool save_png(const char *path, const unsigned char *rgba, int width, int height) {
    if (!path || !rgba || width <= 0 || height <= 0) return false;
    SDL_Surface *s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char *>(rgba), width, height, 32, width * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path) == 0;
    SDL_FreeSurface(s);
    return ok;
}

} // namespace plat
