// Where the data lives: the per-user root directory, found once per run from
// the environment, and the creation of directories with their parents. Also
// home to the store's few lasting values (root, clock hook, change counter).

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "data/data.h"
#include "data/data_internal.h"
#include "plat.h"

namespace {

struct StoreState {
    char root[data_detail::PATH_SIZE]; // empty until the first data_root_dir
    // Where the environment alone puts the data: the pointer to a folder of
    // the user's choice lives here.
    char default_root[data_detail::PATH_SIZE];
    int notice;                               // DataRootNotice
    char notice_path[data_detail::PATH_SIZE]; // the folder it is about
    bool overridden;                          // VELUMO_DATA_DIR holds for this run
    time_t (*clock)();                        // null: the system clock
    // An import runs on a worker thread while the frame thread polls this.
    std::atomic<unsigned> changes;
    // The program's entry point removes the leftovers itself, after the first
    // frame, so a large store does not delay the window's first picture.
    bool cleanup_deferred;
    bool root_ready; // made and announced once per computed root
};
StoreState g_store{};

const char *env_value(const char *name) {
    const char *v = std::getenv(name);
    return (v && v[0]) ? v : nullptr;
}

// Private to the user, as the base-directory rules ask of folders a program
// creates: a breathing history is nobody else's business. Folders that were
// there before keep their modes.
int make_one_dir(const char *path) { return mkdir(path, 0700) == 0 ? 0 : -1; }

} // namespace

namespace data_detail {

time_t now() { return g_store.clock ? g_store.clock() : std::time(nullptr); }

bool local_now(struct tm *out) {
    time_t t = now();
    return localtime_r(&t, out) != nullptr;
}

void note_change() { g_store.changes.fetch_add(1, std::memory_order_relaxed); }

bool build_path(char *out, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(out, PATH_SIZE, format, args);
    va_end(args);
    if (n >= 0 && static_cast<size_t>(n) < PATH_SIZE) return true;
    out[0] = '\0';
    return false;
}

bool path_exists(const char *path) {
    struct stat st;
    return stat(path, &st) == 0;
}

bool is_directory(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace data_detail

namespace {

// A base directory from the environment is taken only when it is absolute
// (a relative one would put the data wherever the program was started from)
// and when the root below it fits a path buffer.
bool root_below(const char *name, const char *base, const char *below) {
    if (!base) return false;
    if (base[0] != '/') {
        plat::trace_log(plat::LOG_WARNING, "DATA: ignoring %s: not an absolute path: %s", name, base);
        return false;
    }
    if (!data_detail::build_path(g_store.root, "%s%s", base, below)) {
        plat::trace_log(plat::LOG_WARNING, "DATA: ignoring %s: path too long", name);
        return false;
    }
    return true;
}

} // namespace

namespace {

void default_root_path(char *out) {
    // LOCALAPPDATA and APPDATA name the per-user data places on Windows; the
    // XDG places are the Linux convention. The relative last resort is never
    // reached by the program, which does not start without a home folder.
    char home[data_detail::PATH_SIZE];
    if (!root_below("LOCALAPPDATA", env_value("LOCALAPPDATA"), "/Velu") &&
        !root_below("APPDATA", env_value("APPDATA"), "/Velu") &&
        !root_below("XDG_DATA_HOME", env_value("XDG_DATA_HOME"), "/Velu") &&
        !root_below("HOME", plat::home_folder(home, sizeof home) ? home : nullptr, "/.local/share/Velu")) {
        std::snprintf(g_store.root, sizeof g_store.root, "%s", "Velu");
    }
    std::snprintf(out, data_detail::PATH_SIZE, "%s", g_store.root);
}

void set_notice(int notice, const char *path) {
    g_store.notice = notice;
    std::snprintf(g_store.notice_path, sizeof g_store.notice_path, "%.500s", path ? path : "");
}

// The folder the pointer in the default root names, when it names one. A
// pointer to a folder that is not there (an unplugged disk, a sync folder not
// yet made) is told, never taken for an empty history to write into.
bool pointed_root(const char *default_root) {
    char pointer[data_detail::PATH_SIZE];
    if (!data_detail::build_path(pointer, "%s/%s", default_root, DATA_POINTER_NAME)) return false;
    char text[data_detail::PATH_SIZE + 2];
    size_t len = 0;
    const plat::ReadResult r = plat::read_file_capped(pointer, text, sizeof text, &len);
    if (r == plat::READ_MISSING) return false;
    if (r != plat::READ_OK) {
        set_notice(DATA_ROOT_POINTER_UNREADABLE, pointer);
        return false;
    }
    text[len < sizeof text ? len : sizeof text - 1] = '\0';
    text[std::strcspn(text, "\n")] = '\0';
    if (!data_folder_path_ok(text)) {
        set_notice(DATA_ROOT_POINTER_UNREADABLE, pointer);
        return false;
    }
    if (!data_detail::is_directory(text)) {
        set_notice(DATA_ROOT_POINTER_MISSING, text);
        return false;
    }
    std::snprintf(g_store.root, sizeof g_store.root, "%.500s", text);
    return true;
}

// The default folder is a link to a folder that is not there (a disk not
// plugged in): the history is away, not gone, and nothing may be made in its
// place.
bool dangling_link(const char *path) {
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode) || stat(path, &st) == 0) return false;
    char target[data_detail::PATH_SIZE];
    const ssize_t n = readlink(path, target, sizeof target - 1);
    target[n > 0 ? n : 0] = '\0';
    set_notice(DATA_ROOT_LINK_MISSING, target[0] ? target : path);
    return true;
}

} // namespace

