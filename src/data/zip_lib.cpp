#include "data/zip_lib.h"

#include <dlfcn.h>
#include <mutex>
#include <string>

#include "plat.h"

namespace {

constexpr const char *SONAME = "libzip.so.4";

const ZipLib *load(const char *soname) {
    void *lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        plat::trace_log(plat::LOG_WARNING, "DATA: libzip could not be loaded (%s)", dlerror());
        return nullptr;
    }
    static ZipLib z;
#define X(f)                                                                                                           \
    if (!(z.f = reinterpret_cast<decltype(z.f)>(dlsym(lib, #f)))) {                                                    \
        plat::trace_log(plat::LOG_WARNING, "DATA: libzip lacks %s", #f);                                               \
        dlclose(lib);                                                                                                  \
        return nullptr;                                                                                                \
    }
    VELUMO_ZIP_FUNCTIONS(X)
#undef X
    return &z;
}

std::mutex g_lock;
bool g_tried = false;
const ZipLib *g_loaded = nullptr;
std::string g_soname = SONAME;

} // namespace

const ZipLib *zip_lib() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_tried) {
        g_loaded = load(g_soname.c_str());
        g_tried = true;
    }
    return g_loaded;
}

void zip_lib_set_name_for_test(const char *soname) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_soname = soname ? soname : SONAME;
    g_tried = false;
}
