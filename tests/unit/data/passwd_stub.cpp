// Stands in for the C library's getpwuid_r in this test program (the store's
// code is linked in, so its calls bind here), so the root's fallback to the
// password database can be tried without writing into the real home folder.
#include "passwd_stub.h"

#include <dlfcn.h>
#include <pwd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

bool g_active = false;
bool g_has_entry = false;
std::string g_home;

} // namespace

namespace data_test {

void passwd_stub_home(const char *home) {
    g_active = true;
    g_has_entry = home != nullptr;
    g_home = home ? home : "";
}

void passwd_stub_off() { g_active = false; }

} // namespace data_test

extern "C" int getpwuid_r(uid_t uid, struct passwd *entry, char *buf, size_t size, struct passwd **result) {
    if (!g_active) {
        using Real = int (*)(uid_t, struct passwd *, char *, size_t, struct passwd **);
        static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getpwuid_r"));
        if (!real) return ENOSYS;
        return real(uid, entry, buf, size, result);
    }
    *result = nullptr;
    if (!g_has_entry) return 0;
    static const char kName[] = "tester";
    if (sizeof kName + g_home.size() + 1 > size) return ERANGE;
    std::memset(entry, 0, sizeof *entry);
    std::memcpy(buf, kName, sizeof kName);
    std::memcpy(buf + sizeof kName, g_home.c_str(), g_home.size() + 1);
    entry->pw_name = buf;
    entry->pw_dir = buf + sizeof kName;
    entry->pw_uid = uid;
    *result = entry;
    return 0;
}
