// File helpers on a temporary tree: nested directory creation, listings as
// sorted full paths, file names, and saving that replaces a file atomically
// and keeps the old content when the replacement cannot be made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plat.h"

namespace {

class FilesTest : public ::testing::Test {
  protected:
    std::string root;
    void SetUp() override {
        char tmpl[] = "/tmp/velumo-plat-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
    }
    void TearDown() override {
        nftw(
            root.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return ::remove(p); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    std::string path(const std::string &rel) const { return root + "/" + rel; }
    std::string read(const std::string &p) const {
        char *t = plat::load_file_text(p.c_str());
        std::string s = t ? t : "<missing>";
        plat::unload_file_text(t);
        return s;
    }
    std::vector<std::string> names_in(const std::string &dir) const {
        std::vector<std::string> names;
        if (DIR *d = opendir(dir.c_str())) {
            while (dirent *e = readdir(d))
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }
};

TEST_F(FilesTest, MakeDirectoryCreatesMissingParents) {
    std::string deep = path("a/b/c");
    EXPECT_FALSE(plat::directory_exists(deep.c_str()));
    EXPECT_EQ(plat::make_directory(deep.c_str()), 0);
    EXPECT_TRUE(plat::directory_exists(deep.c_str()));
    EXPECT_EQ(plat::make_directory((deep + "/").c_str()), 0); // existing, trailing slash: fine
    EXPECT_FALSE(plat::file_exists(deep.c_str()));            // a directory is not a file
    // A file in the way is an error, not a success.
    ASSERT_TRUE(plat::save_file_text(path("a/file").c_str(), "x"));
    EXPECT_NE(plat::make_directory(path("a/file/sub").c_str()), 0);
    EXPECT_NE(plat::make_directory(""), 0);
}

TEST_F(FilesTest, ListingGivesSortedFullPathsOfFilesAndDirectories) {
    ASSERT_EQ(plat::make_directory(path("list/2024").c_str()), 0);
    ASSERT_TRUE(plat::save_file_text(path("list/b.txt").c_str(), "b"));
    ASSERT_TRUE(plat::save_file_text(path("list/a.txt").c_str(), "a"));
    for (std::string dir : {path("list"), path("list/")}) {
        plat::FilePathList files = plat::load_directory_files(dir.c_str());
        ASSERT_EQ(files.count, 3u) << dir;
        EXPECT_EQ(std::string(files.paths[0]), path("list/2024"));
        EXPECT_EQ(std::string(files.paths[1]), path("list/a.txt"));
        EXPECT_EQ(std::string(files.paths[2]), path("list/b.txt"));
        plat::unload_directory_files(files);
    }
    plat::FilePathList none = plat::load_directory_files(path("missing").c_str());
    EXPECT_EQ(none.count, 0u);
    plat::unload_directory_files(none);
    plat::FilePathList empty = plat::load_directory_files(path("list/2024").c_str());
    EXPECT_EQ(empty.count, 0u);
    plat::unload_directory_files(empty);
}

TEST_F(FilesTest, FileNameIsThePartAfterTheLastSeparator) {
    struct Case {
        const char *path, *name;
    } cases[] = {{"a/b/c.txt", "c.txt"},   {"c.txt", "c.txt"}, {"dir/", ""},
                 {"a\\b\\c.ini", "c.ini"}, {"/x", "x"},        {"", ""}};
    for (const Case &c : cases) EXPECT_STREQ(plat::get_file_name(c.path), c.name) << c.path;
}

TEST_F(FilesTest, SaveReplacesTheFileAndLeavesNoTemporaryBehind) {
    std::string f = path("settings.ini");
    ASSERT_TRUE(plat::save_file_text(f.c_str(), "old"));
    EXPECT_EQ(read(f), "old");
    ASSERT_TRUE(plat::save_file_text(f.c_str(), "new and longer"));
    EXPECT_EQ(read(f), "new and longer");
    ASSERT_TRUE(plat::save_file_text(f.c_str(), ""));
    EXPECT_EQ(read(f), "");
    const unsigned char bytes[] = {0, 1, 2, 255};
    ASSERT_TRUE(plat::save_file_data(f.c_str(), bytes, sizeof bytes));
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4);
    EXPECT_EQ(names_in(root), std::vector<std::string>{"settings.ini"});
}

TEST_F(FilesTest, FailedSaveKeepsTheOldContentAndCleansUp) {
    // The target is a directory: the rename must fail and nothing may change.
    std::string target = path("target");
    ASSERT_EQ(plat::make_directory(target.c_str()), 0);
    EXPECT_FALSE(plat::save_file_text(target.c_str(), "data"));
    EXPECT_TRUE(plat::directory_exists(target.c_str()));
    EXPECT_EQ(names_in(root), std::vector<std::string>{"target"});
    // A missing directory: nothing is written anywhere.
    EXPECT_FALSE(plat::save_file_text(path("nope/file.txt").c_str(), "data"));
    EXPECT_EQ(names_in(root), std::vector<std::string>{"target"});
    EXPECT_EQ(plat::load_file_text(path("nope/file.txt").c_str()), nullptr);
}

TEST_F(FilesTest, SaveWritesThroughALinkOnlyWhenAsked) {
    std::string real = path("dotfiles/settings.ini"), link = path("settings.ini");
    ASSERT_EQ(plat::make_directory(path("dotfiles").c_str()), 0);
    ASSERT_TRUE(plat::save_file_text(real.c_str(), "old"));
    ASSERT_EQ(symlink("dotfiles/settings.ini", link.c_str()), 0);

    // Through the link: the link stays, its target gets the bytes, and the
    // temporary file was made beside the target (nothing left in either place).
    ASSERT_EQ(plat::save_file_atomic(link.c_str(), "new", 3, plat::SAVE_FOLLOW_LINK, nullptr, 0), plat::SAVE_OK);
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read(real), "new");
    EXPECT_EQ(names_in(path("dotfiles")), std::vector<std::string>{"settings.ini"});

    // A link whose target does not exist yet: the target is created.
    std::string dangling = path("later.ini");
    ASSERT_EQ(symlink("dotfiles/later.ini", dangling.c_str()), 0);
    ASSERT_EQ(plat::save_file_atomic(dangling.c_str(), "x", 1, plat::SAVE_FOLLOW_LINK, nullptr, 0), plat::SAVE_OK);
    EXPECT_EQ(read(path("dotfiles/later.ini")), "x");

    // A loop is refused; without the flag a link is replaced, never followed.
    std::string loop = path("loop");
    ASSERT_EQ(symlink("loop", loop.c_str()), 0);
    EXPECT_EQ(plat::save_file_atomic(loop.c_str(), "x", 1, plat::SAVE_FOLLOW_LINK, nullptr, 0), plat::SAVE_NOT_REGULAR);
    ASSERT_TRUE(plat::save_file_text(link.c_str(), "plain"));
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(read(real), "new");
}

TEST_F(FilesTest, SaveRefusesSpecialTargetsAndExistingNamesWhenAsked) {
    struct Case {
        const char *what;
        std::function<void(const std::string &)> make;
        int flags;
        plat::SaveResult expected;
    } cases[] = {
        {"pipe", [](const std::string &p) { mkfifo(p.c_str(), 0600); }, plat::SAVE_REPLACE, plat::SAVE_NOT_REGULAR},
        {"link to a device", [](const std::string &p) { EXPECT_EQ(symlink("/dev/null", p.c_str()), 0); },
         plat::SAVE_FOLLOW_LINK, plat::SAVE_NOT_REGULAR},
        {"existing file, no replace", [](const std::string &p) { plat::save_file_text(p.c_str(), "keep"); },
         plat::SAVE_NO_REPLACE, plat::SAVE_EXISTS},
        {"missing file, no replace", [](const std::string &) {}, plat::SAVE_NO_REPLACE, plat::SAVE_OK},
    };
    int n = 0;
    for (const Case &c : cases) {
        std::string target = path("kind" + std::to_string(n++));
        c.make(target);
        struct stat before {};
        bool existed = lstat(target.c_str(), &before) == 0;
        EXPECT_EQ(plat::save_file_atomic(target.c_str(), "new", 3, c.flags, nullptr, 0), c.expected) << c.what;
        struct stat after {};
        if (c.expected != plat::SAVE_OK) {
            ASSERT_EQ(lstat(target.c_str(), &after), 0) << c.what;
            EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
        } else {
            EXPECT_FALSE(existed);
            EXPECT_EQ(read(target), "new") << c.what;
        }
    }
    // No temporary file survives any of the refusals.
    for (const std::string &name : names_in(root)) EXPECT_FALSE(plat::is_temp_file_name(name.c_str())) << name;
}

// A name the file system takes (up to 255 bytes) leaves no room for the
// temporary name's dot and suffix from 244 bytes on: the save still works,
// through a shorter temporary name of the same pattern.
TEST_F(FilesTest, SaveTakesEveryLegalNameLength) {
    for (size_t length : {243u, 244u, 250u, 255u}) {
        SCOPED_TRACE(length);
        std::string name(length, 'n');
        name.replace(0, 3, "\xc3\xa9-"); // bytes, not characters, count
        const std::string target = path(name);
        char temp[4096];
        ASSERT_EQ(plat::save_file_atomic(target.c_str(), "held", 4, plat::SAVE_REPLACE, temp, sizeof temp),
                  plat::SAVE_OK);
        EXPECT_EQ(read(target), "held");
        const char *temp_name = plat::get_file_name(temp);
        EXPECT_LE(std::strlen(temp_name), 255u) << temp_name;
        EXPECT_TRUE(plat::is_temp_file_name(temp_name)) << temp_name;
        EXPECT_FALSE(plat::file_exists(temp)) << "the temporary file is gone";
        ASSERT_EQ(::remove(target.c_str()), 0);
    }
}

TEST_F(FilesTest, SavedFilesAreAlwaysTheOwnersToReadAndWrite) {
    // An old file of mode 000 (a file made unreadable by accident).
    std::string kept = path("kept");
    ASSERT_TRUE(plat::save_file_text(kept.c_str(), "a"));
    ASSERT_EQ(chmod(kept.c_str(), 0), 0);
    ASSERT_TRUE(plat::save_file_text(kept.c_str(), "b"));
    struct stat st {};
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0600, 0600u);
    EXPECT_EQ(st.st_mode & 0077, 0u); // the group and others gain nothing
}

TEST(TempNames, OnlyTheSavePatternMatches) {
    struct Case {
        const char *name;
        bool temp;
    } cases[] = {
        {".settings.ini.tmp-a1B2c3", true},
        {".velu-071502.tmp-ZZZZZZ", true},
        {"settings.ini.tmp-a1B2c3", false},
        {".settings.ini.tmp-a1B2c", false},
        {".settings.ini.tmp-a1B2c3d", false},
        {".x.tmp-ab_d3f", false},
        {".tmp-abcdef", false},
        {"velu-071502", false},
        {"", false},
    };
    for (const Case &c : cases) EXPECT_EQ(plat::is_temp_file_name(c.name), c.temp) << c.name;
}

} // namespace
