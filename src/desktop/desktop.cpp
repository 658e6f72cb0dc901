// The desktop's look and the one-window rule over one private session-bus
// connection. desktop_start makes the calls that must be answered before a
// window may open (the bus name, or the other process's Activate); after it,
// every message is sent without waiting and read back in desktop_poll with a
// zero timeout, so a slow or missing portal never holds up a frame.
#include "desktop/desktop.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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

struct State {
    DBusConnection *conn = nullptr;
    std::string object_path;
    Query queries[3] = {{NS_APPEARANCE, "color-scheme", 0, false},
                        {NS_INTERFACE, "enable-animations", 0, false},
                        {NS_A11Y, "screen-reader-enabled", 0, false}};
    DesktopLook look;
    bool look_changed = false;
    int lock_fd = -1;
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
    dbus_connection_flush(g_state.conn);
}

// The usual data directory gets the plain name; tests and users with a data
// directory elsewhere get their own name and so their own window.
std::string usual_data_root() {
    const char *xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/Velu";
    const char *home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share/Velu";
}

// Without a bus: an exclusive lock on a file in the runtime directory. The
// kernel drops the lock with the process, so a crash leaves nothing behind
// that could block the next start.
DesktopStart claim_lock_file(const char *app_id, const char *data_root) {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') return DESKTOP_FIRST;
    char path[512];
    std::snprintf(path, sizeof path, "%s/%s-%016llx.lock", runtime, app_id, digest(data_root));
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return DESKTOP_FIRST;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        char pid[32];
        int n = std::snprintf(pid, sizeof pid, "%d\n", (int)getpid());
        if (ftruncate(fd, 0) == 0 && write(fd, pid, (size_t)n) != n)
            plat::trace_log(plat::LOG_WARNING, "VELU: could not write the lock file %s", path);
        g_state.lock_fd = fd;
        std::signal(SIGUSR2, on_raise_signal);
        return DESKTOP_FIRST;
    }
    if (errno != EWOULDBLOCK) {
        close(fd);
        return DESKTOP_FIRST;
    }
    char text[32] = {};
    ssize_t got = pread(fd, text, sizeof text - 1, 0);
    close(fd);
    long pid = got > 0 ? std::strtol(text, nullptr, 10) : 0;
    if (pid > 0) kill((pid_t)pid, SIGUSR2);
    return DESKTOP_OTHER;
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

std::string instance_name(const char *app_id, const char *data_root, const char *usual_root) {
    std::string name = app_id ? app_id : "";
    if (data_root && usual_root && std::strcmp(data_root, usual_root) != 0) {
        char suffix[32];
        // A bus name element must not start with a digit.
        std::snprintf(suffix, sizeof suffix, ".d%016llx", digest(data_root));
        name += suffix;
    }
    return name;
}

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

DesktopStart desktop_start(const char *app_id, const char *data_root) {
    if (!app_id || !app_id[0]) return DESKTOP_FIRST;
    if (!data_root) data_root = "";
    DBusConnection *conn = session_bus_open("the desktop's settings");
    if (!conn) return claim_lock_file(app_id, data_root);

    std::string name = instance_name(app_id, data_root, usual_data_root().c_str());
    g_state.object_path = "/" + std::string(app_id);
    for (char &c : g_state.object_path)
        if (c == '.')
            c = '/';
        else if (c == '-')
            c = '_';
    DBusError err;
    dbus_error_init(&err);
    int r = dbus_bus_request_name(conn, name.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &err);
    if (r == DBUS_REQUEST_NAME_REPLY_EXISTS) {
        bool asked = activate_other(conn, name.c_str(), g_state.object_path);
        session_bus_close(conn);
        // The other one holds the name but did not answer (stopped in a
        // debugger, say): this launch goes on rather than leave the user
        // with no window at all.
        if (asked) return DESKTOP_OTHER;
        return DESKTOP_FIRST;
    }
    if (r < 0) {
        plat::trace_log(plat::LOG_INFO, "VELU: could not own %s: %s", name.c_str(),
                        dbus_error_is_set(&err) ? err.message : "unknown");
        dbus_error_free(&err);
    }
    g_state.conn = conn;
    start_look_queries();
    return DESKTOP_FIRST;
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
            dbus_connection_flush(g_state.conn);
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
    if (g_state.lock_fd >= 0) {
        close(g_state.lock_fd);
        g_state.lock_fd = -1;
    }
}
