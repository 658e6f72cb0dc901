// The desktop's look and the one-window rule: a lock keyed on the data folder
// itself, and one private session-bus connection. desktop_start makes the
// calls that must be answered before a window may open (the lock, the bus
// name, or the other process's Activate), each with a deadline of a few
// seconds; after it, every message is sent without waiting and read back in
// desktop_poll with a zero timeout, so a slow, missing or mute bus never holds
// up a frame.
#include "desktop/desktop.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bus/session_bus.h"
#include "desktop/desktop_internal.h"
#include "plat.h"

namespace desktop_detail {
namespace {

constexpr const char *SETTINGS = "org.freedesktop.portal.Settings";
constexpr const char *APPLICATION = "org.freedesktop.Application";
constexpr const char *NS_APPEARANCE = "org.freedesktop.appearance";
constexpr const char *NS_INTERFACE = "org.gnome.desktop.interface";
constexpr const char *NS_A11Y = "org.gnome.desktop.a11y.applications";
// The other process answers Activate at once; a hung one must not keep a
// second launch waiting for long.
constexpr int ACTIVATE_TIMEOUT_MS = 3000;

struct Query {
    const char *ns;
    const char *key;
    dbus_uint32_t serial;
    bool legacy; // sent as Read after ReadOne was refused
};

// The lock file inside the data folder, for when the runtime folder cannot
// hold the lock (unset, read-only, another user's, a lock there refused).
constexpr const char *DATA_LOCK_NAME = ".velumo.lock";

// The locks one claim holds, and what it was made for.
struct Claim {
    int runtime_fd = -1;
    int data_fd = -1;
    std::string root;     // the data folder as resolved at the claim
    bool have_id = false; // root existed: its device and inode follow
    dev_t dev = 0;
    ino_t ino = 0;
};

struct State {
    DBusConnection *conn = nullptr;
    std::string object_path;
    std::string bus_name; // owned on the bus; empty when not
    Query queries[3] = {{NS_APPEARANCE, "color-scheme", 0, false},
                        {NS_INTERFACE, "enable-animations", 0, false},
                        {NS_A11Y, "screen-reader-enabled", 0, false}};
    DesktopLook look;
    bool look_changed = false;
    bool bus_dropped = false; // the bus did not answer in time: none for this run
    Claim claim;
};
State g_state;

// A later launch without a session bus finds our pid in the lock file and
// sends this signal to ask for the window.
volatile std::sig_atomic_t g_raise_signal = 0;
void on_raise_signal(int) { g_raise_signal = 1; }

// FNV-1a, enough to tell data directories apart in a name.
unsigned long long digest(const char *text) {
    unsigned long long h = 1469598103934665603ULL;
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) h = (h ^ *p) * 1099511628211ULL;
    return h;
}

void close_connection() {
    if (!g_state.conn) return;
    session_bus_close(g_state.conn);
    g_state.conn = nullptr;
}

// Activate on the owner of `name`, waiting for its answer: the other window
// is up before this process goes.
bool activate_other(DBusConnection *conn, const char *name, const std::string &path) {
    DBusMessage *msg = dbus_message_new_method_call(name, path.c_str(), APPLICATION, "Activate");
    if (!msg) return false;
    DBusMessageIter args, dict;
    dbus_message_iter_init_append(msg, &args);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    dbus_message_iter_close_container(&args, &dict);
    DBusError err;
    dbus_error_init(&err);
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(conn, msg, ACTIVATE_TIMEOUT_MS, &err);
    dbus_message_unref(msg);
    if (!reply) {
        plat::trace_log(plat::LOG_WARNING, "VELU: the running Velumo did not answer: %s",
                        dbus_error_is_set(&err) ? err.message : "unknown");
        dbus_error_free(&err);
        return false;
    }
    dbus_message_unref(reply);
    return true;
}

void send_query(Query &q) {
    DBusMessage *msg =
        dbus_message_new_method_call(DESKTOP_PORTAL_NAME, DESKTOP_PORTAL_PATH, SETTINGS, q.legacy ? "Read" : "ReadOne");
    if (!msg) return;
    dbus_message_append_args(msg, DBUS_TYPE_STRING, &q.ns, DBUS_TYPE_STRING, &q.key, DBUS_TYPE_INVALID);
    dbus_connection_send(g_state.conn, msg, &q.serial);
    dbus_message_unref(msg);
}

void start_look_queries() {
    std::string rule = std::string("type='signal',sender='") + DESKTOP_PORTAL_NAME + "',interface='" + SETTINGS +
                       "',member='SettingChanged',path='" + DESKTOP_PORTAL_PATH + "'";
    // No error argument: the rule is sent without waiting for the bus's reply.
    dbus_bus_add_match(g_state.conn, rule.c_str(), nullptr);
    for (Query &q : g_state.queries) send_query(q);
    // Written without waiting: a bus that stopped reading must not hold the
    // frame.
    dbus_connection_read_write(g_state.conn, 0);
}

// The folder a path names once links, "." and ".." and doubled or trailing
// slashes are resolved; the part that does not exist yet is kept as written
// below the deepest folder that does.
std::string resolve(const std::string &path) {
    if (path.empty() || path[0] != '/') return path;
    std::string head = path, tail;
    for (;;) {
        char buf[PATH_MAX];
        if (realpath(head.c_str(), buf)) {
            std::string out = buf;
            if (!tail.empty()) out += (out == "/" ? "" : "/") + tail;
            return out;
        }
        while (head.size() > 1 && head.back() == '/') head.pop_back();
        const size_t slash = head.rfind('/');
        if (slash == std::string::npos || head == "/") return path;
        std::string part = head.substr(slash + 1);
        head = slash == 0 ? "/" : head.substr(0, slash);
        if (part.empty() || part == ".") continue;
        tail = tail.empty() ? part : part + "/" + tail;
    }
}

// A runtime folder for the lock: the user's own, closed to others and
// writable. Anything else (unset, read-only, another user's) would give each
// copy a lock of its own, or none, or one another user can hold.
bool private_folder(const char *dir) {
    if (!dir || dir[0] != '/') return false;
    struct stat st;
    if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) return false;
    return access(dir, W_OK | X_OK) == 0;
}

