// A fresh data directory per test: XDG_DATA_HOME points at a new temporary
// directory, the other root variables are unset and the store forgets its
// cached root, so every test starts from an empty tree. Log lines are captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "data/data.h"
#include "plat.h"

namespace data_test {

inline std::vector<std::string> &captured_logs() {
    static std::vector<std::string> logs;
    return logs;
}

inline void capture_log(int level, const char *format, va_list args) {
    static const char *const names[] = {"ALL", "TRACE", "DEBUG", "INFO", "WARNING", "ERROR", "FATAL", "NONE"};
    char text[1024];
    vsnprintf(text, sizeof text, format, args);
    const char *name = (level >= 0 && level <= 7) ? names[level] : "?";
    captured_logs().push_back(std::string("[") + name + "] " + text);
}

inline bool write_text(const std::string &path, const std::string &text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    return static_cast<bool>(f);
}

inline std::optional<std::string> read_text(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

inline void remove_tree(const std::string &path) {
    nftw(
        path.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// Every regular file below dir, by path relative to dir, with its bytes.
inline std::map<std::string, std::string> tree_files(const std::string &dir) {
    static std::map<std::string, std::string> *out;
    static size_t prefix;
    std::map<std::string, std::string> files;
    out = &files;
    prefix = dir.size() + 1;
    nftw(
        dir.c_str(),
        [](const char *p, const struct stat *st, int type, struct FTW *) {
            if (type == FTW_F && S_ISREG(st->st_mode)) (*out)[std::string(p).substr(prefix)] = *read_text(p);
            return 0;
        },
        16, FTW_PHYS);
    return files;
}

class DataTest : public ::testing::Test {
  protected:
    std::string base; // what XDG_DATA_HOME points at
    std::string root; // the store's root below it

    void SetUp() override {
        char tmpl[] = "/tmp/velumo-data-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        base = tmpl;
        unsetenv("LOCALAPPDATA");
        unsetenv("APPDATA");
        unsetenv("VELUMO_DATA_DIR");
        setenv("XDG_DATA_HOME", base.c_str(), 1);
        setenv("TZ", "UTC", 1);
        tzset();
        data_reset_root_for_test();
        data_set_clock_for_test(nullptr);
        plat::set_trace_log_level(plat::LOG_ALL);
        plat::set_trace_log_callback(capture_log);
        root = data_root_dir();
        captured_logs().clear();
    }

    void TearDown() override {
        plat::set_trace_log_callback(nullptr);
        data_reset_root_for_test();
        data_set_clock_for_test(nullptr);
        remove_tree(base);
    }

    // Writes a session file (creating its directories) at root/rel.
    std::string put(const std::string &rel, const std::string &text) {
        std::string path = root + "/" + rel;
        std::string dir = path.substr(0, path.rfind('/'));
        EXPECT_EQ(ensure_dir(dir.c_str()), 1);
        EXPECT_TRUE(write_text(path, text));
        return path;
    }

    static bool logged(const std::string &line) {
        for (const std::string &l : captured_logs())
            if (l == line) return true;
        return false;
    }
};

} // namespace data_test
