#include "data/zip_lib.h"

#include <dlfcn.h>

#include "plat.h"

namespace {

const ZipLib *load() {
    void *lib = dlopen("libzip.so.4", RTLD_NOW | RTLD_LOCAL);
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

} // namespace

const ZipLib *zip_lib() {
    static const ZipLib *const loaded = load();
    return loaded;
}
