// A fresh, empty data directory for one test: XDG_DATA_HOME points at a new
// temporary folder, the other roots are unset, and the data store forgets its
// cached root, both when the test starts and when it ends (the folder is then
// removed). The root itself is dir + "/Velu".
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "data/data.h"

class ScratchDataDir {
  public:
    explicit ScratchDataDir(const char *tag) {
        std::string tmpl = std::string("/tmp/velumo-") + tag + "-XXXXXX";
        if (mkdtemp(tmpl.data())) dir_ = tmpl;
        EXPECT_FALSE(dir_.empty()) << "no temporary directory";
        setenv("XDG_DATA_HOME", dir_.c_str(), 1);
        unsetenv("LOCALAPPDATA");
        unsetenv("APPDATA");
        data_reset_root_for_test();
    }
    ~ScratchDataDir() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
        data_reset_root_for_test();
    }
    ScratchDataDir(const ScratchDataDir &) = delete;
    ScratchDataDir &operator=(const ScratchDataDir &) = delete;

    const std::string &dir() const { return dir_; }

  private:
    std::string dir_;
};
