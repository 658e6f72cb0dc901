// PNG pictures through libpng itself, row by row: the font atlas and the
// icons are decoded before the first picture, and SDL_image (with the JPEG,
// TIFF and WebP libraries it links) is left for the tutorial's photographs.
// libpng reports errors by a long jump, so the functions that call it hold no
// object with a destructor.
#include <png.h>

#include <cstdlib>
#include <cstring>

#include "plat_internal.h"

namespace plat::detail {

namespace {

// Larger sides are refused before any pixel memory is taken.
constexpr png_uint_32 MAX_SIDE = 16384;

struct Reader {
    const unsigned char *data;
    size_t size;
    size_t pos;
};

void read_bytes(png_structp png, png_bytep out, png_size_t n) {
    auto *r = static_cast<Reader *>(png_get_io_ptr(png));
    if (r->size - r->pos < n) png_error(png, "the picture is cut short");
    std::memcpy(out, r->data + r->pos, n);
    r->pos += n;
}

void on_error(png_structp png, png_const_charp message) {
    trace_log(LOG_WARNING, "IMAGE: Could not decode PNG image: %s", message ? message : "?");
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

} // namespace

bool is_png(const unsigned char *data, size_t size) { return data && size >= 8 && png_sig_cmp(data, 0, 8) == 0; }

bool png_read_rows(const unsigned char *data, size_t size, const PictureRows &out) {
    if (!is_png(data, size)) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    Reader reader{data, size, 0};
    // Set before the jump point is taken and freed after it, so they are
    // read back through volatile.
    unsigned char *volatile pixels = nullptr;
    png_bytep *volatile row_list = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        std::free(pixels);
        std::free(row_list);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, read_bytes);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    if (w == 0 || h == 0 || w > MAX_SIDE || h > MAX_SIDE) png_error(png, "the picture is too large");
    // Everything becomes 8-bit RGBA: palettes and transparency chunks
    // expanded, grey turned to colour, 16-bit samples cut to their high byte,
    // opaque alpha added where there is none. No gamma change, as SDL_image.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) png_error(png, "unexpected row size");
    if (!out.begin(static_cast<int>(w), static_cast<int>(h), out.user)) png_error(png, "no room for the picture");
    const size_t row_bytes = static_cast<size_t>(w) * 4;
    if (passes == 1) {
        // One row at a time: no memory the size of the picture.
        pixels = static_cast<unsigned char *>(std::malloc(row_bytes));
        if (!pixels) png_error(png, "out of memory");
        for (png_uint_32 y = 0; y < h; y++) {
            png_read_row(png, pixels, nullptr);
            out.row(static_cast<int>(y), pixels, out.user);
        }
    } else {
        // Interlaced pictures fill in over several passes: read whole.
        pixels = static_cast<unsigned char *>(populated(std::malloc(row_bytes * h), row_bytes * h));
        row_list = static_cast<png_bytep *>(std::malloc(sizeof(png_bytep) * h));
        if (!pixels || !row_list) png_error(png, "out of memory");
        for (png_uint_32 y = 0; y < h; y++) row_list[y] = pixels + row_bytes * y;
        png_read_image(png, row_list);
        for (png_uint_32 y = 0; y < h; y++) out.row(static_cast<int>(y), row_list[y], out.user);
    }
    png_read_end(png, nullptr);
    std::free(pixels);
    std::free(row_list);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool png_write_rgba(const char *path, const unsigned char *rgba, int width, int height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    const bool ok = png_image_write_to_file(&image, path, 0, rgba, width * 4, nullptr) != 0;
    if (!ok) trace_log(LOG_WARNING, "IMAGE: Could not write %s: %s", path, image.message);
    png_image_free(&image);
    return ok;
}

} // namespace plat::detail
