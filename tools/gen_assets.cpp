// Build-time generator of the compiled-in tables: turns the program's data
// files and icons into one C++ source of byte arrays, so the program reads no
// data from disk at run time and always ships exactly these files.
//
// Usage: gen_assets <source dir> <generated font dir> <generated icon dir>
//                   <generated application icon dir> <output .cpp> [--allow-missing]
// Without --allow-missing a missing file is an error; with it, the row is left
// out with a warning (while the data files are still being written).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "icon_sizes.h"
#include "tool_files.h"

namespace {

struct FileRow {
    const char *path; // path in the table, relative to the data folder
    const char *mime;
    bool generated; // made by the build (the font), not in the source tree
};

// The file table, in byte order of the paths (checked at run of this tool).
const FileRow kFiles[] = {
    {"assets/angel.jpg", "image/jpeg", false},
    {"assets/begin.jpg", "image/jpeg", false},
    {"assets/fonts/locales.dat", "text/plain", true},
    {"assets/fonts/locales.png", "image/png", true},
    {"assets/fonts/plane.dat", "application/octet-stream", true},
    {"assets/sounds/bell.ogg", "audio/ogg", false},
    {"assets/sounds/breath-in.ogg", "audio/ogg", false},
    {"assets/sounds/breath-out.ogg", "audio/ogg", false},
    {"assets/voice/clips.txt", "text/plain", true},
    {"assets/voice/cs.ogg", "audio/ogg", true},
    {"assets/voice/de.ogg", "audio/ogg", true},
    {"assets/voice/en.ogg", "audio/ogg", true},
    {"assets/voice/es.ogg", "audio/ogg", true},
    {"assets/voice/fr.ogg", "audio/ogg", true},
    {"assets/voice/id.ogg", "audio/ogg", true},
    {"assets/voice/ja.ogg", "audio/ogg", true},
    {"assets/voice/ko.ogg", "audio/ogg", true},
    {"assets/voice/pt.ogg", "audio/ogg", true},
    {"assets/voice/zh.ogg", "audio/ogg", true},
    {"lib/kovra/themes/cherry.ini", "text/plain", false},
    {"lib/kovra/themes/cherry_dark.ini", "text/plain", false},
    {"lib/kovra/themes/forest.ini", "text/plain", false},
    {"lib/kovra/themes/forest_dark.ini", "text/plain", false},
    {"lib/kovra/themes/lavender.ini", "text/plain", false},
    {"lib/kovra/themes/lavender_dark.ini", "text/plain", false},
    {"lib/kovra/themes/ocean.ini", "text/plain", false},
    {"lib/kovra/themes/ocean_dark.ini", "text/plain", false},
    {"lib/kovra/themes/sky.ini", "text/plain", false},
    {"lib/kovra/themes/sky_dark.ini", "text/plain", false},
    {"lib/kovra/themes/sunset.ini", "text/plain", false},
    {"lib/kovra/themes/sunset_dark.ini", "text/plain", false},
    {"locales/cs.txt", "text/plain", false},
    {"locales/de.txt", "text/plain", false},
    {"locales/en.txt", "text/plain", false},
    {"locales/es.txt", "text/plain", false},
    {"locales/fr.txt", "text/plain", false},
    {"locales/id.txt", "text/plain", false},
    {"locales/index.txt", "text/plain", false},
    {"locales/ja.txt", "text/plain", false},
    {"locales/ko.txt", "text/plain", false},
    {"locales/pt.txt", "text/plain", false},
    {"locales/zh.txt", "text/plain", false},
    // The guidance's words, for the desktop's own voice to speak.
    {"tools/voice_phrases.txt", "text/plain", false},
};

struct IconRow {
    int id;
    const char *name;
};

// The icons the program requests, by id; the ids are also the codes of the
// vector glyphs drawn when an icon cannot be used.
const IconRow kIcons[] = {
    {1, "backward"}, {2, "btc"},     {4, "discord"}, {9, "forward"}, {10, "gear"},     {12, "globe"}, {21, "manual"},
    {24, "monero"},  {27, "pause"},  {28, "pencil"}, {29, "play"},   {34, "return"},   {38, "save"},  {40, "sound0"},
    {41, "sound1"},  {42, "sound2"}, {43, "sound3"}, {46, "stat"},   {50, "telegram"}, {58, "trash"}, {65, "x"},
};

void write_bytes(std::string &out, const std::string &name, const std::string &bytes) {
    out += "alignas(16) const unsigned char " + name + "[] = {";
    char buf[8];
    for (size_t i = 0; i < bytes.size(); i++) {
        if (i % 24 == 0) out += "\n";
        std::snprintf(buf, sizeof buf, "%u,", unsigned((unsigned char)bytes[i]));
        out += buf;
    }
    // An empty file still needs one element to be a valid array.
    if (bytes.empty()) out += "0";
    out += "\n};\n";
}

std::string quoted(const char *s) {
    std::string q = "\"";
    for (const char *p = s; *p; p++) {
        if (*p == '"' || *p == '\\') q += '\\';
        q += *p;
    }
    return q + "\"";
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: gen_assets <source dir> <font dir> <icon dir> <app icon dir> <output.cpp> "
                             "[--allow-missing]\n");
        return 2;
    }
    const std::string source_dir = argv[1];
    const std::string font_dir = argv[2];
    const std::string icon_dir = argv[3];
    const std::string app_icon_dir = argv[4];
    const std::string out_path = argv[5];
    const bool allow_missing = argc > 6 && std::strcmp(argv[6], "--allow-missing") == 0;

    for (size_t i = 1; i < std::size(kFiles); i++) {
        if (std::strcmp(kFiles[i - 1].path, kFiles[i].path) >= 0) {
            std::fprintf(stderr, "gen_assets: file table out of byte order at %s\n", kFiles[i].path);
            return 1;
        }
    }

    std::string out;
    out += "// Generated by tools/gen_assets from the data files; do not edit.\n";
    out += "#include \"assets/asset_table.h\"\n\nnamespace {\n";

    int missing = 0;
    std::vector<std::string> file_rows;
    for (size_t i = 0; i < std::size(kFiles); i++) {
        const FileRow &row = kFiles[i];
        // Generated rows keep their path below the generated folder, two levels above the font's.
        std::string disk = row.generated ? font_dir + "/../../" + row.path : source_dir + "/" + row.path;
        std::string bytes;
        if (!read_file(disk, bytes)) {
            std::fprintf(stderr, "gen_assets: %s: missing %s\n", allow_missing ? "warning" : "error", disk.c_str());
            missing++;
            continue;
        }
        std::string name = "file_" + std::to_string(i);
        write_bytes(out, name, bytes);
        file_rows.push_back("    {" + quoted(row.path) + ", " + quoted(row.mime) + ", " + name + ", " +
                            std::to_string(bytes.size()) + "u},\n");
    }

    std::vector<std::string> icon_rows;
    for (size_t i = 0; i < std::size(kIcons); i++) {
        const IconRow &row = kIcons[i];
        std::string disk = icon_dir + "/" + row.name + ".png";
        std::string bytes;
        if (!read_file(disk, bytes)) {
            std::fprintf(stderr, "gen_assets: %s: missing %s\n", allow_missing ? "warning" : "error", disk.c_str());
            missing++;
            continue;
        }
        std::string name = "icon_" + std::to_string(i);
        write_bytes(out, name, bytes);
        icon_rows.push_back("    {" + std::to_string(row.id) + ", " + quoted(row.name) + ", " + name + ", " +
                            std::to_string(bytes.size()) + "u},\n");
    }

    // Every icon drawn at each edge the interface may ask for, and the
    // application icon at each size the window carries.
    std::vector<std::string> picture_rows;
    auto add_picture = [&](const std::string &name, int edge, const std::string &disk) {
        std::string bytes;
        if (!read_file(disk, bytes)) {
            std::fprintf(stderr, "gen_assets: %s: missing %s\n", allow_missing ? "warning" : "error", disk.c_str());
            missing++;
            return;
        }
        std::string var = "picture_" + std::to_string(picture_rows.size());
        write_bytes(out, var, bytes);
        picture_rows.push_back("    {" + quoted(name.c_str()) + ", " + std::to_string(edge) + ", " + var + ", " +
                               std::to_string(bytes.size()) + "u},\n");
    };
    for (const IconRow &row : kIcons) {
        for (int edge = icon_sizes::kMinEdge; edge <= icon_sizes::kMaxEdge; edge++)
            add_picture(row.name, edge, icon_dir + "/" + row.name + "@" + std::to_string(edge) + ".png");
    }
    for (int edge : icon_sizes::kWindowIconEdges)
        add_picture("velumo", edge, app_icon_dir + "/velumo-" + std::to_string(edge) + ".png");
    if (missing > 0 && !allow_missing) return 1;

    // A table with no rows still needs one element; the count says it is unused.
    out += "const AssetEntry file_rows[] = {\n";
    for (const std::string &r : file_rows) out += r;
    if (file_rows.empty()) out += "    {nullptr, nullptr, nullptr, 0u},\n";
    out += "};\n\nconst IconEntry icon_rows[] = {\n";
    for (const std::string &r : icon_rows) out += r;
    if (icon_rows.empty()) out += "    {0, nullptr, nullptr, 0u},\n";
    out += "};\n\nconst IconPicture picture_rows[] = {\n";
    for (const std::string &r : picture_rows) out += r;
    if (picture_rows.empty()) out += "    {nullptr, 0, nullptr, 0u},\n";
    out += "};\n\n}  // namespace\n\n";
    out += "const KovraAssets velumo_assets = {file_rows, " + std::to_string(file_rows.size()) + ", icon_rows, " +
           std::to_string(icon_rows.size()) + ", picture_rows, " + std::to_string(picture_rows.size()) + "};\n";

    std::string tmp = out_path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) {
            std::fprintf(stderr, "gen_assets: cannot write %s\n", tmp.c_str());
            return 1;
        }
        f << out;
        if (!f) return 1;
    }
    if (std::rename(tmp.c_str(), out_path.c_str()) != 0) return 1;
    std::printf("gen_assets: %zu files, %zu icons, %zu sized pictures\n", file_rows.size(), icon_rows.size(),
                picture_rows.size());
    return 0;
}
