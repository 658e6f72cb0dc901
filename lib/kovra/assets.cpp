// Lookups over the compiled-in file and icon tables, and the turning of their
// pictures into textures. The tables themselves are generated at build time;
// these functions only scan them, so a missing file is a null, never an error.
#include "assets.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Which icon each texture made by kovra_icon_texture shows, and the sized
// pictures decoded so far; both belong to the window they were made in, so a
// new window (tests open many) starts them afresh.
struct IconTextureName {
    unsigned int id;
    int width; // a texture made later under a freed icon's id is told apart by its size
    const char *name;
};
struct SizedIcon {
    const char *name;
    int edge;
    Texture2D texture; // id 0: could not be made; not tried again
};
struct IconCache {
    int generation = -1;
    std::vector<IconTextureName> names;
    std::vector<SizedIcon> sized;
};
IconCache g_icons;

IconCache &icon_cache() {
    int generation = plat::window_generation();
    if (g_icons.generation != generation) {
        g_icons.names.clear();
        g_icons.sized.clear();
        g_icons.generation = generation;
    }
    return g_icons;
}

Texture2D texture_from_image(Image image) {
    Texture2D texture{};
    if (!image.data) return texture;
    texture = plat::load_texture_from_image(image);
    plat::unload_image(image);
    if (texture.id != 0) plat::set_texture_filter(texture, plat::TEXTURE_FILTER_POINT);
    return texture;
}

} // namespace

const char *kovra_asset_key(const char *path) {
    if (!path) return "";
    const char *p = path;
    for (;;) {
        if (p[0] == '.' && p[1] == '/') {
            p += 2;
            continue;
        }
        if (p[0] != '.') {
            while (*p == '/') p++;
        }
        break;
    }
    // The data folder's top-level parts, always tried in this order, so a
    // path naming more than one of them has one key wherever it is looked up.
    static const char *const kParts[] = {"/locales/", "/themes/", "/assets/"};
    for (const char *part : kParts) {
        const char *hit = std::strstr(p, part);
        if (hit) return hit + 1;
    }
    return p;
}

namespace {
KovraAssets g_assets{};
} // namespace

void kovra_use_assets(const KovraAssets &assets) { g_assets = assets; }

const KovraAssets &kovra_assets() { return g_assets; }

const AssetEntry *kovra_asset_find(const char *path) {
    const char *key = kovra_asset_key(path);
    for (int i = 0; i < g_assets.file_count; i++) {
        const AssetEntry &row = g_assets.files[i];
        if (row.path && std::strcmp(kovra_asset_key(row.path), key) == 0) return &row;
    }
    return nullptr;
}

const char *kovra_asset_extension(const char *path) {
    if (!path) return "";
    const char *dot = std::strrchr(path, '.');
    return dot ? dot : "";
}

char *kovra_asset_text(const char *path) {
    const AssetEntry *entry = kovra_asset_find(path);
    if (!entry || !entry->data) return nullptr;
    if (entry->size >= SIZE_MAX) return nullptr;
    size_t size = static_cast<size_t>(entry->size);
    char *text = static_cast<char *>(std::malloc(size + 1));
    if (!text) return nullptr;
    std::memcpy(text, entry->data, size);
    text[size] = '\0';
    return text;
}

Texture2D kovra_load_image(const char *name) {
    Texture2D none{};
    if (!name) return none;
    char path[64];
    std::snprintf(path, sizeof path, "assets/%s", name);
    const AssetEntry *entry = kovra_asset_find(path);
    if (!entry) {
        plat::trace_log(plat::LOG_WARNING, "ASSETS: no compiled-in picture %s", path);
        return none;
    }
    return kovra_texture_from_picture(kovra_asset_extension(path), entry->data, entry->size);
}