enum LockTry { LOCK_TAKEN, LOCK_HELD, LOCK_UNUSABLE };

// Opens and locks one lock file without following a link at its name and
// without truncating anything: a file that is not a plain file of the user's
// own (a link, a hard link to another file, someone else's) is left alone.
LockTry try_lock(const std::string &path, int *fd_out, long *holder) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) {
        plat::trace_log(plat::LOG_WARNING, "VELU: cannot use the lock file %s: %s", path.c_str(),
                        errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
        return LOCK_UNUSABLE;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1) {
        plat::trace_log(plat::LOG_WARNING, "VELU: the lock file %s is not a plain file of this user's; left alone",
                        path.c_str());
        close(fd);
        return LOCK_UNUSABLE;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        *fd_out = fd;
        return LOCK_TAKEN;
    }
    const int why = errno;
    char text[32] = {};
    const ssize_t got = pread(fd, text, sizeof text - 1, 0);
    close(fd);
    if (why != EWOULDBLOCK) return LOCK_UNUSABLE;
    *holder = got > 0 ? std::strtol(text, nullptr, 10) : 0;
    return LOCK_HELD;
}

std::string read_small(const std::string &path) {
    char buf[64] = {};
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    return n > 0 ? std::string(buf, (size_t)n) : std::string();
}

// A pid read from a lock file names a running copy of this program of this
// user's, not whatever process has that number now.
bool our_copy(long pid) {
    if (pid <= 0) return false;
    const std::string proc = "/proc/" + std::to_string(pid);
    struct stat st;
    if (stat(proc.c_str(), &st) != 0 || st.st_uid != geteuid()) return false;
    const std::string comm = read_small(proc + "/comm");
    return !comm.empty() && comm == read_small("/proc/self/comm");
}

void install_raise_handler() {
    static bool installed = false;
    if (installed) return;
    struct sigaction sa {};
    sa.sa_handler = on_raise_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    installed = sigaction(SIGUSR2, &sa, nullptr) == 0;
}

void release(Claim &c) {
    if (c.runtime_fd >= 0) close(c.runtime_fd);
    if (c.data_fd >= 0) close(c.data_fd);
    c.runtime_fd = c.data_fd = -1;
}

