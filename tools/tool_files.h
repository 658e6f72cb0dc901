// What the build-time generators share: reading a whole input file.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// The file's bytes into out; false when it cannot be opened or read.
inline bool read_file(const std::string &path, std::string &out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return bool(in) || in.eof();
}
