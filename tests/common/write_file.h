// Puts a test's prepared bytes in a file, replacing what it held; false when
// the file cannot be written (the caller's assertion names the path).
#pragma once

#include <fstream>
#include <string>

inline bool write_file(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    return bool(out);
}