void publish_pid(int fd) {
    if (fd < 0) return;
    char pid[32];
    const int n = std::snprintf(pid, sizeof pid, "%d\n", (int)getpid());
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pid, (size_t)n, 0) != n)
        plat::trace_log(plat::LOG_WARNING, "VELU: could not write the pid into a lock file");
}

enum ClaimResult { CLAIM_OURS, CLAIM_OTHER };

// Locks the data folder in two places, each keyed on the folder itself: a
// file in the private runtime folder named for the resolved path, and a file
// inside the data folder (which moves with it and needs no runtime folder).
// A copy that holds either is asked to come forward through the pid it wrote.
// One attempt at the lock: true when another holds it (its pid, 0 while
// unwritten, in *holder). The runtime folder's file comes first; the one
// inside the data folder stands in when that cannot be used, so a data folder
// that moves leaves nothing of the program's behind in the usual case.
bool try_claim(const char *app_id, Claim *c, long *holder) {
    *holder = 0;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (private_folder(runtime)) {
        char path[PATH_MAX];
        std::snprintf(path, sizeof path, "%s/%s-%016llx.lock", runtime, app_id, digest(c->root.c_str()));
        const LockTry r = try_lock(path, &c->runtime_fd, holder);
        if (r != LOCK_UNUSABLE) return r == LOCK_HELD;
    }
    if (!c->have_id || access(c->root.c_str(), W_OK) != 0) {
        plat::trace_log(plat::LOG_WARNING, "VELU: no place for the one-window lock of %s", c->root.c_str());
        return false;
    }
    return try_lock(c->root + "/" + DATA_LOCK_NAME, &c->data_fd, holder) == LOCK_HELD;
}