Texture2D kovra_texture_from_picture(const char *file_type, const unsigned char *data, std::uint64_t size) {
    Texture2D none{};
    if (!data || size == 0 || size > INT_MAX) return none;
    // Older renderers want power-of-two textures; the picture stays at the
    // top-left so callers can cut it back out with a source rectangle.
    Texture2D texture = plat::load_texture_from_memory(file_type, data, static_cast<int>(size), true);
    if (texture.id != 0) plat::set_texture_filter(texture, plat::TEXTURE_FILTER_POINT);
    return texture;
}

const IconEntry *kovra_icon_find(const char *name) {
    if (!name) return nullptr;
    for (int i = 0; i < g_assets.icon_count; i++) {
        const IconEntry &row = g_assets.icons[i];
        if (row.name && std::strcmp(row.name, name) == 0) return &row;
    }
    return nullptr;
}

Texture2D kovra_icon_texture(const IconEntry *entry) {
    Texture2D none{};
    if (!entry || !entry->data || entry->size == 0 || entry->size > INT_MAX) return none;
    Image image = plat::load_image_from_memory(".png", entry->data, static_cast<int>(entry->size));
    Texture2D texture = texture_from_image(image);
    if (texture.id != 0 && entry->name) {
        IconCache &cache = icon_cache();
        for (IconTextureName &n : cache.names) {
            if (n.id == texture.id) {
                n.width = texture.width;
                n.name = entry->name;
                return texture;
            }
        }
        cache.names.push_back({texture.id, texture.width, entry->name});
    }
    return texture;
}

const IconPicture *kovra_icon_picture(const char *name, int edge) {
    if (!name) return nullptr;
    const IconPicture *best = nullptr;
    for (int i = 0; i < g_assets.picture_count; i++) {
        const IconPicture &row = g_assets.pictures[i];
        if (!row.name || std::strcmp(row.name, name) != 0) continue;
        if (!best) {
            best = &row;
            continue;
        }
        int d = row.edge > edge ? row.edge - edge : edge - row.edge;
        int best_d = best->edge > edge ? best->edge - edge : edge - best->edge;
        if (d < best_d || (d == best_d && row.edge > best->edge)) best = &row;
    }
    return best;
}

Texture2D kovra_icon_for_edge(Texture2D icon, int edge) {
    if (icon.id == 0 || edge <= 0 || (icon.width == edge && icon.height == edge)) return icon;
    IconCache &cache = icon_cache();
    const char *name = nullptr;
    for (const IconTextureName &n : cache.names) {
        if (n.id == icon.id && n.width == icon.width) name = n.name;
    }
    if (!name) return icon;
    for (const SizedIcon &s : cache.sized) {
        if (s.edge == edge && std::strcmp(s.name, name) == 0) return s.texture.id != 0 ? s.texture : icon;
    }
    SizedIcon made{name, edge, Texture2D{}};
    const IconPicture *picture = kovra_icon_picture(name, edge);
    if (picture && picture->data && picture->size > 0 && picture->size <= INT_MAX) {
        Image image = plat::load_image_from_memory(".png", picture->data, static_cast<int>(picture->size));
        made.texture = texture_from_image(image);
        // A picture of another edge is scaled when drawn: smoothly, since its
        // pixels no longer fall on the window's.
        if (made.texture.id != 0 && picture->edge != edge)
            plat::set_texture_filter(made.texture, plat::TEXTURE_FILTER_BILINEAR);
    }
    cache.sized.push_back(made);
    return made.texture.id != 0 ? made.texture : icon;
}

Texture2D kovra_load_icon(const char *file_name) {
    if (!file_name) return Texture2D{};
    char name[64];
    std::snprintf(name, sizeof name, "%s", file_name);
    // Only the exact lower-case ".png" is the file's extension; "x.PNG" is a
    // name of its own and finds nothing.
    char *dot = std::strrchr(name, '.');
    if (dot && std::strcmp(dot, ".png") == 0) *dot = '\0';
    return kovra_icon_texture(kovra_icon_find(name));
}
