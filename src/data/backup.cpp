// Automatic backups: once a day, when the program starts or saves, the whole
// tree goes into an archive of the export format in a folder beside the data
// ("Velu-backups"), so a user who never exports still has yesterday's history
// if the disk or a sync tool loses it. The last seven days are kept, and one
// archive for each of the eight weeks before them. The archive is written on
// a worker: ten years of sessions take longer than a frame.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>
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

// velu-backup-YYYY-MM-DD.zip: the local date it was made; the day's number
// since 1970 goes to day.
bool parse_backup_name(const char *name, long *day) {
    int y = 0, m = 0, d = 0;
    char tail[8] = "";
    if (std::strlen(name) != 26 || std::sscanf(name, "velu-backup-%4d-%2d-%2d%4s", &y, &m, &d, tail) != 4 ||
        std::strcmp(tail, ".zip") != 0 || !data_is_real_date(y, m, d))
        return false;
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    *day = static_cast<long>(timegm(&t) / 86400);
    return true;
}

struct Backup {
    std::string name;
    long day;
};

// The backups in dir, newest first.
std::vector<Backup> list_backups(const char *dir) {
    std::vector<Backup> out;
    DIR *d = dir && dir[0] ? ::opendir(dir) : nullptr;
    if (!d) return out;
    while (const dirent *e = ::readdir(d)) {
        long day = 0;
        if (parse_backup_name(e->d_name, &day)) out.push_back(Backup{e->d_name, day});
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), [](const Backup &a, const Backup &b) { return a.day > b.day; });
    return out;
}

bool today_name(time_t when, char *out, size_t size) {
    struct tm tm;
    if (!localtime_r(&when, &tm)) return false;
    return std::snprintf(out, size, "velu-backup-%04d-%02d-%02d.zip", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) > 0;
}

// The worker and what it found, read by the frame thread once done.
struct BackupWorker {
    std::thread thread;
    std::atomic<bool> done{false};
    std::string dir;
    time_t when = 0;
    int ok = 0;
    DataFailureInfo why;
    ~BackupWorker() {
        if (thread.joinable()) thread.join();
    }
} g_worker;

std::string g_dir_override;
bool g_enabled = true;

} // namespace

std::string data_backup_dir() {
    if (!g_dir_override.empty()) return g_dir_override;
    std::string root = data_root_dir() ? data_root_dir() : "";
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    const size_t slash = root.rfind('/');
    if (slash == std::string::npos) return "Velu-backups";
    return root.substr(0, slash + 1) + "Velu-backups";
}

void data_backup_set_dir(const char *dir) { g_dir_override = dir ? dir : ""; }

std::string data_backup_chosen_dir() { return g_dir_override; }

void data_backup_set_enabled(int on) { g_enabled = on != 0; }

int data_backup_enabled() { return g_enabled ? 1 : 0; }

int data_backup_running() { return g_worker.thread.joinable() ? 1 : 0; }

int data_backup_due(const char *dir, time_t when) {
    char name[40];
    if (!today_name(when, name, sizeof name)) return 0;
    for (const Backup &b : list_backups(dir))
        if (b.name == name) return 0;
    return 1;
}

int data_backup_rotate(const char *dir) {
    std::vector<Backup> all = list_backups(dir);
    int removed = 0, weeks = 0;
    long last_week = -1;
    for (size_t i = 0; i < all.size(); ++i) {
        bool keep = static_cast<int>(i) < KEEP_DAILY;
        if (!keep) {
            // Weeks start on Monday; 1970-01-01 was a Thursday.
            const long week = (all[i].day + 3) / 7;
            if (week != last_week && weeks < KEEP_WEEKLY) {
                keep = true;
                weeks++;
                last_week = week;
            }
        }
        if (keep) continue;
        const std::string path = std::string(dir) + "/" + all[i].name;
        if (::unlink(path.c_str()) == 0) removed++;
    }
    return removed;
}

int data_backup_write(const char *dir, time_t when, DataFailureInfo *why) {
    DataFailureInfo ignored;
    if (!why) why = &ignored;
    *why = DataFailureInfo{};
    char name[40];
    if (!dir || !dir[0] || !today_name(when, name, sizeof name)) {
        *why = DataFailureInfo{DATA_FAIL_OTHER, 0};
        return 0;
    }
    if (!ensure_dir(dir)) {
        *why = DataFailureInfo{DATA_FAIL_SYSTEM, errno};
        plat::trace_log(plat::LOG_WARNING, "DATA: cannot make the backups folder %s", dir);
        return 0;
    }
    // Written under a hidden name and renamed: a backup cut short never
    // counts as the day's.
    const std::string final_path = std::string(dir) + "/" + name;
    const std::string part = std::string(dir) + "/." + name + ".part";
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
    const int removed = data_backup_rotate(dir);
    plat::trace_log(plat::LOG_INFO, "DATA: backup written to %s (%d old ones removed)", final_path.c_str(), removed);
    return 1;
}

long long data_backup_last(const char *dir) {
    std::vector<Backup> all = list_backups(dir);
    if (all.empty()) return 0;
    struct stat st;
    const std::string path = std::string(dir) + "/" + all[0].name;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_mtime) : 0;
}

int data_backup_start() {
    if (!g_enabled || g_worker.thread.joinable()) return 0;
    const time_t when = now();
    const std::string dir = data_backup_dir();
    if (!data_backup_due(dir.c_str(), when) || !data_has_records()) return 0;
    // The archive library is loaded here, on the frame thread, before the
    // worker needs it.
    if (!data_zip_available()) return 0;
    g_worker.done.store(false);
    g_worker.dir = dir;
    g_worker.when = when;
    g_worker.ok = 0;
    g_worker.why = DataFailureInfo{};
    g_worker.thread = std::thread([] {
        g_worker.ok = data_backup_write(g_worker.dir.c_str(), g_worker.when, &g_worker.why);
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