ClaimResult claim_locks(const char *app_id, const std::string &root, Claim *out) {
    Claim c;
    c.root = resolve(root);
    struct stat st;
    if (stat(c.root.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        c.have_id = true;
        c.dev = st.st_dev;
        c.ino = st.st_ino;
    }
    long holder = 0;
    // A copy that has just taken a lock writes its pid a moment later.
    for (int attempt = 0; attempt < 50; attempt++) {
        if (!try_claim(app_id, &c, &holder)) {
            *out = c;
            return CLAIM_OURS;
        }
        if (holder > 0) break;
        usleep(20000);
    }
    if (our_copy(holder)) {
        kill((pid_t)holder, SIGUSR2);
        return CLAIM_OTHER;
    }
    // Held by something that is no running copy of ours: this one opens its
    // window rather than leave the user with none.
    plat::trace_log(plat::LOG_WARNING, "VELU: the data folder's lock is held by process %ld, no Velumo; going on",
                    holder);
    *out = c;
    return CLAIM_OURS;
}

void answer_activate(DBusMessage *msg) {
    DBusMessage *reply = dbus_message_new_method_return(msg);
    if (!reply) return;
    dbus_connection_send(g_state.conn, reply, nullptr);
    dbus_message_unref(reply);
}

void handle_message(DBusMessage *msg, DesktopEvents *ev) {
    int type = dbus_message_get_type(msg);
    if (type == DBUS_MESSAGE_TYPE_METHOD_CALL) {
        if (dbus_message_is_method_call(msg, APPLICATION, "Activate") &&
            g_state.object_path == dbus_message_get_path(msg)) {
            ev->raise = true;
            answer_activate(msg);
        } else if (!dbus_message_get_no_reply(msg)) {
            DBusMessage *err = dbus_message_new_error(msg, DBUS_ERROR_UNKNOWN_METHOD, "no such method");
            if (err) {
                dbus_connection_send(g_state.conn, err, nullptr);
                dbus_message_unref(err);
            }
        }
        return;
    }
    if (type == DBUS_MESSAGE_TYPE_SIGNAL) {
        if (!dbus_message_is_signal(msg, SETTINGS, "SettingChanged")) return;
        DBusMessageIter it;
        const char *ns = nullptr, *key = nullptr;
        if (!dbus_message_iter_init(msg, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING) return;
        dbus_message_iter_get_basic(&it, &ns);
        if (!dbus_message_iter_next(&it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING) return;
        dbus_message_iter_get_basic(&it, &key);
        if (!dbus_message_iter_next(&it)) return;
        if (apply_setting(ns, key, &it, &g_state.look)) g_state.look_changed = true;
        return;
    }
    dbus_uint32_t serial = dbus_message_get_reply_serial(msg);
    for (Query &q : g_state.queries) {
        if (serial == 0 || q.serial != serial) continue;
        q.serial = 0;
        if (type == DBUS_MESSAGE_TYPE_ERROR) {
            // A portal older than ReadOne knows only Read.
            if (!q.legacy && dbus_message_is_error(msg, DBUS_ERROR_UNKNOWN_METHOD)) {
                q.legacy = true;
                send_query(q);
            }
            return;
        }
        DBusMessageIter it;
        if (dbus_message_iter_init(msg, &it) && apply_setting(q.ns, q.key, &it, &g_state.look))
            g_state.look_changed = true;
        return;
    }
}

} // namespace

bool apply_setting(const char *ns, const char *key, DBusMessageIter *value, DesktopLook *look) {
    if (!ns || !key || !value || !look) return false;
    DBusMessageIter inner = *value;
    // Read's answer is a variant holding the variant ReadOne returns.
    for (int depth = 0; depth < 4 && dbus_message_iter_get_arg_type(&inner) == DBUS_TYPE_VARIANT; depth++) {
        DBusMessageIter next;
        dbus_message_iter_recurse(&inner, &next);
        inner = next;
    }
    int type = dbus_message_iter_get_arg_type(&inner);
    if (std::strcmp(ns, NS_APPEARANCE) == 0 && std::strcmp(key, "color-scheme") == 0) {
        if (type != DBUS_TYPE_UINT32) return false;
        dbus_uint32_t v = 0;
        dbus_message_iter_get_basic(&inner, &v);
        look->scheme = v <= 2 ? (int)v : DESKTOP_SCHEME_DEFAULT;
        return true;
    }
    if (std::strcmp(ns, NS_INTERFACE) == 0 && std::strcmp(key, "enable-animations") == 0) {
        if (type != DBUS_TYPE_BOOLEAN) return false;
        dbus_bool_t v = TRUE;
        dbus_message_iter_get_basic(&inner, &v);
        look->animations = v != FALSE;
        return true;
    }
    if (std::strcmp(ns, NS_A11Y) == 0 && std::strcmp(key, "screen-reader-enabled") == 0) {
        if (type != DBUS_TYPE_BOOLEAN) return false;
        dbus_bool_t v = FALSE;
        dbus_message_iter_get_basic(&inner, &v);
        look->screen_reader = v != FALSE;
        return true;
    }
    return false;
}

std::string instance_name(const char *app_id, const char *data_root) {
    std::string name = app_id ? app_id : "";
    char suffix[32];
    // A bus name element must not start with a digit.
    std::snprintf(suffix, sizeof suffix, ".d%016llx", digest(resolve(data_root ? data_root : "").c_str()));
    return name + suffix;
}

std::string resolved_folder(const char *path) { return resolve(path ? path : ""); }

std::string language_of(const char *locale) {
    if (!locale) return {};
    size_t n = std::strcspn(locale, "_.@-");
    std::string code(locale, n);
    for (char &c : code)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (code == "c" || code == "posix") return {};
    return code;
}

} // namespace desktop_detail

using namespace desktop_detail;

namespace {

// Owns the bus name for the claimed folder, or asks its owner to come
// forward. OTHER only when the owner answered.
DesktopStart claim_name(DBusConnection *conn, const char *app_id, const std::string &root) {
    const std::string name = instance_name(app_id, root.c_str());
    const int r = session_bus_request_name(conn, name.c_str());
    if (r == DBUS_REQUEST_NAME_REPLY_EXISTS) {
        // The other one holds the name but did not answer (stopped in a
        // debugger, say): this launch goes on rather than leave the user
        // with no window at all.
        return activate_other(conn, name.c_str(), g_state.object_path) ? DESKTOP_OTHER : DESKTOP_FIRST;
    }
    if (r == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER || r == DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER)
        g_state.bus_name = name;
    else
        plat::trace_log(plat::LOG_INFO, "VELU: could not own %s", name.c_str());
    return DESKTOP_FIRST;
}

void release_name() {
    if (!g_state.conn || g_state.bus_name.empty()) return;
    const char *name = g_state.bus_name.c_str();
    DBusMessage *msg =
        dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "ReleaseName");
    if (msg) {
        dbus_message_append_args(msg, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
        dbus_message_set_no_reply(msg, TRUE);
        dbus_connection_send(g_state.conn, msg, nullptr);
        dbus_message_unref(msg);
    }
    g_state.bus_name.clear();
}

} // namespace

void desktop_prevent_bus_autolaunch() {
    // Without an address libdbus (in SDL, or in anything else in this
    // process) would start a bus of its own for the X display, which
    // outlives the program. An empty address means "no bus" to libdbus and
    // to this program alike.
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address) setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
}

