// Where exported files go and where the fallback looks for archives: the
// user's documents and downloads folders as the desktop names them, and file
// names that never replace what is already there.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

#include "transfer/transfer.h"

namespace {

// Works out folders and file names from the environment, the user-dirs.dirs file and the clock; it
// looks at the file system but creates nothing. Folder lookups go through named_dir, which tries
// the environment variable before the file and gives an empty string when neither names an
// existing folder. An export without a dialog takes its folder from transfer_documents_dir, its
// name from transfer_export_name and a path not yet taken from transfer_free_path. The date set
// for tests is shared state: while its year is nonzero, it replaces the clock in
// transfer_export_name.
int g_test_year = 0, g_test_month = 0, g_test_day = 0;

bool is_dir(const std::string &path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string home_dir() {
    const char *home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) : std::string();
}

// The value of NAME="..." in user-dirs.dirs, with $HOME expanded. The file
// may only name folders below the home folder or absolute ones.
std::string user_dirs_value(const char *name) {
    std::string config;
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        config = xdg;
    else if (!home_dir().empty())
        config = home_dir() + "/.config";
    else
        return {};
    FILE *f = std::fopen((config + "/user-dirs.dirs").c_str(), "r");
    if (!f) return {};
    std::string result;
    char line[1024];
    const size_t name_len = std::strlen(name);
    while (std::fgets(line, sizeof line, f)) {
        // The '=' must follow the name directly, so a longer key with the same beginning does not
        // match.
        if (std::strncmp(line, name, name_len) != 0 || line[name_len] != '=') continue;
        const char *v = line + name_len + 1;
        if (*v != '"') continue;
        ++v;
        const char *end = std::strchr(v, '"');
        if (!end) continue;
        std::string value(v, static_cast<size_t>(end - v));
        // With HOME=/home/u, "$HOME/Docs" becomes "/home/u/Docs"; substr(5) drops the five
        // characters of "$HOME".
        if (value.rfind("$HOME", 0) == 0) value = home_dir() + value.substr(5);
        // No break here: when a key appears twice, the last absolute value wins.
        if (!value.empty() && value[0] == '/') result = value;
    }
    std::fclose(f);
    return result;
}

std::string named_dir(const char *var) {
    const char *env = std::getenv(var);
    // A variable that is relative or names no existing folder falls through to the file.
    if (env && env[0] == '/' && is_dir(env)) return env;
    std::string v = user_dirs_value(var);
    return is_dir(v) ? v : std::string();
}

} // namespace

std::string transfer_documents_dir() {
    std::string d = named_dir("XDG_DOCUMENTS_DIR");
    if (!d.empty()) return d;
    std::string home = home_dir();
    return is_dir(home) ? home : std::string(".");
}

std::string transfer_downloads_dir() { return named_dir("XDG_DOWNLOAD_DIR"); }

std::string transfer_free_path(const std::string &dir, const std::string &name) {
    std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    const size_t dot = name.rfind('.');
    // "a.zip" splits into "a" and ".zip", so the second candidate is "a (2).zip". A name whose
    // only dot comes first has no extension, and the number goes at its end.
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    // Gives up after " (9999)" with an empty path, which callers must check for.
    for (int i = 1; i < 10000; ++i) {
        std::string candidate = base + (i == 1 ? name : stem + " (" + std::to_string(i) + ")" + ext);
        struct stat st;
        // A dangling link counts as taken: writing there would follow it.
        if (lstat(candidate.c_str(), &st) != 0) return candidate;
    }
    return {};
}

std::string transfer_export_name(bool csv, int year, int month, int day) {
    // Year 0 asks for today, and the month and day passed in are then ignored.
    if (year == 0) {
        if (g_test_year) {
            year = g_test_year;
            month = g_test_month;
            day = g_test_day;
        } else {
            time_t t = std::time(nullptr);
            struct tm tm {};
            localtime_r(&t, &tm);
            // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 mean January 2024.
            year = tm.tm_year + 1900;
            month = tm.tm_mon + 1;
            day = tm.tm_mday;
        }
    }
    char name[64];
    std::snprintf(name, sizeof name, csv ? "velumo-sessions-%04d-%02d-%02d.csv" : "velumo-export-%04d-%02d-%02d.zip",
                  year, month, day);
    return name;
}

std::vector<std::string> transfer_zip_files(const std::vector<std::string> &dirs, size_t max) {
    struct Found {
        std::string path;
        time_t mtime;
    };
    std::vector<Found> found;
    for (const std::string &dir : dirs) {
        if (dir.empty()) continue;
        DIR *d = opendir(dir.c_str());
        if (!d) continue;
        while (struct dirent *e = readdir(d)) {
            const char *n = e->d_name;
            size_t len = std::strlen(n);
            // Five characters at least, so something stands before ".zip"; the length test also
            // keeps n + len - 4 inside the name.
            if (n[0] == '.' || len < 5 || strcasecmp(n + len - 4, ".zip") != 0) continue;
            std::string path = dir + (dir.back() == '/' ? "" : "/") + n;
            struct stat st;
            if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            bool seen = false;
            // Two entries in dirs may be the same folder; its files are listed once.
            for (const Found &f : found) seen = seen || f.path == path;
            if (!seen) found.push_back({path, st.st_mtime});
        }
        closedir(d);
    }
    // Newest first, with the path settling equal times. Sorting comes before the cut to max, so
    // the oldest are dropped.
    std::sort(found.begin(), found.end(),
              [](const Found &a, const Found &b) { return a.mtime != b.mtime ? a.mtime > b.mtime : a.path < b.path; });
    std::vector<std::string> out;
    for (size_t i = 0; i < found.size() && i < max; ++i) out.push_back(found[i].path);
    return out;
}

void transfer_set_date_for_test(int year, int month, int day) {
    g_test_year = year;
    g_test_month = month;
    g_test_day = day;
}
