// Writing PNG files for the generator programs: 8-bit RGBA (icons, pictures)
// and two-colour masks (the font atlas).
// Header-only so each tool stays a single translation unit plus this file.
#pragma once

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

namespace png_write_detail {

// Opens a libpng writer on path + ".tmp"; write_rows fills it. The file is
// renamed over its target only when everything was written, so a failed run
// never leaves a half-written picture for the build to embed.
template <class WriteRows> bool write_png(const std::string &path, WriteRows write_rows) {
    std::string tmp = path + ".tmp";
    FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(tmp.c_str());
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 9);
    write_rows(png, info);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

} // namespace png_write_detail

// Writes width x height RGBA8 pixels (top row first) to path.
inline bool write_png_rgba(const std::string &path, int width, int height, const std::vector<unsigned char> &rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) return false;
    return png_write_detail::write_png(path, [&](png_structp png, png_infop info) {
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; y++) {
            png_write_row(png, const_cast<png_bytep>(rgba.data() + size_t(y) * size_t(width) * 4));
        }
    });
}

// Writes a mask (one byte per pixel, nonzero = ink) as a one-bit palette PNG
// whose two colours are transparent black and opaque white. Decoded to RGBA
// it is the same picture as the RGBA form, but it is a thirty-second of the
// data to inflate: the font atlas loads in a millisecond or two, not twenty.
inline bool write_png_mask(const std::string &path, int width, int height, const std::vector<unsigned char> &mask) {
    if (width <= 0 || height <= 0 || mask.size() != size_t(width) * size_t(height)) return false;
    return png_write_detail::write_png(path, [&](png_structp png, png_infop info) {
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
        png_set_PLTE(png, info, palette, 2);
        png_byte alpha[2] = {0, 255};
        png_set_tRNS(png, info, alpha, 2, nullptr);
        png_write_info(png, info);
        png_set_packing(png); // rows are handed over a byte per pixel
        std::vector<png_byte> row(static_cast<size_t>(width));
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) row[size_t(x)] = mask[size_t(y) * size_t(width) + size_t(x)] ? 1 : 0;
            png_write_row(png, row.data());
        }
    });
}