int data_folder_path_ok(const char *path) {
    if (!path || path[0] != '/' || path[1] == '\0') return 0;
    // Room below it for a day's folders and a session's temporary file.
    if (std::strlen(path) + 64 >= data_detail::PATH_SIZE) return 0;
    for (const char *p = path; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f) return 0;
    // "." and ".." make a path mean something other than it reads.
    for (const char *p = path; *p;) {
        while (*p == '/') ++p;
        const char *end = p;
        while (*end && *end != '/') ++end;
        const size_t n = static_cast<size_t>(end - p);
        if ((n == 1 && p[0] == '.') || (n == 2 && p[0] == '.' && p[1] == '.')) return 0;
        p = end;
    }
    return 1;
}

const char *data_root_path() {
    if (g_store.root[0]) return g_store.root;
    default_root_path(g_store.default_root);
    g_store.notice = DATA_ROOT_AS_CHOSEN;
    g_store.notice_path[0] = '\0';
    g_store.overridden = false;
    // The override holds for one run (tests, a second set of data); a value
    // that could put the data somewhere unexpected is refused and told.
    if (const char *over = env_value("VELUMO_DATA_DIR")) {
        if (data_folder_path_ok(over) && (!data_detail::path_exists(over) || data_detail::is_directory(over))) {
            std::snprintf(g_store.root, sizeof g_store.root, "%.500s", over);
            while (std::strlen(g_store.root) > 1 && g_store.root[std::strlen(g_store.root) - 1] == '/')
                g_store.root[std::strlen(g_store.root) - 1] = '\0';
            g_store.overridden = true;
            return g_store.root;
        }
        set_notice(DATA_ROOT_OVERRIDE_REFUSED, "");
    }
    if (dangling_link(g_store.default_root) || !pointed_root(g_store.default_root))
        std::snprintf(g_store.root, sizeof g_store.root, "%s", g_store.default_root);
    return g_store.root;
}

const char *data_default_root() {
    data_root_path();
    return g_store.default_root;
}

int data_root_overridden() {
    data_root_path();
    return g_store.overridden ? 1 : 0;
}

int data_root_notice(const char **path) {
    data_root_path();
    if (path) *path = g_store.notice_path;
    return g_store.notice;
}

void data_detail::use_root(const char *root) {
    std::snprintf(g_store.root, sizeof g_store.root, "%s", root);
    g_store.root_ready = true;
    g_store.notice = DATA_ROOT_AS_CHOSEN;
    g_store.notice_path[0] = '\0';
    note_change();
}

