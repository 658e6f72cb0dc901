// File helpers on a temporary tree: nested directory creation, listings as
// sorted full paths, file names, and saving that replaces a file atomically
// and keeps the old content when the replacement cannot be made.
#include <gtest/gtest.h>

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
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

} // namespace
