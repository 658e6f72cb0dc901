// The compiled-in files and icons: every picture, sound, font atlas, interface
// text and colour theme lives in the program image as a table of named byte
// blocks, generated at build time. The tables are the program's; it hands
// them to the toolkit once at start (kovra_use_assets), and the toolkit's
// themes, icons and pictures are looked up in them. This header is the whole
// lookup surface.
#pragma once

#include <cstdint>

#include "plat.h"

// One compiled-in file. The path is relative to the program's data folder.
struct AssetEntry {
    const char *path;
    const char *mime;
    const unsigned char *data;
    std::uint64_t size;
};

// One compiled-in icon: an 8-bit RGBA PNG. The id doubles as the code of the
// vector glyph drawn in its place when the picture cannot be used.
struct IconEntry {
    int id;
    const char *name;
    const unsigned char *data;
    std::uint64_t size;
};

// One icon drawn for one edge length: an 8-bit RGBA PNG of edge x edge
// pixels, made at build time from the icon's shapes. "velumo" is the
// application icon the window carries.
struct IconPicture {
    const char *name;
    int edge;
    const unsigned char *data;
    std::uint64_t size;
};

// The program's tables (read-only, in the program image). Files are in byte
// order of their paths.
struct KovraAssets {
    const AssetEntry *files;
    int file_count;
    const IconEntry *icons;
    int icon_count;
    const IconPicture *pictures;
    int picture_count;
};

// Makes these the tables every lookup below searches; before the first call
// there are none, and lookups find nothing.
void kovra_use_assets(const KovraAssets &assets);
// The tables handed over (all empty before kovra_use_assets).
const KovraAssets &kovra_assets();

// The lookup key of a path: a suffix of it, starting at its "locales/",
// "themes/" or "assets/" part, so that "lib/kovra/themes/sky.ini" and
// "themes/sky.ini" name the same file. Never null; "" for a null path.
const char *kovra_asset_key(const char *path);
// The first row whose key equals the key of path; null when none does.
const AssetEntry *kovra_asset_find(const char *path);
// The tail of path from its last '.', dot included; "" without a dot or path.
const char *kovra_asset_extension(const char *path);
// A malloc'd copy of the file's bytes plus a terminating zero byte; the
// caller frees it with free(). Null when missing or out of memory.
char *kovra_asset_text(const char *path);
// A texture of "assets/<name>", its canvas grown to powers of two with the
// picture at the top-left. Id 0 on failure.
Texture2D kovra_load_image(const char *name);
// Decodes picture bytes of the given file type (".jpg", ".png") into a texture
// on a canvas grown to powers of two, the picture at its top-left; the body of
// kovra_load_image for callers that hold the bytes themselves. Id 0 on failure.
Texture2D kovra_texture_from_picture(const char *file_type, const unsigned char *data, std::uint64_t size);
// The icon whose name equals name byte for byte; null when none does.
const IconEntry *kovra_icon_find(const char *name);
// A texture decoded from the icon's PNG (never padded). Id 0 on failure.
Texture2D kovra_icon_texture(const IconEntry *entry);
// The icon of a file name: "gear.png" and "gear" give the same texture.
Texture2D kovra_load_icon(const char *file_name);
// The picture of icon `name` made for `edge` pixels, or failing that the one
// of the nearest edge (the larger on a tie); null for an unknown name.
const IconPicture *kovra_icon_picture(const char *name, int edge);
// What to draw for an icon texture (one made by kovra_icon_texture) in an
// edge x edge square: the icon's own picture for that edge, decoded once per
// window and kept; the texture itself when it already has that size, when it
// is not an icon's, or when no picture can be made.
Texture2D kovra_icon_for_edge(Texture2D icon, int edge);
