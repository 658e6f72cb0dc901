// Feeds arbitrary bytes to the archive import as if a user had picked them as
// an export file. An archive comes from outside the program, so the import must
// neither crash nor write anything but dated session files inside the data
// directory, whatever the bytes say. Built by scripts/fuzz_import.sh only.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "data/data.h"
#include "fuzz_support.h"
#include "plat.h"

namespace {

std::string g_base;  // XDG_DATA_HOME: must hold only the data root
std::string g_root;  // the data root below it
std::string g_inbox; // where the archive is written: must hold only it
std::string g_cwd;   // the working directory: must stay empty
std::string g_top;   // holds the three above; removed at exit

[[noreturn]] void fail(const char *what, const char *path) { fuzz_fail(what, path); }

bool all_digits(const char *s, size_t n) {
    if (std::strlen(s) != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Below the data root only year/month/day directories and velu- files in day
// directories, of a size the store writes, may appear.
int check_entry(const char *path, const struct stat *st, int type, struct FTW *ftw) {
    if (ftw->level == 0) return 0;
    const char *name = path + ftw->base;
    bool dir = type == FTW_D || type == FTW_DP;
    if (ftw->level == 1 && dir && all_digits(name, 4)) return 0;
    if ((ftw->level == 2 || ftw->level == 3) && dir && all_digits(name, 2)) return 0;
    if (ftw->level == 4 && type == FTW_F && S_ISREG(st->st_mode) && std::strncmp(name, "velu-", 5) == 0) {
        if (st->st_size < 2 || st->st_size > 96) fail("session file of odd size", path);
        return 0;
    }
    fail("unexpected entry in the data directory", path);
}

int remove_entry(const char *path, const struct stat *, int, struct FTW *ftw) {
    if (ftw->level > 0) ::remove(path);
    return 0;
}

// dir holds exactly the names listed in allowed (null-terminated list).
void expect_only(const std::string &dir, const char *const *allowed) {
    DIR *d = opendir(dir.c_str());
    if (!d) fail("directory vanished", dir.c_str());
    while (const dirent *e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        bool ok = false;
        for (const char *const *a = allowed; *a; ++a) ok = ok || !std::strcmp(*a, e->d_name);
        if (!ok) fail("unexpected file outside the data directory", (dir + "/" + e->d_name).c_str());
    }
    closedir(d);
}

void set_up() {
    fuzz_set_name("fuzz_import");
    g_top = fuzz_scratch_dir();
    g_base = g_top + "/data";
    g_inbox = g_top + "/inbox";
    g_cwd = g_top + "/cwd";
    for (const std::string &d : {g_base, g_inbox, g_cwd}) mkdir(d.c_str(), 0777);
    if (chdir(g_cwd.c_str()) != 0) fail("chdir", g_cwd.c_str());
    fuzz_use_data_home(g_base);
    data_reset_root_for_test();
    g_root = data_root_dir();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (g_root.empty()) set_up();
    std::string zip = g_inbox + "/in.zip";
    FILE *f = std::fopen(zip.c_str(), "wb");
    if (!f) fail("cannot write the input", zip.c_str());
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    data_import_archive(zip.c_str());

    static const char *const base_names[] = {"Velu", nullptr};
    static const char *const inbox_names[] = {"in.zip", nullptr};
    static const char *const none[] = {nullptr};
    expect_only(g_base, base_names);
    expect_only(g_inbox, inbox_names);
    expect_only(g_cwd, none);
    nftw(g_root.c_str(), check_entry, 16, FTW_PHYS);
    nftw(g_root.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
