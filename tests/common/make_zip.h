// A stored (uncompressed) archive built entry by entry, for tests that need an
// archive wrong or unusual in one particular way.
#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// Writes the entries (name, content) in order to a new archive at path.
inline void make_zip(const std::string &path, const ZipEntries &entries) {
    int err = 0;
    zip_t *za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto &[name, content] : entries) {
        zip_source_t *src = zip_source_buffer(za, content.data(), content.size(), 0);
        ASSERT_NE(src, nullptr);
        zip_int64_t i = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(i, 0) << name;
        zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(za), 0);
}
