// Images (RGBA8 pixels in memory) and the textures made from them. Texture
// ids index a small table of SDL textures so the value type the screens hold
// stays a plain record; id 0 always means "no texture".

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

// SDL_image, for the pictures that are not PNG (the tutorial's photographs),
// is loaded on first use: it links the JPEG, TIFF and WebP libraries, whose
// loading used to delay the first picture.
using ImgLoadRw = SDL_Surface *(*)(SDL_RWops *, int);

// Looked up for each picture (three in a run): a test may take the library
// away between two.
ImgLoadRw img_load_rw() { return reinterpret_cast<ImgLoadRw>(optional_library_function(LIBRARY_IMAGE, "IMG_Load_RW")); }

// Feeds a picture's rows, as 8-bit RGBA and in order, to out: PNG through
// libpng, anything else through SDL_image. False when it cannot be decoded;
// out may have been begun (and some rows given) by then.
bool decode_rows(const char *file_type, const unsigned char *data, int size, const detail::PictureRows &out) {
    if (!data || size <= 0) return false;
    if (detail::is_png(data, static_cast<size_t>(size)))
        return detail::png_read_rows(data, static_cast<size_t>(size), out);
    ImgLoadRw load = img_load_rw();
    SDL_RWops *rw = load ? SDL_RWFromConstMem(data, size) : nullptr;
    if (!rw) return false;
    // SDL_image recognises the format by the content; the type only names
    // the picture in the log.
    SDL_Surface *loaded = load(rw, 1);
    if (!loaded) {
        trace_log(LOG_WARNING, "IMAGE: Could not decode %s image: %s", file_type ? file_type : "?", SDL_GetError());
        return false;
    }
    bool ok = out.begin(loaded->w, loaded->h, out.user);
    std::vector<Color> row(ok ? static_cast<size_t>(loaded->w) : 0);
    Color lut[256] = {};
    const bool palette = loaded->format->BytesPerPixel == 1 && loaded->format->palette;
    if (palette) palette_table(loaded, lut);
    SDL_LockSurface(loaded);
    for (int y = 0; ok && y < loaded->h; y++) {
        const auto *src = static_cast<const unsigned char *>(loaded->pixels) + static_cast<size_t>(loaded->pitch) * y;
        if (palette) {
            for (int x = 0; x < loaded->w; x++) row[x] = lut[src[x]];
        } else {
            ok = SDL_ConvertPixels(loaded->w, 1, loaded->format->format, src, loaded->pitch, SDL_PIXELFORMAT_RGBA32,
                                   row.data(), loaded->w * 4) == 0;
        }
        if (ok) out.row(y, reinterpret_cast<const unsigned char *>(row.data()), out.user);
    }
    SDL_UnlockSurface(loaded);
    SDL_FreeSurface(loaded);
    return ok;
}

} // namespace

Image load_image_from_memory(const char *file_type, const unsigned char *data, int size) {
    Image image{};
    detail::PictureRows into_image{[](int w, int h, void *user) {
                                       const size_t bytes = static_cast<size_t>(w) * h * 4;
                                       void *pixels = detail::populated(std::malloc(bytes), bytes);
                                       if (!pixels) return false;
                                       *static_cast<Image *>(user) = Image{pixels, w, h, 1, PIXELFORMAT_RGBA8};
                                       return true;
                                   },
                                   [](int y, const unsigned char *rgba, void *user) {
                                       auto *img = static_cast<Image *>(user);
                                       const size_t row = static_cast<size_t>(img->width) * 4;
                                       std::memcpy(static_cast<unsigned char *>(img->data) + row * y, rgba, row);
                                   },
                                   &image};
    if (!decode_rows(file_type, data, size, into_image)) {
        std::free(image.data);
        return Image{};
    }
    return image;
}

Image gen_image_color(int width, int height, Color c) {
    if (width <= 0 || height <= 0) return Image{};
    size_t n = static_cast<size_t>(width) * height;
    auto *px = static_cast<Color *>(std::malloc(n * sizeof(Color)));
    if (!px) return Image{};
    std::fill(px, px + n, c);
    return Image{px, width, height, 1, PIXELFORMAT_RGBA8};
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

namespace {

// Rows on their way into a texture: gathered in a band, sent a band at a
// time; the padding below and to the right is sent as transparent rows.
struct TextureFill {
    bool pad;
    SDL_Texture *tex;
    int w, h, tw, th;
    int band_rows;
    int band_start; // texture row of the band's first row
    std::vector<Color> band;
    bool ok;
};

bool send_band(TextureFill &f, int rows) {
    const SDL_Rect rect{0, f.band_start, f.tw, rows};
    f.ok = f.ok && SDL_UpdateTexture(f.tex, &rect, f.band.data(), f.tw * 4) == 0;
    f.band_start += rows;
    std::fill(f.band.begin(), f.band.end(), Color{0, 0, 0, 0});
    return f.ok;
}

} // namespace

Texture2D load_texture_from_memory(const char *file_type, const unsigned char *data, int size,
                                   bool pad_to_power_of_two) {
    if (!state().renderer) return Texture2D{};
    TextureFill fill{pad_to_power_of_two, nullptr, 0, 0, 0, 0, 0, 0, {}, true};
    detail::PictureRows into_texture{
        [](int w, int h, void *user) {
            auto &f = *static_cast<TextureFill *>(user);
            f.w = w;
            f.h = h;
            f.tw = f.pad ? next_power_of_two(w) : w;
            f.th = f.pad ? next_power_of_two(h) : h;
            f.tex = SDL_CreateTexture(state().renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, f.tw, f.th);
            if (!f.tex) {
                trace_log(LOG_WARNING, "TEXTURE: Could not create %dx%d texture: %s", f.tw, f.th, SDL_GetError());
                return false;
            }
            f.band_rows = std::max(1, std::min(f.th, BAND_BYTES / (f.tw * 4)));
            f.band.assign(static_cast<size_t>(f.tw) * f.band_rows, Color{0, 0, 0, 0});
            return true;
        },
        [](int y, const unsigned char *rgba, void *user) {
            auto &f = *static_cast<TextureFill *>(user);
            std::memcpy(f.band.data() + static_cast<size_t>(f.tw) * (y - f.band_start), rgba,
                        static_cast<size_t>(f.w) * 4);
            if (y + 1 - f.band_start == f.band_rows) send_band(f, f.band_rows);
        },
        &fill};
    bool ok = decode_rows(file_type, data, size, into_texture) && fill.ok;
    // The rows left in the band, then the transparent padding below.
    while (ok && fill.band_start < fill.th) ok = send_band(fill, std::min(fill.band_rows, fill.th - fill.band_start));
    if (!ok) {
        if (fill.tex) SDL_DestroyTexture(fill.tex);
        return Texture2D{};
    }
    return register_texture(fill.tex, fill.tw, fill.th);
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
    return detail::png_write_rgba(path, rgba, width, height);
}

} // namespace plat
