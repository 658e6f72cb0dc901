// The compiled-in tables: the lookup key rules, finding files and icons, text
// copies, and that the generated table holds exactly the program's data files
// with the bytes that are on disk. Data files written by other parts of the
// project may still be missing; a row is required as soon as its file exists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "assets/asset_table.h"

namespace {

// One file that may be compiled in. The path is compared byte for byte with a table row's path, so
// it is the full path from the project's root and not the shortened lookup key.
struct ExpectedFile {
    const char *path;
    const char *mime;
};

// The list is used in both directions: a table row whose path is not here fails the test, while an
// entry here whose file is not on disk is passed over. A new data file therefore needs an entry
// here with its mime type. The list is scanned linearly, so its own order does not matter to the
// tests.
const ExpectedFile kExpectedFiles[] = {
    {"assets/angel.jpg", "image/jpeg"},
    {"assets/begin.jpg", "image/jpeg"},
    {"assets/fonts/locales.dat", "text/plain"},
    {"assets/fonts/locales.png", "image/png"},
    {"assets/fonts/plane.dat", "application/octet-stream"},
    {"assets/sounds/bell.ogg", "audio/ogg"},
    {"assets/sounds/breath-in.ogg", "audio/ogg"},
    {"assets/sounds/breath-out.ogg", "audio/ogg"},
    {"assets/voice/clips.txt", "text/plain"},
    {"assets/voice/cs.ogg", "audio/ogg"},
    {"assets/voice/de.ogg", "audio/ogg"},
    {"assets/voice/en.ogg", "audio/ogg"},
    {"assets/voice/es.ogg", "audio/ogg"},
    {"assets/voice/fr.ogg", "audio/ogg"},
    {"assets/voice/id.ogg", "audio/ogg"},
    {"assets/voice/ja.ogg", "audio/ogg"},
    {"assets/voice/ko.ogg", "audio/ogg"},
    {"assets/voice/pt.ogg", "audio/ogg"},
    {"assets/voice/zh.ogg", "audio/ogg"},
    {"lib/kovra/themes/cherry.ini", "text/plain"},
    {"lib/kovra/themes/cherry_dark.ini", "text/plain"},
    {"lib/kovra/themes/forest.ini", "text/plain"},
    {"lib/kovra/themes/forest_dark.ini", "text/plain"},
    {"lib/kovra/themes/lavender.ini", "text/plain"},
    {"lib/kovra/themes/lavender_dark.ini", "text/plain"},
    {"lib/kovra/themes/ocean.ini", "text/plain"},
    {"lib/kovra/themes/ocean_dark.ini", "text/plain"},
    {"lib/kovra/themes/sky.ini", "text/plain"},
    {"lib/kovra/themes/sky_dark.ini", "text/plain"},
    {"lib/kovra/themes/sunset.ini", "text/plain"},
    {"lib/kovra/themes/sunset_dark.ini", "text/plain"},
    {"locales/cs.txt", "text/plain"},
    {"locales/de.txt", "text/plain"},
    {"locales/en.txt", "text/plain"},
    {"locales/es.txt", "text/plain"},
    {"locales/fr.txt", "text/plain"},
    {"locales/id.txt", "text/plain"},
    {"locales/index.txt", "text/plain"},
    {"locales/ja.txt", "text/plain"},
    {"locales/ko.txt", "text/plain"},
    {"locales/pt.txt", "text/plain"},
    {"locales/zh.txt", "text/plain"},
    {"tools/voice_phrases.txt", "text/plain"},
};

// Reads in binary mode so that sizes and bytes can be compared exactly. Returns false, leaving out
// untouched, when the file cannot be opened; an empty file gives true and an empty string.
bool read_disk(const std::string &path, std::string &out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Where the build takes each file from: the font is generated into the
// build tree, everything else comes from the source tree.
std::string disk_path(const std::string &path) {
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    // "assets/fonts/plane.dat" and "assets/voice/en.ogg" are looked up in the generated tree,
    // "assets/sounds/bell.ogg" in the source tree.
    if (path.rfind("assets/fonts/", 0) == 0 || path.rfind("assets/voice/", 0) == 0)
        return std::string(VELUMO_GEN_DIR) + "/" + path;
    return std::string(VELUMO_SOURCE_DIR) + "/" + path;
}

// PNG header facts: width, height, bit depth and colour type from IHDR.
struct PngHeader {
    // Stays false unless the signature and the IHDR tag both match; the other fields mean
    // something only when it is true.
    bool ok = false;
    int width = 0, height = 0, depth = 0, color_type = 0;
};

// Reads the fixed start of a PNG without decoding it. The 33 bytes asked for are the 8 of the
// signature plus the whole IHDR chunk: 4 of length, 4 of type, 13 of data and 4 of checksum.
PngHeader png_header(const unsigned char *data, std::uint64_t size) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PngHeader h;
    // The null and size tests must come first, because both memcmp calls and the reads below rely
    // on them.
    if (!data || size < 33 || std::memcmp(data, kSignature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0) return h;
    // PNG stores its numbers with the high byte first. Each byte is made unsigned before the shift
    // so that a high bit moved up by 24 does not overflow a signed int. Bytes 0, 0, 0, 24 give 24.
    auto be32 = [&](int at) {
        return int((unsigned(data[at]) << 24) | (unsigned(data[at + 1]) << 16) | (unsigned(data[at + 2]) << 8) |
                   unsigned(data[at + 3]));
    };
    h.ok = true;
    h.width = be32(16);
    h.height = be32(20);
    // The IHDR data starts at 16, after the signature, length and type: width at 16, height at 20,
    // then one byte each for depth and colour type.
    h.depth = data[24];
    h.color_type = data[25];
    return h;
}

// The cases pin which folder name wins when a path holds two: "locales/" is kept both after
// "themes/" and before "assets/", and "themes/" is kept over an "assets/" in front of it. A path
// with none of these folders keeps its text apart from leading "./" and slashes.
TEST(AssetKey, FollowsThePathRules) {
    struct Case {
        const char *path;
        const char *key;
    };
    const Case cases[] = {
        {"lib/kovra/themes/sky.ini", "themes/sky.ini"},
        {"themes/sky.ini", "themes/sky.ini"},
        {"./assets/angel.jpg", "assets/angel.jpg"},
        {"/assets/angel.jpg", "assets/angel.jpg"},
        {"assets/angel.jpg", "assets/angel.jpg"},
        {"x/themes/locales/a.txt", "locales/a.txt"},
        {"x/assets/themes/a.ini", "themes/a.ini"},
        {"x/locales/assets/a.txt", "locales/assets/a.txt"},
        {"data/assets/sounds/bell.ogg", "assets/sounds/bell.ogg"},
        {"assets/fonts/locales.dat", "assets/fonts/locales.dat"}, // "/locales." is no folder
        {"././//assets/b.jpg", "assets/b.jpg"},
        {".//locales/en.txt", "locales/en.txt"},
        {"//locales/en.txt", "locales/en.txt"},
        {"/./assets", "./assets"}, // leading slashes end the prefix loop
        {".hidden/file", ".hidden/file"},
        {"../assets/a.jpg", "assets/a.jpg"},
        {"angel.jpg", "angel.jpg"},
        {"", ""},
    };
    for (const Case &c : cases) EXPECT_STREQ(kovra_asset_key(c.path), c.key) << "path: " << c.path;
    // A null path gives an empty string and not null, so the result can be compared as text
    // without a check.
    EXPECT_STREQ(kovra_asset_key(nullptr), "");
}

// The search runs over the whole path and not just its last part, which is why "dir.d/file" gives
// ".d/file". Without a dot, or for null, the result is an empty string.
TEST(AssetExtension, IsTheTailFromTheLastDot) {
    EXPECT_STREQ(kovra_asset_extension("assets/sounds/bell.ogg"), ".ogg");
    EXPECT_STREQ(kovra_asset_extension("assets/fonts/locales.dat"), ".dat");
    EXPECT_STREQ(kovra_asset_extension("archive.tar.gz"), ".gz");
    EXPECT_STREQ(kovra_asset_extension("dir.d/file"), ".d/file");
    EXPECT_STREQ(kovra_asset_extension("README"), "");
    EXPECT_STREQ(kovra_asset_extension(""), "");
    EXPECT_STREQ(kovra_asset_extension(nullptr), "");
}

TEST(AssetFind, MatchesByKeyAndNothingElse) {
    EXPECT_EQ(kovra_asset_find(nullptr), nullptr);
    EXPECT_EQ(kovra_asset_find(""), nullptr);
    EXPECT_EQ(kovra_asset_find("assets/none.jpg"), nullptr);
    EXPECT_EQ(kovra_asset_find("locales/EN.txt"), nullptr); // case-sensitive
    // A key is only ever shortened: nothing puts the missing "assets/" back, so this path does not
    // reach the row for "assets/fonts/locales.png".
    EXPECT_EQ(kovra_asset_find("fonts/locales.png"), nullptr);

    const AssetEntry *font = kovra_asset_find("assets/fonts/locales.png");
    ASSERT_NE(font, nullptr) << "the generated font is always in the table";
    // Comparing pointers shows that each spelling leads to the very same row and not merely to an
    // equal one.
    EXPECT_EQ(kovra_asset_find("./assets/fonts/locales.png"), font);
    EXPECT_EQ(kovra_asset_find("/somewhere/assets/fonts/locales.png"), font);

    const AssetEntry *theme = kovra_asset_find("lib/kovra/themes/ocean_dark.ini");
    // A skip returns from the test at once, so the checks that need no theme file have to stand
    // above it.
    if (!theme) GTEST_SKIP() << "theme files not written yet";
    EXPECT_STREQ(theme->path, "lib/kovra/themes/ocean_dark.ini");
    // The row keeps its full path, yet the short form finds it, because both are reduced to the
    // key "themes/ocean_dark.ini".
    EXPECT_EQ(kovra_asset_find("themes/ocean_dark.ini"), theme);
    EXPECT_EQ(kovra_asset_find("/usr/share/themes/ocean_dark.ini"), theme);
}

TEST(AssetText, CopiesTheBytesWithATerminatingZero) {
    EXPECT_EQ(kovra_asset_text(nullptr), nullptr);
    EXPECT_EQ(kovra_asset_text("locales/none.txt"), nullptr);

    const AssetEntry *entry = kovra_asset_find("locales/index.txt");
    if (!entry) GTEST_SKIP() << "locales/index.txt not written yet";
    char *text = kovra_asset_text("locales/index.txt");
    ASSERT_NE(text, nullptr);
    // The size of locales/index.txt is pinned here and used in the two checks below, so a change
    // to that file's length means changing 130 in all three places.
    EXPECT_EQ(entry->size, 130u);
    EXPECT_EQ(std::memcmp(text, entry->data, 130), 0);
    // Index 130 is one past the file's last byte, a place that exists only in the copy.
    EXPECT_EQ(text[130], '\0');
    EXPECT_NE(text, reinterpret_cast<const char *>(entry->data)) << "a copy the caller owns";
    std::free(text);
}

TEST(AssetTable, HoldsExactlyTheDataFilesInByteOrder) {
    // Rows in strict byte order of their paths, each one of the known files.
    for (int i = 0; i < velumo_assets.file_count; i++) {
        const AssetEntry &row = velumo_assets.files[i];
        if (i > 0) {
            // Demanding strictly less, not less or equal, also rules out two rows with the same
            // path.
            EXPECT_LT(std::strcmp(velumo_assets.files[i - 1].path, row.path), 0) << row.path;
        }
        bool known = false;
        for (const ExpectedFile &f : kExpectedFiles) {
            if (std::strcmp(f.path, row.path) == 0) {
                known = true;
                EXPECT_STREQ(row.mime, f.mime) << row.path;
            }
        }
        EXPECT_TRUE(known) << "unexpected row " << row.path;
    }
    // Every file that exists is in the table with its bytes on disk.
    int present = 0;
    for (const ExpectedFile &f : kExpectedFiles) {
        std::string bytes;
        // A file that is not there yet is left out of the count, so the comparison with file_count
        // below still holds for a partial tree.
        if (!read_disk(disk_path(f.path), bytes)) continue;
        present++;
        const AssetEntry *row = kovra_asset_find(f.path);
        ASSERT_NE(row, nullptr) << f.path << " exists but is not compiled in";
        // This has to stop the test on a mismatch, since the memcmp below reads bytes.size() bytes
        // from the row.
        ASSERT_EQ(row->size, bytes.size()) << f.path;
        EXPECT_EQ(std::memcmp(row->data, bytes.data(), bytes.size()), 0) << f.path;
    }
    // The rows are distinct and known, and each file on disk was found among them, so equal counts
    // mean that no row is left over without its file.
    EXPECT_EQ(velumo_assets.file_count, present);
    // The skip comes last, after the checks have run on the files that exist; an incomplete set
    // then shows as skipped instead of passed.
    if (present < int(std::size(kExpectedFiles))) {
        GTEST_SKIP() << present << " of " << std::size(kExpectedFiles) << " data files exist so far";
    }
}

// Checks the table's ids by themselves first, then each listed icon against its generated PNG. The
// ids are written out here, so renumbering an icon fails even if the table stays consistent.
TEST(IconTable, HoldsTheRequestedIconsWithTheirIdsAndSizes) {
    struct Icon {
        const char *name;
        int id;
        int pixels;
    };
    const Icon icons[] = {
        {"gear", 10, 16},   {"x", 65, 16},     {"manual", 21, 32}, {"return", 34, 16},   {"backward", 1, 16},
        {"forward", 9, 16}, {"play", 29, 16},  {"pause", 27, 16},  {"stat", 46, 16},     {"trash", 58, 16},
        {"pencil", 28, 16}, {"save", 38, 16},  {"discord", 4, 16}, {"telegram", 50, 16}, {"btc", 2, 16},
        {"monero", 24, 16}, {"globe", 12, 16}, {"sound0", 40, 24}, {"sound1", 41, 24},   {"sound2", 42, 24},
        {"sound3", 43, 24},
    };
    for (int i = 0; i < velumo_assets.icon_count; i++) {
        const IconEntry &row = velumo_assets.icons[i];
        EXPECT_GE(row.id, 1);
        EXPECT_LE(row.id, 66);
        // Comparing each row with the ones before it covers every pair once and proves that no id
        // is used twice.
        for (int j = 0; j < i; j++) EXPECT_NE(velumo_assets.icons[j].id, row.id) << row.name;
    }
    int present = 0;
    for (const Icon &icon : icons) {
        std::string bytes;
        if (!read_disk(std::string(VELUMO_GEN_DIR) + "/icons/" + icon.name + ".png", bytes)) continue;
        present++;
        const IconEntry *row = kovra_icon_find(icon.name);
        ASSERT_NE(row, nullptr) << icon.name;
        EXPECT_EQ(row->id, icon.id) << icon.name;
        ASSERT_EQ(row->size, bytes.size()) << icon.name;
        PngHeader h = png_header(row->data, row->size);
        ASSERT_TRUE(h.ok) << icon.name;
        EXPECT_EQ(h.width, icon.pixels) << icon.name;
        EXPECT_EQ(h.height, icon.pixels) << icon.name;
        EXPECT_EQ(h.depth, 8) << icon.name;
        // Colour type 6 is PNG's truecolour with alpha; with a depth of 8 that makes four bytes
        // per pixel.
        EXPECT_EQ(h.color_type, 6) << icon.name << " must be RGBA";
    }
    EXPECT_EQ(velumo_assets.icon_count, present);
    if (present < int(std::size(icons))) GTEST_SKIP() << present << " of 21 icons exist so far";
}

// Every icon and sized picture row carries the bytes of the file it was made
// from, whole: the assembler includes them, so a wrong path, an offset or a
// stale size would show here.
TEST(IconTable, EveryPictureHoldsTheBytesOfItsFile) {
    const std::string gen = VELUMO_GEN_DIR;
    // Returns an AssertionResult instead of a bool so that EXPECT_TRUE prints which file differs
    // and how. The sizes are compared before the bytes, which keeps memcmp within both blocks.
    auto same_as_disk = [](const std::string &disk, const unsigned char *data, std::uint64_t size) {
        std::string bytes;
        if (!read_disk(disk, bytes)) return ::testing::AssertionFailure() << disk << " cannot be read";
        if (size != bytes.size())
            return ::testing::AssertionFailure()
                   << disk << ": " << size << " bytes compiled in, " << bytes.size() << " on disk";
        if (std::memcmp(data, bytes.data(), bytes.size()) != 0)
            return ::testing::AssertionFailure() << disk << ": the bytes differ";
        return ::testing::AssertionSuccess();
    };
    // The loop starts from the table and not from the disk, so here a row whose file cannot be
    // read is a failure and not a skip.
    for (int i = 0; i < velumo_assets.icon_count; i++) {
        const IconEntry &row = velumo_assets.icons[i];
        EXPECT_TRUE(same_as_disk(gen + "/icons/" + row.name + ".png", row.data, row.size));
    }
    int app_icons = 0;
    for (int i = 0; i < velumo_assets.picture_count; i++) {
        const IconPicture &row = velumo_assets.pictures[i];
        std::string edge = std::to_string(row.edge);
        bool app = std::strcmp(row.name, "velumo") == 0;
        app_icons += app;
        std::string disk =
            app ? gen + "/app-icon/velumo-" + edge + ".png" : gen + "/icons/" + row.name + "@" + edge + ".png";
        EXPECT_TRUE(same_as_disk(disk, row.data, row.size));
    }
    EXPECT_EQ(app_icons, 5) << "the window's icon at 16, 32, 48, 64 and 128 pixels";
}

#if defined(__SANITIZE_ADDRESS__)
// The blocks come from the assembler, not from compiled arrays with their
// redzones; the sanitizer build still reports a read one byte past a file's
// end, in the first, a middle and the last block.
TEST(AssetGuardDeathTest, AReadPastAFilesEndIsReported) {
    // The threadsafe style runs the test binary again for each death check instead of continuing
    // in a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The last picture is indexed with picture_count - 1 below, which needs at least one row.
    ASSERT_GT(velumo_assets.picture_count, 0);
    const unsigned char *ends[] = {
        velumo_assets.files[0].data + velumo_assets.files[0].size,
        velumo_assets.files[velumo_assets.file_count / 2].data + velumo_assets.files[velumo_assets.file_count / 2].size,
        velumo_assets.pictures[velumo_assets.picture_count - 1].data +
            velumo_assets.pictures[velumo_assets.picture_count - 1].size,
    };
    for (const unsigned char *end : ends) {
        // Volatile keeps the otherwise unused read from being dropped. It runs outside the death
        // check, so a guard that begins one byte too early ends the test here.
        volatile unsigned char last = *(end - 1); // the file's own last byte stays readable
        (void)last;
        // The read happens in a child process, which must die with "AddressSanitizer" in its error
        // output; the parent then goes on to the next block.
        EXPECT_DEATH(
            {
                volatile unsigned char past = *end;
                (void)past;
            },
            "AddressSanitizer");
    }
}
#endif

// Both ends count, so each icon needs 85 pictures, from 12 to 96 pixels.
TEST(IconPictures, EveryIconIsDrawnAtEveryEdgeOfTheBuiltRange) {
    for (int i = 0; i < velumo_assets.icon_count; i++) {
        const char *name = velumo_assets.icons[i].name;
        for (int edge = 12; edge <= 96; edge++) {
            const IconPicture *p = kovra_icon_picture(name, edge);
            ASSERT_NE(p, nullptr) << name;
            // The edge must be the one asked for: a nearest size in its place would fail here, and
            // the header below confirms that the image itself has it.
            EXPECT_EQ(p->edge, edge) << name;
            PngHeader h = png_header(p->data, p->size);
            ASSERT_TRUE(h.ok) << name << " at " << edge;
            EXPECT_EQ(h.width, edge) << name;
            EXPECT_EQ(h.height, edge) << name;
            EXPECT_EQ(h.color_type, 6) << name << " must be RGBA";
        }
    }
}

// Neither a file name, another letter case nor a prefix such as "gea" for "gear" may match.
TEST(IconFind, MatchesTheNameExactly) {
    EXPECT_EQ(kovra_icon_find(nullptr), nullptr);
    EXPECT_EQ(kovra_icon_find(""), nullptr);
    EXPECT_EQ(kovra_icon_find("x.png"), nullptr);
    EXPECT_EQ(kovra_icon_find("X"), nullptr);
    EXPECT_EQ(kovra_icon_find("gea"), nullptr);
    const IconEntry *x = kovra_icon_find("x");
    if (!x) GTEST_SKIP() << "icons not drawn yet";
    EXPECT_EQ(x->id, 65);
    // A null name gives a texture with id 0 and needs no icon row.
    EXPECT_EQ(kovra_icon_texture(nullptr).id, 0u);
}

} // namespace