const char *data_root_dir() {
    if (g_store.root_ready) return g_store.root;
    const char *root = data_root_path();
    g_store.root_ready = true;
    // A move cut short is settled before anything reads either folder; when
    // it went forward the pointer now names another folder.
    if (!g_store.overridden && g_store.notice != DATA_ROOT_LINK_MISSING &&
        data_detail::path_exists((std::string(g_store.default_root) + "/" + DATA_MOVE_JOURNAL_NAME).c_str()) &&
        data_move_recover()) {
        g_store.root[0] = '\0';
        root = data_root_path();
    }
    // Nothing is made where a link leads nowhere.
    if (g_store.notice != DATA_ROOT_LINK_MISSING) ensure_dir(root);
    plat::trace_log(plat::LOG_INFO, "DATA: root directory: %s", root);
    // Said again here: the root is first computed before the log is open.
    switch (g_store.notice) {
    case DATA_ROOT_POINTER_MISSING:
        plat::trace_log(plat::LOG_WARNING, "DATA: the chosen data folder %s is missing; using %s for now",
                        g_store.notice_path, root);
        break;
    case DATA_ROOT_POINTER_UNREADABLE:
        plat::trace_log(plat::LOG_WARNING, "DATA: cannot read the data folder pointer %s", g_store.notice_path);
        break;
    case DATA_ROOT_OVERRIDE_REFUSED:
        plat::trace_log(plat::LOG_WARNING, "DATA: ignoring VELUMO_DATA_DIR: not an absolute path of a folder");
        break;
    case DATA_ROOT_LINK_MISSING:
        plat::trace_log(plat::LOG_WARNING, "DATA: the data folder %s links to %s, which is missing; nothing is written",
                        root, g_store.notice_path);
        break;
    default: break;
    }
    // Once per run, before anything is written: temporary files of writes a
    // crash or a kill cut short would otherwise pile up for ever.
    if (!g_store.cleanup_deferred) data_remove_stale_temp_files();
    return root;
}

int data_root_away() {
    const int notice = data_root_notice(nullptr);
    return notice == DATA_ROOT_POINTER_MISSING || notice == DATA_ROOT_LINK_MISSING ? 1 : 0;
}

int data_root_look_again() {
    data_root_path();
    if (g_store.overridden) return 0;
    const std::string before = g_store.root;
    const int notice = g_store.notice;
    g_store.root[0] = '\0';
    g_store.root_ready = false;
    const char *root = data_root_dir();
    const bool changed = before != root || notice != g_store.notice;
    if (changed) data_detail::note_change();
    return changed ? 1 : 0;
}

void data_defer_stale_temp_cleanup() { g_store.cleanup_deferred = true; }

int ensure_dir(const char *path) { return data_detail::ensure_dir_logged(path, plat::LOG_INFO); }

int data_detail::ensure_dir_logged(const char *path, int info_level) {
    using data_detail::is_directory;
    if (!path || !path[0]) return 0;
    plat::trace_log(info_level, "DATA: ensure_dir: %s", path);
    if (is_directory(path)) {
        plat::trace_log(info_level, "DATA: Directory already exists: %s", path);
        return 1;
    }
    char work[data_detail::PATH_SIZE];
    if (!data_detail::build_path(work, "%s", path)) {
        plat::trace_log(plat::LOG_ERROR, "DATA: failed to create directory (path too long): %.64s...", path);
        return 0;
    }

    // Create each missing parent in turn; a directory made meanwhile by
    // someone else is as good as one we made.
    for (char *p = work + (work[0] == '/' ? 1 : 0); *p; ++p) {
        if (*p != '/') continue;
        *p = '\0';
        if (work[0] && !is_directory(work)) {
            plat::trace_log(info_level, "DATA: Creating directory: %s", work);
            if (make_one_dir(work) != 0) {
                if (!is_directory(work)) {
                    plat::trace_log(plat::LOG_ERROR, "DATA: Failed to create directory: %s", work);
                    return 0;
                }
                plat::trace_log(plat::LOG_WARNING, "DATA: Directory already exists: %s", work);
            } else {
                data_detail::note_change();
            }
        }
        *p = '/';
    }

    plat::trace_log(info_level, "DATA: Creating final directory: %s", work);
    if (make_one_dir(work) == 0) {
        data_detail::note_change();
        return 1;
    }
    if (is_directory(work)) {
        plat::trace_log(plat::LOG_WARNING, "DATA: MakeDirectory failed but directory exists: %s", work);
        return 1;
    }
    plat::trace_log(plat::LOG_ERROR, "DATA: failed to create directory: %s", work);
    return 0;
}

unsigned data_change_counter() { return g_store.changes.load(std::memory_order_relaxed); }

void data_reset_root_for_test() {
    g_store.root[0] = '\0';
    g_store.default_root[0] = '\0';
    g_store.root_ready = false;
}

void data_set_clock_for_test(time_t (*clock)()) { g_store.clock = clock; }
