// Build-time generator of the fonts: cuts from unifont.hex exactly the
// characters the interface texts use, so the start atlas stays small while
// every language draws, and packs the whole Basic Multilingual Plane as bits
// for the glyph pages made at run time when user text (a path, a file name)
// needs a character the texts never use. Writes the atlas (locales.png), its
// glyph table (locales.dat) and the plane (plane.dat).
//
// plane.dat: "VGP1", then for each of the 256 pages of 256 codepoints its
// offset into the bitmaps (le32), then for each page 32 bytes of "has a
// glyph" bits and 32 bytes of "is full-width" bits (bit k of byte k / 8 for
// the page's codepoint k), then the bitmaps of the glyphs in codepoint order:
// 16 rows of 1 byte (half-width) or 2 bytes (full-width), high bit leftmost.
//
// Usage: gen_font <unifont.hex> <output dir> <text file>...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "png_write.h"
#include "tool_files.h"

namespace {

// A 16 x 16 glyph and a pixel of clear space on each side, so no neighbour
// shows at the edge of a scaled glyph; 28 cells fill 504 of the 512 columns.
constexpr int kCell = 18;
constexpr int kColumns = 28;
constexpr int kAtlasWidth = 512;
constexpr int kLineFeed = 10;

struct Bitmap {
    int width = 0;                  // 8 (half-width) or 16 (full-width); height is always 16
    std::vector<unsigned char> ink; // width * 16, 1 = ink
};

struct Glyph {
    int codepoint, x, y, width, height, offset_x, offset_y, advance;
};

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Parses the lines "XXXX:<32 or 64 hex digits>" of the codepoints wanted
// (every one of the plane when wanted is null).
bool load_unifont(const std::string &path, const std::set<int> *wanted, std::map<int, Bitmap> &out) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        int cp = int(std::strtol(line.substr(0, colon).c_str(), nullptr, 16));
        if (wanted ? !wanted->count(cp) : cp > 0xFFFF) continue;
        std::string bits = line.substr(colon + 1);
        while (!bits.empty() && (bits.back() == '\r' || bits.back() == ' ')) bits.pop_back();
        Bitmap bm;
        if (bits.size() == 32)
            bm.width = 8;
        else if (bits.size() == 64)
            bm.width = 16;
        else
            continue;
        bm.ink.assign(size_t(bm.width) * 16, 0);
        int digits_per_row = bm.width / 4;
        bool ok = true;
        for (int row = 0; row < 16 && ok; row++) {
            for (int d = 0; d < digits_per_row; d++) {
                int v = hex_value(bits[size_t(row * digits_per_row + d)]);
                if (v < 0) {
                    ok = false;
                    break;
                }
                for (int b = 0; b < 4; b++) {
                    if (v & (8 >> b)) bm.ink[size_t(row * bm.width + d * 4 + b)] = 1;
                }
            }
        }
        if (ok) out[cp] = bm;
    }
    return true;
}

// Adds the drawable codepoints of a UTF-8 text. Control characters are never
// drawn, so they get no glyph (the line feed is added on its own).
void collect_codepoints(const std::string &path, const std::string &text, std::set<int> &out) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = (unsigned char)text[i];
        int cp = 0, len = 0;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        }
        bool valid = len > 0 && i + size_t(len) <= text.size();
        for (int k = 1; valid && k < len; k++) {
            unsigned char cc = (unsigned char)text[i + size_t(k)];
            if ((cc & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        if (!valid) {
            std::fprintf(stderr, "gen_font: warning: %s: invalid UTF-8 at byte %zu\n", path.c_str(), i);
            i++;
            continue;
        }
        i += size_t(len);
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0xFEFF) continue;
        out.insert(cp);
    }
}

void put_le32(std::string &out, int32_t v) {
    uint32_t u = uint32_t(v);
    for (int k = 0; k < 4; k++) out.push_back(char((u >> (8 * k)) & 0xFF));
}

bool write_file(const std::string &path, const std::string &data) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(data.data(), std::streamsize(data.size()));
        if (!out) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// Control characters are never drawn and get no glyph, as in the atlas.
bool drawable(int cp) { return !(cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0xFEFF || cp > 0xFFFF); }

