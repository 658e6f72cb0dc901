// Build-time generator of the compiled-in tables. The bytes go into the
// program through the assembler: an assembly file that includes every data
// file and icon whole (.incbin), so no compiler parses megabytes of numbers,
// and a small C++ source with the tables of names, types, sizes and the
// symbols the assembler defines. The program reads no data from disk at run
// time and always ships exactly these files.
//
// Usage: gen_assets <source dir> <generated font dir> <generated icon dir>
//                   <generated application icon dir> <output .cpp> <output .S>
//                   [--allow-missing]
// Without --allow-missing a missing file is an error; with it, the row is left
// out with a warning (while the data files are still being written).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

// Every block starts on this boundary and is followed by a guard of this many
// bytes: the blocks carry no redzones of their own, so the sanitizer build
// marks each guard unreadable (see the table source) and a read past the end
// of one file is reported instead of running into the next.
constexpr int kBlockAlign = 16;
constexpr int kGuardBytes = 32;

// A C++ string literal of s.
std::string quoted(const std::string &s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

// The two generated texts: the assembler's blocks and the C++ tables.
struct Output {
    std::string assembly;
    std::string declarations; // the block symbols, for the C++ tables
    int blocks = 0;

    // Includes the file at disk whole as one block, checks at assembly time
    // that it still has the size read now (a table never outlives its file),
    // and returns the block's symbol.
    std::string add_block(const std::string &disk, size_t size) {
        std::string symbol = "velumo_asset_" + std::to_string(blocks++);
        std::string n = std::to_string(size);
        std::error_code ec;
        std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(disk), ec);
        if (ec) full = std::filesystem::absolute(disk);
        assembly += "\t.globl " + symbol + "\n\t.hidden " + symbol + "\n\t.type " + symbol + ", @object\n";
        assembly += "\t.balign " + std::to_string(kBlockAlign) + "\n" + symbol + ":\n";
        assembly += "\t.incbin " + quoted(full.string()) + "\n";
        assembly += "\t.size " + symbol + ", . - " + symbol + "\n";
        assembly += "\t.if . - " + symbol + " - " + n + "\n\t.error " +
                    quoted(full.string() + " changed size after its table was written: rebuild") + "\n\t.endif\n";
        assembly += "\t.space " + std::to_string(kGuardBytes) + "\n";
        declarations += "extern \"C\" const unsigned char " + symbol + "[];\n";
        return symbol;
    }
};

