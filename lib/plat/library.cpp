// The one loader of the libraries the program can do without. Each is asked
// for under the name it was built against (CMake reads the SONAME of the very
// library it found), then under the names of other versions whose interface
// the program's calls still fit, so a build runs where a newer or older
// version is installed. Loaded through SDL's loader, the platform's own.
#include <mutex>
#include <string>

#include "plat.h"
#include "plat_internal.h"

namespace plat {

namespace {

struct LibraryInfo {
    const char *what;     // for the log
    const char *names[4]; // the built-against name first; null-terminated
    const char *package;  // what a Debian user installs
};

const LibraryInfo LIBRARIES[LIBRARY_COUNT] = {
    {"libzip", {VELUMO_SONAME_ZIP, "libzip.so.5", "libzip.so.4", nullptr}, "libzip4"},
    {"SDL_mixer", {VELUMO_SONAME_MIXER, "libSDL2_mixer-2.0.so.0", nullptr, nullptr}, "libsdl2-mixer-2.0-0"},
    {"SDL_image", {VELUMO_SONAME_IMAGE, "libSDL2_image-2.0.so.0", nullptr, nullptr}, "libsdl2-image-2.0-0"},
    // Never linked, not even at build time: the name is the library's own.
    {"libspeechd", {"libspeechd.so.2", nullptr, nullptr, nullptr}, "libspeechd2"},
};

struct Loaded {
    std::mutex lock;
    bool tried = false;
    void *handle = nullptr;
    std::string test_name; // when set, the only name tried (a test's missing library)
};
Loaded g_loaded[LIBRARY_COUNT];

bool valid(OptionalLibrary which) { return which >= 0 && which < LIBRARY_COUNT; }

void *load(const LibraryInfo &info, const std::string &test_name) {
    if (!test_name.empty()) {
        void *h = SDL_LoadObject(test_name.c_str());
        if (!h) trace_log(LOG_WARNING, "PLAT: %s is missing (package %s)", info.what, info.package);
        return h;
    }
    const char *tried = nullptr;
    for (const char *name : info.names) {
        if (!name) break;
        if (!*name) continue;                                // an empty name would give the program itself
        if (tried && SDL_strcmp(name, tried) == 0) continue; // the built-against name again
        if (void *h = SDL_LoadObject(name)) {
            trace_log(LOG_INFO, "PLAT: loaded %s (%s)", info.what, name);
            return h;
        }
        trace_log(LOG_WARNING, "PLAT: %s could not be loaded as %s: %s", info.what, name, SDL_GetError());
        if (!tried) tried = name;
    }
    trace_log(LOG_WARNING, "PLAT: %s is missing (package %s)", info.what, info.package);
    return nullptr;
}

} // namespace

void *optional_library(OptionalLibrary which) {
    if (!valid(which)) return nullptr;
    Loaded &l = g_loaded[which];
    std::lock_guard<std::mutex> guard(l.lock);
    if (!l.tried) {
        l.handle = load(LIBRARIES[which], l.test_name);
        l.tried = true;
    }
    return l.handle;
}

void *optional_library_function(OptionalLibrary which, const char *name) {
    void *lib = optional_library(which);
    if (!lib || !name) return nullptr;
    void *f = SDL_LoadFunction(lib, name);
    if (!f) trace_log(LOG_WARNING, "PLAT: %s lacks %s", LIBRARIES[which].what, name);
    return f;
}

const char *optional_library_package(OptionalLibrary which) { return valid(which) ? LIBRARIES[which].package : ""; }

bool is_library_missing(OptionalLibrary which) {
    if (!valid(which)) return false;
    Loaded &l = g_loaded[which];
    std::lock_guard<std::mutex> guard(l.lock);
    return l.tried && !l.handle;
}

void set_library_file_for_test(OptionalLibrary which, const char *name) {
    if (!valid(which)) return;
    Loaded &l = g_loaded[which];
    std::lock_guard<std::mutex> guard(l.lock);
    l.test_name = name ? name : "";
    l.tried = false;
    l.handle = nullptr; // a library loaded before stays loaded, unused
    if (which == LIBRARY_MIXER) detail::forget_mixer();
}

} // namespace plat
