// libzip's functions bound once, through the platform's loader of optional
// libraries; the program runs on without them (no export or import).
#include "data/zip_lib.h"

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

} // namespace

const ZipLib *zip_lib() {
    static const ZipLib *const loaded = load();
    return loaded;
}
