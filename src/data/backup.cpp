// Automatic backups: once a day, when the program starts or saves, the whole
// tree goes into an archive of the export format, so a user who never exports
// still has yesterday's history if the disk or a sync tool loses it. The last
// seven days are kept, and one archive for each of the eight weeks before
// them. The archive is written on a worker: ten years of sessions take longer
// than a frame.
//
// Each data folder has a backups folder of its own, named for it (two data
// folders side by side never share one), in a place of this computer's own
// unless the user chose one: a data folder kept in a sync tool must not carry
// its backups to every other computer. Each computer names its archives
// apart, so two of them writing into one chosen synced folder never collide,
// and the rotation touches only its own archives (a sync tool's conflict
// copies of them included) and the untagged ones older builds wrote.
//
// Sections: names; the folders; listing and rotation; leftovers; writing;
// following a move; the worker.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "data/data.h"
#include "data/data_internal.h"
#include "plat.h"

using namespace data_detail;

namespace {

constexpr int KEEP_DAILY = 7;
constexpr int KEEP_WEEKLY = 8;
constexpr const char *PREFIX = "velu-backup-";
constexpr size_t PREFIX_LEN = 12;
// Where older builds kept the backups: beside the data folder.
constexpr const char *LEGACY_FOLDER = "Velu-backups";

// ---- Names ----

unsigned fnv1a(const std::string &text, unsigned h = 2166136261u) {
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

bool is_tag_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool read_date(const char *p, int *y, int *m, int *d) {
    for (int i = 0; i < 10; i++) {
        const bool dash = i == 4 || i == 7;
        if (dash ? p[i] != '-' : (p[i] < '0' || p[i] > '9')) return false;
    }
    *y = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
    *m = (p[5] - '0') * 10 + (p[6] - '0');
    *d = (p[8] - '0') * 10 + (p[9] - '0');
    return data_is_real_date(*y, *m, *d) != 0;
}

bool starts_with(const char *s, const char *head) { return std::strncmp(s, head, std::strlen(head)) == 0; }

bool ends_with(const char *s, const char *tail) {
    const size_t a = std::strlen(s), b = std::strlen(tail);
    return a >= b && std::strcmp(s + a - b, tail) == 0;
}

// What a sync tool makes of a name when it finds the file changed on two
// computers: something between the name and its ".zip"
// (".sync-conflict-....zip", " (conflicted copy ...).zip"), or a "~" after it.
bool is_copy_tail(const char *rest) {
    if (rest[0] == '\0' || std::strcmp(rest, ".zip") == 0 || !std::strchr(". ~_(", rest[0])) return false;
    return std::strcmp(rest, ".zip~") == 0 || ends_with(rest, ".zip");
}

std::string g_computer_for_test;

// Six hex digits telling this computer, and this user's data place on it,
// from any other: host names repeat ("debian"), two accounts may share a
// synced folder, and a test runs two "computers" on one machine.
std::string computer_mark() {
    char id[64] = "";
    size_t len = 0;
    if (plat::read_file_capped("/etc/machine-id", id, sizeof id, &len) != plat::READ_OK) id[0] = '\0';
    char host[256] = "";
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    const char *def = data_default_root();
    const unsigned h = fnv1a(std::string(id) + "\n" + host + "\n" + (def ? def : ""));
    char out[8];
    std::snprintf(out, sizeof out, "%06x", h & 0xffffffu);
    return out;
}

const std::string &computer_tag() {
    static std::string tag;
    if (!g_computer_for_test.empty()) return g_computer_for_test;
    if (!tag.empty()) return tag;
    char host[256] = "";
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    std::string name;
    for (const char *p = host; *p && name.size() < 24; ++p) name += is_tag_char(*p) ? *p : '-';
    while (!name.empty() && name.back() == '-') name.pop_back();
    if (name.empty()) name = "computer";
    tag = name + "-" + computer_mark();
    return tag;
}

// The six-digit mark at the end of a tag: what tells whose archive it is (the
// host name before it may change).
std::string mark_of(const std::string &tag) {
    const size_t dash = tag.rfind('-');
    return dash == std::string::npos ? std::string() : tag.substr(dash + 1);
}

struct Backup {
    std::string dir;
    std::string name;
    long day;
    std::string computer; // "" for an older build's archive
    bool copy;
};

// velu-backup-[COMPUTER-]YYYY-MM-DD.zip, or a sync tool's copy of one.
bool parse_name(const char *name, Backup *out) {
    if (!starts_with(name, PREFIX)) return false;
    const size_t n = std::strlen(name);
    for (size_t at = PREFIX_LEN; at + 10 <= n; ++at) {
        if (at > PREFIX_LEN && name[at - 1] != '-') continue;
        int y, m, d;
        if (!read_date(name + at, &y, &m, &d)) continue;
        const char *rest = name + at + 10;
        const bool copy = std::strcmp(rest, ".zip") != 0;
        if (copy && !is_copy_tail(rest)) continue;
        std::string computer(name + PREFIX_LEN, at > PREFIX_LEN ? at - 1 - PREFIX_LEN : 0);
        if (at > PREFIX_LEN && computer.empty()) continue;
        if (!std::all_of(computer.begin(), computer.end(), is_tag_char)) continue;
        struct tm t {};
        t.tm_year = y - 1900;
        t.tm_mon = m - 1;
        t.tm_mday = d;
        out->name = name;
        out->day = static_cast<long>(timegm(&t) / 86400);
        out->computer = computer;
        out->copy = copy;
        return true;
    }
    return false;
}

bool is_own(const Backup &b) { return b.computer.empty() || mark_of(b.computer) == mark_of(computer_tag()); }

bool today_name(time_t when, char *out, size_t size) {
    struct tm tm;
    if (!localtime_r(&when, &tm)) return false;
    const int n = std::snprintf(out, size, "%s%s-%04d-%02d-%02d.zip", PREFIX, computer_tag().c_str(), tm.tm_year + 1900,
                                tm.tm_mon + 1, tm.tm_mday);
    return n > 0 && static_cast<size_t>(n) < size;
}

// ---- The folders ----

std::string g_dir_override;
bool g_enabled = true;

std::string trimmed(const char *path) {
    std::string p = path ? path : "";
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string parent_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string join(const std::string &dir, const std::string &name) { return dir == "/" ? "/" + name : dir + "/" + name; }

// The folder holding every data folder's backups on this computer.
std::string backups_base() {
    if (!g_dir_override.empty()) return trimmed(g_dir_override.c_str());
    const std::string def = trimmed(data_default_root());
    return join(parent_of(def), LEGACY_FOLDER);
}

// Where an older build kept this data folder's backups: beside it, or at the
// top of the folder the user chose.
std::string legacy_dir_for(const char *root) {
    if (!g_dir_override.empty()) return trimmed(g_dir_override.c_str());
    return join(parent_of(trimmed(root)), LEGACY_FOLDER);
}

bool same_dir(const std::string &a, const std::string &b) {
    struct stat sa, sb;
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return a == b;
}

// ---- Listing and rotation ----

// The archives in dir; with own_only, those of this computer (and of older
// builds) alone.
std::vector<Backup> list_backups(const std::string &dir, bool own_only) {
    std::vector<Backup> out;
    DIR *d = dir.empty() ? nullptr : ::opendir(dir.c_str());
    if (!d) return out;
    while (const dirent *e = ::readdir(d)) {
        Backup b;
        if (!parse_name(e->d_name, &b) || (own_only && !is_own(b))) continue;
        b.dir = dir;
        out.push_back(b);
    }
    ::closedir(d);
    return out;
}

// This data folder's own archives: its folder's, and the older builds' ones
// that still wait in the folder they used, newest day first (on one day the
// file itself before its copies).
std::vector<Backup> own_backups(const std::string &dir, const std::string &legacy) {
    std::vector<Backup> all = list_backups(dir, true);
    if (!legacy.empty() && !same_dir(dir, legacy))
        for (Backup &b : list_backups(legacy, true))
            if (b.computer.empty()) all.push_back(b);
    std::sort(all.begin(), all.end(), [](const Backup &a, const Backup &b) {
        if (a.day != b.day) return a.day > b.day;
        if (a.copy != b.copy) return !a.copy;
        return a.name < b.name;
    });
    return all;
}

// Weeks start on Monday; 1970-01-01 was a Thursday.
long week_of(long day) { return (day + 3) / 7; }

// The days rotation keeps among days (newest first, each once): the seven
// newest, then the newest of each of the eight weeks before the week the
// oldest of those falls in (a week the dailies reach into is theirs).
std::vector<long> kept_days(const std::vector<long> &days) {
    std::vector<long> kept;
    for (size_t i = 0; i < days.size() && i < static_cast<size_t>(KEEP_DAILY); i++) kept.push_back(days[i]);
    if (days.size() <= static_cast<size_t>(KEEP_DAILY)) return kept;
    long last_week = week_of(days[KEEP_DAILY - 1]);
    int weeks = 0;
    for (size_t i = KEEP_DAILY; i < days.size() && weeks < KEEP_WEEKLY; i++) {
        const long week = week_of(days[i]);
        if (week >= last_week) continue;
        kept.push_back(days[i]);
        last_week = week;
        weeks++;
    }
    return kept;
}

int rotate(const std::string &dir, const std::string &legacy) {
    const std::vector<Backup> all = own_backups(dir, legacy);
    std::vector<long> days;
    for (const Backup &b : all)
        if (days.empty() || days.back() != b.day) days.push_back(b.day);
    const std::vector<long> keep = kept_days(days);
    int removed = 0;
    for (const Backup &b : all) {
        if (std::find(keep.begin(), keep.end(), b.day) != keep.end()) continue;
        if (::unlink(join(b.dir, b.name).c_str()) == 0) removed++;
    }
    return removed;
}

// ---- Leftovers ----

// The archive name a temporary file of ours was being written for, or "":
// ".NAME.part" (the archive before its rename) and the platform's temporary
// file of either (".NAME.part.tmp-XXXXXX", ".NAME.tmp-XXXXXX").
std::string temp_target(const char *name) {
    std::string n = name;
    if (plat::is_temp_file_name(name)) {
        const size_t at = n.rfind(plat::TEMP_SUFFIX);
        if (at == std::string::npos || n[0] != '.') return "";
        n = n.substr(1, at - 1);
    }
    if (n.size() > 6 && n[0] == '.' && n.compare(n.size() - 5, 5, ".part") == 0) n = n.substr(1, n.size() - 6);
    return n;
}

// Nobody writes it any more: old enough and not locked by a live writer.
bool abandoned(int dir_fd, const char *name) {
    const int fd = ::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const bool gone = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      std::time(nullptr) - st.st_mtime >= STALE_TEMP_AGE_SECONDS && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return gone;
}

int remove_temps(const std::string &dir) {
    const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return 0;
    std::vector<std::string> temps;
    if (DIR *d = ::fdopendir(::dup(dir_fd))) {
        while (const dirent *e = ::readdir(d)) {
            if (e->d_name[0] != '.') continue;
            const std::string target = temp_target(e->d_name);
            Backup b;
            // Only an archive of ours that was being written.
            if (target != e->d_name && parse_name(target.c_str(), &b) && !b.copy && is_own(b))
                temps.emplace_back(e->d_name);
        }
        ::closedir(d);
    }
    int removed = 0;
    for (const std::string &t : temps)
        if (abandoned(dir_fd, t.c_str()) && ::unlinkat(dir_fd, t.c_str(), 0) == 0) removed++;
    ::close(dir_fd);
    if (removed > 0)
        plat::trace_log(plat::LOG_INFO, "DATA: removed %d temporary files of interrupted backups in %s", removed,
                        dir.c_str());
    return removed;
}

// ---- Following a move ----

// Copies src to dst (never over a file) and removes src once the copy is
// whole: a rename cannot cross file systems.
bool move_file(const std::string &src, const std::string &dst) {
    if (std::rename(src.c_str(), dst.c_str()) == 0) return true;
    if (errno != EXDEV) return false;
    std::string bytes;
    const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(in, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
    ::close(in);
    if (n < 0) return false;
    if (plat::save_file_atomic(dst.c_str(), bytes.data(), bytes.size(), plat::SAVE_NO_REPLACE, nullptr, 0) !=
        plat::SAVE_OK)
        return false;
    return ::unlink(src.c_str()) == 0;
}

int move_backups(const std::vector<Backup> &list, const std::string &to) {
    if (list.empty() || !ensure_dir(to.c_str())) return 0;
    int moved = 0;
    for (const Backup &b : list) {
        const std::string dst = join(to, b.name);
        if (path_exists(dst.c_str())) continue; // never over another archive
        if (move_file(join(b.dir, b.name), dst)) moved++;
    }
    return moved;
}

// ---- The worker ----

// The worker and what it found, read by the frame thread once done.
struct BackupWorker {
    std::thread thread;
    std::atomic<bool> done{false};
    std::string dir;
    std::string legacy;
    time_t when = 0;
    int ok = 0;
    DataFailureInfo why;
    ~BackupWorker() {
        if (thread.joinable()) thread.join();
    }
} g_worker;

} // namespace

std::string data_backup_dir_for(const char *root) {
    const std::string r = trimmed(root);
    std::string name = r.substr(r.rfind('/') == std::string::npos ? 0 : r.rfind('/') + 1);
    // A name a folder can carry, cut at a character's start.
    for (char &c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '-';
    if (name.size() > 40) {
        size_t cut = 40;
        while (cut > 0 && (name[cut] & 0xC0) == 0x80) cut--;
        name.resize(cut);
    }
    if (name.empty() || name[0] == '.') name = "Velu" + name;
    char mark[16];
    std::snprintf(mark, sizeof mark, "-%08x", fnv1a(r));
    return join(backups_base(), name + mark);
}

std::string data_backup_dir() { return data_backup_dir_for(data_root_dir()); }

std::string data_backup_base_dir() { return backups_base(); }

std::string data_backup_legacy_dir() { return legacy_dir_for(data_root_dir()); }

std::string data_backup_restore_dir() {
    const std::string dir = data_backup_dir();
    const std::string legacy = data_backup_legacy_dir();
    // The older builds' archives are offered until this folder has its own.
    if (list_backups(dir, false).empty() && !own_backups(legacy, "").empty()) return legacy;
    return dir;
}

std::string data_backup_computer() { return computer_tag(); }

void data_backup_set_computer_for_test(const char *tag) { g_computer_for_test = tag ? tag : ""; }

int data_parse_backup_name(const char *name, char *computer, size_t size, long *day, int *copy) {
    Backup b;
    if (!name || !parse_name(name, &b)) return 0;
    if (computer && size) std::snprintf(computer, size, "%s", b.computer.c_str());
    if (day) *day = b.day;
    if (copy) *copy = b.copy ? 1 : 0;
    return 1;
}

void data_backup_set_dir(const char *dir) { g_dir_override = dir ? dir : ""; }

std::string data_backup_chosen_dir() { return g_dir_override; }

void data_backup_set_enabled(int on) { g_enabled = on != 0; }

int data_backup_enabled() { return g_enabled ? 1 : 0; }

int data_backup_running() { return g_worker.thread.joinable() ? 1 : 0; }

int data_backup_due(const char *dir, time_t when) {
    char name[160];
    if (!dir || !today_name(when, name, sizeof name)) return 0;
    return path_exists(join(trimmed(dir), name).c_str()) ? 0 : 1;
}

int data_backup_rotate(const char *dir, const char *legacy) {
    if (!dir || !dir[0]) return 0;
    return rotate(trimmed(dir), legacy ? trimmed(legacy) : std::string());
}

int data_backup_remove_stale_temps(const char *dir) { return dir && dir[0] ? remove_temps(trimmed(dir)) : 0; }

int data_backup_write(const char *dir, time_t when, DataFailureInfo *why, const char *legacy) {
    DataFailureInfo ignored;
    if (!why) why = &ignored;
    *why = DataFailureInfo{};
    char name[160];
    if (!dir || !dir[0] || !today_name(when, name, sizeof name)) {
        *why = DataFailureInfo{DATA_FAIL_OTHER, 0};
        return 0;
    }
    if (!ensure_dir(dir)) {
        *why = DataFailureInfo{DATA_FAIL_SYSTEM, errno};
        plat::trace_log(plat::LOG_WARNING, "DATA: cannot make the backups folder %s", dir);
        return 0;
    }
    remove_temps(dir);
    if (legacy && legacy[0] && !same_dir(dir, legacy)) remove_temps(legacy);
    // Written under a hidden name and renamed: a backup cut short never
    // counts as the day's.
    const std::string final_path = join(trimmed(dir), name);
    const std::string part = join(trimmed(dir), std::string(".") + name + ".part");
    ::unlink(part.c_str());
    if (!data_export_archive_to(part.c_str(), 0, why)) {
        ::unlink(part.c_str());
        plat::trace_log(plat::LOG_WARNING, "DATA: backup to %s failed", final_path.c_str());
        return 0;
    }
    if (std::rename(part.c_str(), final_path.c_str()) != 0) {
        *why = DataFailureInfo{DATA_FAIL_SYSTEM, errno};
        ::unlink(part.c_str());
        return 0;
    }
    const int removed = data_backup_rotate(dir, legacy);
    plat::trace_log(plat::LOG_INFO, "DATA: backup written to %s (%d old ones removed)", final_path.c_str(), removed);
    return 1;
}

long long data_backup_last(const char *dir, const char *legacy) {
    const std::vector<Backup> all = own_backups(trimmed(dir), legacy ? trimmed(legacy) : std::string());
    if (all.empty()) return 0;
    struct stat st;
    return ::stat(join(all[0].dir, all[0].name).c_str(), &st) == 0 ? static_cast<long long>(st.st_mtime) : 0;
}

int data_backups_follow_move(const char *old_root, const char *new_root) {
    if (!old_root || !new_root) return 0;
    const std::string from = data_backup_dir_for(old_root), to = data_backup_dir_for(new_root);
    int moved = 0;
    if (from != to && is_directory(from.c_str())) {
        // The whole folder when the new one is not there yet (one rename).
        const int here = static_cast<int>(list_backups(from, false).size());
        if (!path_exists(to.c_str()) && std::rename(from.c_str(), to.c_str()) == 0) {
            moved += here;
        } else {
            moved += move_backups(list_backups(from, false), to);
            ::rmdir(from.c_str()); // only when nothing else is left in it
        }
    }
    // An older build's archives beside the old folder would be left behind.
    const std::string legacy_from = legacy_dir_for(old_root);
    if (legacy_from != legacy_dir_for(new_root)) {
        std::vector<Backup> legacy;
        for (const Backup &b : list_backups(legacy_from, true))
            if (b.computer.empty()) legacy.push_back(b);
        moved += move_backups(legacy, to);
    }
    if (moved > 0) plat::trace_log(plat::LOG_INFO, "DATA: %d backups moved to %s", moved, to.c_str());
    return moved;
}

int data_backup_start() {
    if (g_worker.thread.joinable()) return 0;
    const std::string dir = data_backup_dir();
    // Once per run and folder, whether or not a backup is due: a backup a
    // kill cut short left a temporary file as large as the archive.
    static std::string cleaned;
    if (cleaned != dir) {
        cleaned = dir;
        remove_temps(dir);
    }
    if (!g_enabled) return 0;
    const time_t when = now();
    if (!data_backup_due(dir.c_str(), when) || !data_has_records()) return 0;
    // The archive library is loaded here, on the frame thread, before the
    // worker needs it.
    if (!data_zip_available()) return 0;
    g_worker.done.store(false);
    g_worker.dir = dir;
    g_worker.legacy = data_backup_legacy_dir();
    g_worker.when = when;
    g_worker.ok = 0;
    g_worker.why = DataFailureInfo{};
    g_worker.thread = std::thread([] {
        g_worker.ok = data_backup_write(g_worker.dir.c_str(), g_worker.when, &g_worker.why, g_worker.legacy.c_str());
        g_worker.done.store(true, std::memory_order_release);
    });
    return 1;
}

int data_backup_poll(DataFailureInfo *why, bool wait) {
    if (!g_worker.thread.joinable()) return 0;
    if (!wait && !g_worker.done.load(std::memory_order_acquire)) return 0;
    g_worker.thread.join();
    if (why) *why = g_worker.why;
    return g_worker.ok ? 1 : -1;
}
