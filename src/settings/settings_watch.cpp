// Settings changed on disk by someone else: a sync tool bringing another
// computer's settings.ini or programs.ini. The running program takes them,
// or its next write would put its old values back over the other computer's
// choice. The data folder is watched with inotify (as the history watches
// the tree) where the kernel has it, else the two files' stamps are polled.
//
// A change is taken only once the file has stopped changing for a moment and
// reads whole; a file the program wrote itself holds exactly what its values
// give, so it is never taken for another's. A sync tool's conflict copies of
// either file are looked for on every change in the folder.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/inotify.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/data.h"
#include "plat.h"
#include "settings/programs.h"
#include "settings/settings_file.h"
#include "tables/tables_screen.h"

namespace {

// A file holds still this many frames before it is read.
constexpr int SETTLE_FRAMES = 12;
// Without inotify, the stamps are looked at this often.
constexpr int POLL_FRAMES = 30;
constexpr size_t FILE_CAP = 64 * 1024;

struct Stamp {
    long long mtime_ns = -1;
    long long size = -1;
    unsigned long long inode = 0;
    bool operator==(const Stamp &o) const { return mtime_ns == o.mtime_ns && size == o.size && inode == o.inode; }
};

Stamp stamp_of(const std::string &path) {
    Stamp s;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return s;
    s.mtime_ns = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    s.size = (long long)st.st_size;
    s.inode = (unsigned long long)st.st_ino;
    return s;
}

struct Watched {
    const char *name; // "settings.ini"
    bool pending = false;
    int still = 0; // frames the stamp has not moved
    Stamp last;    // the stamp last seen
};

struct WatchState {
    std::string root;
    int fd = -1;
    bool started = false;
    long long frame = 0;
    Watched files[2] = {Watched{"settings.ini", false, 0, Stamp{}}, Watched{"programs.ini", false, 0, Stamp{}}};
    bool rescan_copies = true;
    std::vector<std::string> copies;
};
WatchState g_watch;

void close_watch() {
#ifdef __linux__
    if (g_watch.fd >= 0) ::close(g_watch.fd);
#endif
    g_watch.fd = -1;
}

void start_watch(const std::string &root) {
    close_watch();
    g_watch.root = root;
    g_watch.started = true;
    g_watch.rescan_copies = true;
    for (Watched &w : g_watch.files) {
        w.pending = false;
        w.still = 0;
        w.last = stamp_of(root + "/" + w.name);
    }
#ifdef __linux__
    g_watch.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (g_watch.fd >= 0 && inotify_add_watch(g_watch.fd, root.c_str(),
                                             IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_MODIFY | IN_ATTRIB |
                                                 IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR) < 0)
        close_watch();
#endif
}

// What the kernel reported: the two files become pending, and any other
// name in the folder may be a new or vanished copy.
void drain() {
#ifdef __linux__
    alignas(struct inotify_event) char buf[8192];
    for (;;) {
        const ssize_t n = ::read(g_watch.fd, buf, sizeof buf);
        if (n <= 0) break;
        for (char *p = buf; p < buf + n;) {
            const struct inotify_event *ev = reinterpret_cast<const struct inotify_event *>(p);
            p += sizeof(struct inotify_event) + ev->len;
            if (ev->mask & IN_Q_OVERFLOW) {
                for (Watched &w : g_watch.files) w.pending = true;
                g_watch.rescan_copies = true;
                continue;
            }
            if (!ev->len) continue;
            for (Watched &w : g_watch.files)
                if (std::strcmp(ev->name, w.name) == 0) {
                    w.pending = true;
                    w.still = 0;
                }
            if (settings_is_sync_copy(ev->name, "settings") || settings_is_sync_copy(ev->name, "programs"))
                g_watch.rescan_copies = true;
        }
    }
#endif
}

bool read_file(const std::string &path, std::string *out) {
    std::string buf(FILE_CAP, '\0');
    size_t len = 0;
    if (plat::read_file_capped(path.c_str(), buf.data(), buf.size(), &len) != plat::READ_OK) return false;
    buf.resize(len);
    *out = std::move(buf);
    return true;
}

bool has_key(const IniFile &ini, const char *key) { return ini_get_text(&ini, key) != nullptr; }

// A whole settings file: its last line ended, and the keys every build has
// written since the first are all there (a file cut short lacks its last).
bool settings_whole(const std::string &text) {
    if (text.empty() || text.back() != '\n') return false;
    IniFile ini = ini_load(nullptr);
    ini_parse_text(&ini, text.data(), text.size());
    bool whole = true;
    for (const char *key : {"speed", "max_rounds", "max_breaths", "pause_seconds", "sound_volume", "tutorial_seen",
                            "theme", "dark_mode", "on_screen_keyboard", "progressive_speed", "progressive_start_speed",
                            "advanced_session_controls", "hold_display_mode", "language"})
        whole = whole && has_key(ini, key);
    ini_unload(&ini);
    return whole;
}

// A whole programs file: the list's first line, and every program's block
// ending with its last value.
bool programs_whole(const std::string &text) {
    if (text.empty() || text.back() != '\n' || text.compare(0, 7, "chosen ") != 0) return false;
    const size_t last_block = text.rfind("[program]\n");
    if (last_block == std::string::npos) return true;
    return text.find("\nstart_speed ", last_block) != std::string::npos;
}

// Another practice, or a change not yet written, keeps the outside change
// waiting: the values must not change under a running practice, and an
// unsaved change of the user's is written first.
bool can_take(const AppState *app) {
    if (app->settings_dirty || app->dialog_open) return false;
    if (app->session.screen == SCREEN_SESSION) return false;
    return !(app->session.screen == SCREEN_TABLES && tables_running());
}

void take_settings(AppState *app, const std::string &path) {
    std::string text;
    if (!read_file(path, &text)) return;
    // The program's own write: its values give exactly this text.
    if (text == settings_file_text(app)) return;
    if (!settings_whole(text)) {
        plat::trace_log(plat::LOG_INFO, "VELU: settings file %s changed but is not whole; not taken", path.c_str());
        return;
    }
    settings_take_shared(app, path.c_str());
    // The chosen program is matched against the values now in force.
    programs_load(app);
    plat::trace_log(plat::LOG_INFO, "VELU: settings changed on disk; taken from %s", path.c_str());
}

void take_programs(AppState *app, const std::string &path) {
    std::string text;
    if (!read_file(path, &text)) return;
    std::vector<char> own(FILE_CAP);
    const int n = programs_format(&app->programs, own.data(), own.size());
    if (n >= 0 && text == std::string(own.data(), (size_t)n)) return;
    if (!programs_whole(text)) {
        plat::trace_log(plat::LOG_INFO, "VELU: programs file %s changed but is not whole; not taken", path.c_str());
        return;
    }
    programs_load(app);
    plat::trace_log(plat::LOG_INFO, "VELU: programs changed on disk; taken from %s", path.c_str());
}

void rescan_copies() {
    g_watch.rescan_copies = false;
    std::vector<std::string> found;
    if (DIR *d = ::opendir(g_watch.root.c_str())) {
        while (const dirent *e = ::readdir(d))
            if (settings_is_sync_copy(e->d_name, "settings") || settings_is_sync_copy(e->d_name, "programs"))
                found.push_back(g_watch.root + "/" + e->d_name);
        ::closedir(d);
    }
    // The settings' copies first, then by name (the oldest date first).
    std::sort(found.begin(), found.end(), [](const std::string &a, const std::string &b) {
        const bool sa = plat::get_file_name(a.c_str())[0] == 's', sb = plat::get_file_name(b.c_str())[0] == 's';
        return sa != sb ? sa : a < b;
    });
    g_watch.copies = std::move(found);
}

} // namespace