std::string pack_plane(const std::map<int, Bitmap> &bitmaps) {
    std::string head = "VGP1", bits, data;
    for (int page = 0; page < 256; page++) {
        put_le32(head, int32_t(data.size()));
        unsigned char has[32] = {}, wide[32] = {};
        for (int k = 0; k < 256; k++) {
            const int cp = page * 256 + k;
            auto it = bitmaps.find(cp);
            if (it == bitmaps.end() || !drawable(cp)) continue;
            const Bitmap &bm = it->second;
            has[k / 8] |= (unsigned char)(1u << (k % 8));
            if (bm.width == 16) wide[k / 8] |= (unsigned char)(1u << (k % 8));
            for (int y = 0; y < 16; y++)
                for (int byte = 0; byte < bm.width / 8; byte++) {
                    unsigned v = 0;
                    for (int b = 0; b < 8; b++)
                        if (bm.ink[size_t(y * bm.width + byte * 8 + b)]) v |= 0x80u >> b;
                    data.push_back(char(v));
                }
        }
        bits.append(reinterpret_cast<const char *>(has), 32);
        bits.append(reinterpret_cast<const char *>(wide), 32);
    }
    return head + bits + data;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: gen_font <unifont.hex> <output dir> <text file>...\n");
        return 2;
    }
    const std::string hex_path = argv[1];
    const std::string out_dir = argv[2];

    std::set<int> wanted;
    wanted.insert(kLineFeed);
    for (int cp = 0x20; cp <= 0x7E; cp++) wanted.insert(cp);
    for (int a = 3; a < argc; a++) {
        std::string text;
        if (!read_file(argv[a], text)) {
            std::fprintf(stderr, "gen_font: cannot read %s\n", argv[a]);
            return 1;
        }
        collect_codepoints(argv[a], text, wanted);
    }

    std::map<int, Bitmap> bitmaps;
    if (!load_unifont(hex_path, nullptr, bitmaps)) {
        std::fprintf(stderr, "gen_font: cannot read %s\n", hex_path.c_str());
        return 1;
    }
    if (!bitmaps.count('?')) {
        std::fprintf(stderr, "gen_font: %s has no '?' glyph\n", hex_path.c_str());
        return 1;
    }

    const int count = int(wanted.size());
    const int rows = (count + kColumns - 1) / kColumns;
    const int atlas_w = kAtlasWidth;
    const int atlas_h = rows * kCell;
    std::vector<unsigned char> ink(size_t(atlas_w) * size_t(atlas_h), 0);
    std::vector<Glyph> glyphs;

    int index = 0;
    for (int cp : wanted) {
        Glyph g{};
        g.codepoint = cp;
        g.x = (index % kColumns) * kCell + 1;
        g.y = (index / kColumns) * kCell + 1;
        g.width = g.height = 1;
        index++;
        if (cp == kLineFeed) {
            // Never drawn; the wide advance keeps measuring of multi-line
            // texts as the layouts expect.
            g.advance = 16;
            glyphs.push_back(g);
            continue;
        }
        auto it = bitmaps.find(cp);
        if (it == bitmaps.end()) {
            std::fprintf(stderr, "gen_font: warning: U+%04X is not in %s, drawn as '?'\n", unsigned(cp),
                         hex_path.c_str());
            it = bitmaps.find('?');
        }
        const Bitmap &bm = it->second;
        g.advance = bm.width;
        int x0 = bm.width, y0 = 16, x1 = -1, y1 = -1;
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < bm.width; x++) {
                if (!bm.ink[size_t(y * bm.width + x)]) continue;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
        if (x1 >= 0) {
            g.offset_x = x0;
            g.offset_y = y0;
            g.width = x1 - x0 + 1;
            g.height = y1 - y0 + 1;
            for (int y = 0; y < g.height; y++) {
                for (int x = 0; x < g.width; x++) {
                    if (!bm.ink[size_t((y0 + y) * bm.width + x0 + x)]) continue;
                    ink[size_t(g.y + y) * size_t(atlas_w) + size_t(g.x + x)] = 1;
                }
            }
        }
        glyphs.push_back(g);
    }

    std::string table;
    put_le32(table, count);
    for (const Glyph &g : glyphs) {
        for (int v : {g.codepoint, g.x, g.y, g.width, g.height, g.offset_x, g.offset_y, g.advance}) {
            put_le32(table, v);
        }
    }

    if (!write_png_mask(out_dir + "/locales.png", atlas_w, atlas_h, ink)) {
        std::fprintf(stderr, "gen_font: cannot write %s/locales.png\n", out_dir.c_str());
        return 1;
    }
    if (!write_file(out_dir + "/locales.dat", table)) {
        std::fprintf(stderr, "gen_font: cannot write %s/locales.dat\n", out_dir.c_str());
        return 1;
    }
    const std::string plane = pack_plane(bitmaps);
    if (!write_file(out_dir + "/plane.dat", plane)) {
        std::fprintf(stderr, "gen_font: cannot write %s/plane.dat\n", out_dir.c_str());
        return 1;
    }
    std::printf("gen_font: %d glyphs, atlas %dx%d; plane %zu bytes\n", count, atlas_w, atlas_h, plane.size());
    return 0;
}
