// libzip's functions bound once, through the platform's loader of optional
// libraries; the program runs on without them (no export or import).
#include "data/zip_lib.h"

#include <mutex>

#include "plat.h"

namespace {

const ZipLib *load() {
    if (!plat::optional_library(plat::LIBRARY_ZIP)) return nullptr;
    static ZipLib z;
    bool complete = true;
#define X(f)                                                                                                           \
    complete =                                                                                                         \
        complete && (z.f = reinterpret_cast<decltype(z.f)>(plat::optional_library_function(plat::LIBRARY_ZIP, #f)));
    VELUMO_ZIP_FUNCTIONS(X)
#undef X
    return complete ? &z : nullptr;
}

std::mutex g_lock;
bool g_tried = false;
const ZipLib *g_loaded = nullptr;

} // namespace

const ZipLib *zip_lib() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_tried) {
        g_loaded = load();
        g_tried = true;
    }
    return g_loaded;
}

void zip_lib_set_name_for_test(const char *soname) {
    std::lock_guard<std::mutex> guard(g_lock);
    plat::set_library_file_for_test(plat::LIBRARY_ZIP, soname);
    g_tried = false;
}