bool settings_is_sync_copy(const char *name, const char *stem) {
    if (!name || !stem) return false;
    const size_t n = std::strlen(stem);
    if (std::strncmp(name, stem, n) != 0) return false;
    const char *rest = name + n;
    if (std::strcmp(rest, ".ini") == 0 || !std::strchr(". _(-~", rest[0]) || rest[0] == '\0') return false;
    // A temporary file of a write under way is no copy.
    if (plat::is_temp_file_name(name) || std::strstr(rest, plat::TEMP_SUFFIX)) return false;
    // The tools say so in the name: "sync-conflict", "conflicted copy".
    std::string lower(rest);
    for (char &c : lower) c = (char)std::tolower((unsigned char)c);
    return lower.find("conflict") != std::string::npos && lower.find(".ini") != std::string::npos;
}

void settings_watch_reset() {
    close_watch();
    g_watch = WatchState{};
}

const std::vector<std::string> &settings_sync_copies() { return g_watch.copies; }

void settings_watch_frame(AppState *app) {
    if (!app) return;
    const char *root = data_root_dir();
    if (!root) return;
    if (!g_watch.started || g_watch.root != root) start_watch(root);
    g_watch.frame++;
    if (g_watch.fd >= 0) {
        drain();
    } else if (g_watch.frame % POLL_FRAMES == 0) {
        for (Watched &w : g_watch.files)
            if (!(stamp_of(g_watch.root + "/" + w.name) == w.last)) w.pending = true;
        g_watch.rescan_copies = true;
    }
    if (g_watch.rescan_copies) rescan_copies();
    for (int i = 0; i < 2; i++) {
        Watched &w = g_watch.files[i];
        if (!w.pending) continue;
        const std::string path = g_watch.root + "/" + w.name;
        const Stamp now = stamp_of(path);
        if (!(now == w.last)) {
            w.last = now;
            w.still = 0;
            continue;
        }
        if (++w.still < SETTLE_FRAMES || !can_take(app)) continue;
        w.pending = false;
        if (i == 0)
            take_settings(app, path);
        else
            take_programs(app, path);
    }
}

int settings_settle_sync_copy(AppState *app, const char *path, bool use_copy) {
    if (!app || !path) return 0;
    const char *name = plat::get_file_name(path);
    const bool settings = settings_is_sync_copy(name, "settings");
    if (!settings && !settings_is_sync_copy(name, "programs")) return 0;
    if (use_copy) {
        std::string text;
        if (!read_file(path, &text)) return 0;
        if (settings) {
            if (!settings_whole(text)) return 0;
            settings_take_shared(app, path);
            settings_save(app);
            programs_load(app);
        } else {
            if (!programs_whole(text)) return 0;
            char target[512];
            programs_path(target, sizeof target);
            if (!target[0] || plat::save_file_atomic(target, text.data(), text.size(), plat::SAVE_FOLLOW_LINK, nullptr,
                                                     0) != plat::SAVE_OK)
                return 0;
            programs_load(app);
        }
    }
    const int ok = ::unlink(path) == 0 ? 1 : 0;
    plat::trace_log(plat::LOG_INFO, "VELU: sync copy %s settled (%s)", path, use_copy ? "its values taken" : "removed");
    g_watch.rescan_copies = true;
    if (g_watch.started) rescan_copies();
    return ok;
}