bool write_whole(const std::string &path, const std::string &text) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) {
            std::fprintf(stderr, "gen_assets: cannot write %s\n", tmp.c_str());
            return false;
        }
        f << text;
        if (!f) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: gen_assets <source dir> <font dir> <icon dir> <app icon dir> <output.cpp> "
                             "<output.S> [--allow-missing]\n");
        return 2;
    }
    const std::string source_dir = argv[1];
    const std::string font_dir = argv[2];
    const std::string icon_dir = argv[3];
    const std::string app_icon_dir = argv[4];
    const std::string out_path = argv[5];
    const std::string asm_path = argv[6];
    const bool allow_missing = argc > 7 && std::strcmp(argv[7], "--allow-missing") == 0;

    for (size_t i = 1; i < std::size(kFiles); i++) {
        if (std::strcmp(kFiles[i - 1].path, kFiles[i].path) >= 0) {
            std::fprintf(stderr, "gen_assets: file table out of byte order at %s\n", kFiles[i].path);
            return 1;
        }
    }

    Output out;
    int missing = 0;
    // The block of one file, or an empty symbol when it cannot be read.
    auto block = [&](const std::string &disk, size_t &size) -> std::string {
        std::string bytes;
        if (!read_file(disk, bytes)) {
            std::fprintf(stderr, "gen_assets: %s: missing %s\n", allow_missing ? "warning" : "error", disk.c_str());
            missing++;
            return "";
        }
        size = bytes.size();
        return out.add_block(disk, size);
    };

    std::vector<std::string> file_rows;
    for (const FileRow &row : kFiles) {
        // Generated rows keep their path below the generated folder, two levels above the font's.
        std::string disk = row.generated ? font_dir + "/../../" + row.path : source_dir + "/" + row.path;
        size_t size = 0;
        std::string symbol = block(disk, size);
        if (symbol.empty()) continue;
        file_rows.push_back("    {" + quoted(row.path) + ", " + quoted(row.mime) + ", " + symbol + ", " +
                            std::to_string(size) + "u},\n");
    }

    std::vector<std::string> icon_rows;
    for (const IconRow &row : kIcons) {
        size_t size = 0;
        std::string symbol = block(icon_dir + "/" + row.name + ".png", size);
        if (symbol.empty()) continue;
        icon_rows.push_back("    {" + std::to_string(row.id) + ", " + quoted(row.name) + ", " + symbol + ", " +
                            std::to_string(size) + "u},\n");
    }

    // Every icon drawn at each edge the interface may ask for, and the
    // application icon at each size the window carries.
    std::vector<std::string> picture_rows;
    auto add_picture = [&](const std::string &name, int edge, const std::string &disk) {
        size_t size = 0;
        std::string symbol = block(disk, size);
        if (symbol.empty()) return;
        picture_rows.push_back("    {" + quoted(name) + ", " + std::to_string(edge) + ", " + symbol + ", " +
                               std::to_string(size) + "u},\n");
    };
    for (const IconRow &row : kIcons) {
        for (int edge = icon_sizes::kMinEdge; edge <= icon_sizes::kMaxEdge; edge++)
            add_picture(row.name, edge, icon_dir + "/" + row.name + "@" + std::to_string(edge) + ".png");
    }
    for (int edge : icon_sizes::kWindowIconEdges)
        add_picture("velumo", edge, app_icon_dir + "/velumo-" + std::to_string(edge) + ".png");
    if (missing > 0 && !allow_missing) return 1;

    std::string assembly = "# Generated by tools/gen_assets from the data files; do not edit.\n"
                           "\t.section .rodata.velumo_assets,\"a\",@progbits\n";
    assembly += out.assembly;
    // The blocks are data only: the program's stack stays non-executable.
    assembly += "\t.section .note.GNU-stack,\"\",@progbits\n";

    std::string cpp;
    cpp += "// Generated by tools/gen_assets from the data files; do not edit.\n";
    cpp += "#include \"assets/asset_table.h\"\n\n";
    cpp += "#if defined(__SANITIZE_ADDRESS__)\n#define VELUMO_ASSET_GUARDS 1\n#elif defined(__has_feature)\n";
    cpp += "#if __has_feature(address_sanitizer)\n#define VELUMO_ASSET_GUARDS 1\n#endif\n#endif\n";
    cpp += "#ifdef VELUMO_ASSET_GUARDS\n#include <sanitizer/asan_interface.h>\n#endif\n\n";
    cpp += "// The blocks, defined by the assembler (" + std::filesystem::path(asm_path).filename().string() + ").\n";
    cpp += out.declarations;
    cpp += "\nnamespace {\n\n";
    // A table with no rows still needs one element; the count says it is unused.
    cpp += "const AssetEntry file_rows[] = {\n";
    for (const std::string &r : file_rows) cpp += r;
    if (file_rows.empty()) cpp += "    {nullptr, nullptr, nullptr, 0u},\n";
    cpp += "};\n\nconst IconEntry icon_rows[] = {\n";
    for (const std::string &r : icon_rows) cpp += r;
    if (icon_rows.empty()) cpp += "    {0, nullptr, nullptr, 0u},\n";
    cpp += "};\n\nconst IconPicture picture_rows[] = {\n";
    for (const std::string &r : picture_rows) cpp += r;
    if (picture_rows.empty()) cpp += "    {nullptr, 0, nullptr, 0u},\n";
    cpp += "};\n\n";
    cpp += "#ifdef VELUMO_ASSET_GUARDS\n";
    cpp += "// The guard after each block is unreadable, as the redzone after a compiled\n";
    cpp += "// array would be: a read past a file's last byte is reported where it happens.\n";
    cpp += "template <typename Row> void poison_guards(const Row *rows, int count) {\n";
    cpp += "    for (int i = 0; i < count; i++) ASAN_POISON_MEMORY_REGION(rows[i].data + rows[i].size, " +
           std::to_string(kGuardBytes) + ");\n}\n";
    cpp += "[[maybe_unused]] const bool g_guards_poisoned = (poison_guards(file_rows, " +
           std::to_string(file_rows.size()) + "), poison_guards(icon_rows, " + std::to_string(icon_rows.size()) +
           "), poison_guards(picture_rows, " + std::to_string(picture_rows.size()) + "), true);\n";
    cpp += "#endif\n\n";
    cpp += "}  // namespace\n\n";
    cpp += "const KovraAssets velumo_assets = {file_rows, " + std::to_string(file_rows.size()) + ", icon_rows, " +
           std::to_string(icon_rows.size()) + ", picture_rows, " + std::to_string(picture_rows.size()) + "};\n";

    // The assembly first: the table source is what the build waits for.
    if (!write_whole(asm_path, assembly) || !write_whole(out_path, cpp)) return 1;
    std::printf("gen_assets: %zu files, %zu icons, %zu sized pictures\n", file_rows.size(), icon_rows.size(),
                picture_rows.size());
    return 0;
}
