// The loader of optional libraries: each of the three loads here under the
// name found at build time, its functions resolve, and a function a version
// lacks is null (and logged), never a crash later.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "plat.h"

namespace {

std::vector<std::string> g_lines;
void capture(int, const char *format, va_list args) {
    char text[512];
    vsnprintf(text, sizeof text, format, args);
    g_lines.push_back(text);
}

bool logged(const std::string &needle) {
    for (const std::string &l : g_lines)
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

TEST(OptionalLibraries, EachLoadsOnceAndAnswersForItsFunctions) {
    plat::set_trace_log_callback(capture);
    struct Case {
        plat::OptionalLibrary which;
        const char *function;
        const char *package;
    } cases[] = {
        {plat::LIBRARY_ZIP, "zip_open", "libzip4"},
        {plat::LIBRARY_MIXER, "Mix_OpenAudio", "libsdl2-mixer-2.0-0"},
        {plat::LIBRARY_IMAGE, "IMG_Load_RW", "libsdl2-image-2.0-0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.package);
        void *lib = plat::optional_library(c.which);
        ASSERT_NE(lib, nullptr);
        EXPECT_EQ(plat::optional_library(c.which), lib) << "loaded once";
        EXPECT_NE(plat::optional_library_function(c.which, c.function), nullptr);
        g_lines.clear();
        EXPECT_EQ(plat::optional_library_function(c.which, "velumo_no_such_function"), nullptr);
        EXPECT_TRUE(logged("lacks velumo_no_such_function"));
        EXPECT_STREQ(plat::optional_library_package(c.which), c.package);
    }
    EXPECT_EQ(plat::optional_library(plat::LIBRARY_COUNT), nullptr);
    EXPECT_STREQ(plat::optional_library_package(plat::LIBRARY_COUNT), "");
    plat::set_trace_log_callback(nullptr);
}

} // namespace