DesktopStart desktop_start(const char *app_id, const char *data_root) {
    if (!app_id || !app_id[0]) return DESKTOP_FIRST;
    if (!data_root) data_root = "";
    // Before any pid is written: a later launch that signals a copy still
    // starting must find the handler, not end it.
    install_raise_handler();
    Claim claim;
    if (claim_locks(app_id, data_root, &claim) == CLAIM_OTHER) return DESKTOP_OTHER;

    g_state.object_path = "/" + std::string(app_id);
    for (char &c : g_state.object_path)
        if (c == '.')
            c = '/';
        else if (c == '-')
            c = '_';
    if (DBusConnection *conn = session_bus_open("the desktop's settings")) {
        g_state.conn = conn;
        if (claim_name(conn, app_id, claim.root) == DESKTOP_OTHER) {
            close_connection();
            release(claim);
            return DESKTOP_OTHER;
        }
        start_look_queries();
    } else if (session_bus_mute()) {
        // The libraries below (SDL's own bus use, and the dialogs this
        // program starts) would wait on it without end: for this run there
        // is no bus.
        g_state.bus_dropped = true;
        setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
    }
    g_state.claim = claim;
    publish_pid(claim.runtime_fd);
    publish_pid(claim.data_fd);
    return DESKTOP_FIRST;
}

void desktop_follow_data(const char *app_id, const char *data_root) {
    if (!app_id || !app_id[0] || !data_root) return;
    const std::string root = resolve(data_root);
    if (root == g_state.claim.root) return;
    plat::trace_log(plat::LOG_INFO, "VELU: one window for the data folder now at %s", root.c_str());
    Claim claim;
    // Another copy already on the new folder keeps it; this one keeps its
    // window and the folder's identity for its own saves.
    if (claim_locks(app_id, data_root, &claim) == CLAIM_OTHER) {
        plat::trace_log(plat::LOG_WARNING, "VELU: another Velumo already uses %s", root.c_str());
        return;
    }
    // The lock the old folder held goes with the data: the folder left
    // behind keeps nothing of the program's.
    if (g_state.claim.data_fd >= 0) unlink((g_state.claim.root + "/" + DATA_LOCK_NAME).c_str());
    release(g_state.claim);
    g_state.claim = claim;
    publish_pid(claim.runtime_fd);
    publish_pid(claim.data_fd);
    if (g_state.conn) {
        release_name();
        claim_name(g_state.conn, app_id, claim.root);
    }
}

bool desktop_bus_dropped() { return g_state.bus_dropped; }

bool desktop_data_moved_away() {
    const Claim &c = g_state.claim;
    if (!c.have_id) return false;
    struct stat st;
    if (stat(c.root.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    return !S_ISDIR(st.st_mode) || st.st_dev != c.dev || st.st_ino != c.ino;
}

DesktopEvents desktop_poll(DesktopLook *look) {
    DesktopEvents ev;
    if (g_raise_signal) {
        g_raise_signal = 0;
        ev.raise = true;
    }
    if (g_state.conn) {
        if (!dbus_connection_read_write(g_state.conn, 0)) {
            close_connection();
        } else {
            while (DBusMessage *msg = dbus_connection_pop_message(g_state.conn)) {
                handle_message(msg, &ev);
                dbus_message_unref(msg);
            }
            dbus_connection_read_write(g_state.conn, 0);
        }
    }
    if (g_state.look_changed) {
        g_state.look_changed = false;
        ev.look_changed = true;
        if (look) *look = g_state.look;
    }
    return ev;
}

void desktop_stop() {
    close_connection();
    g_state.bus_name.clear();
    release(g_state.claim);
    g_state.claim = Claim{};
}
