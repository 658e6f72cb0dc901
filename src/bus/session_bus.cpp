// One way to reach the session bus, shared by the desktop's portals and
// services. libdbus connects and says hello with calls that can wait without
// end on a bus that accepted the socket and then went quiet, so that part runs
// on a short-lived thread; the caller waits for it with a deadline (before the
// window) or looks in once a frame (the file chooser). A thread given up is
// woken by shutting its socket down, so it ends instead of lingering.
#include "bus/session_bus.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <thread>

#include "plat.h"

namespace {

using Clock = std::chrono::steady_clock;

// Set when a bus missed a deadline, cleared by the next connection that
// succeeds: the blocking opens then skip the bus instead of waiting again.
std::atomic<bool> g_mute{false};

// What the connecting thread and the one waiting for it share.
struct Shared {
    std::mutex lock;
    std::condition_variable done_cv;
    int state = SESSION_BUS_WAITING;
    bool abandoned = false;
    int fd = -1; // the connection's socket while the thread still uses it
    DBusConnection *conn = nullptr;
    std::string error;
};

// The bus's Hello, as dbus_bus_register sends it but without holding
// libdbus's global bus lock while waiting: a thread given up in there would
// otherwise deadlock any other part of the process (SDL's own bus use) that
// reaches for that lock.
bool say_hello(DBusConnection *conn, DBusError *err) {
    DBusMessage *msg = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
    if (!msg) return false;
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(conn, msg, 2 * SESSION_BUS_DEADLINE_MS, err);
    dbus_message_unref(msg);
    if (!reply) return false;
    const char *name = nullptr;
    const bool ok = dbus_message_get_args(reply, err, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID) && name &&
                    dbus_bus_set_unique_name(conn, name);
    dbus_message_unref(reply);
    return ok;
}

void connect_thread(std::shared_ptr<Shared> s, std::string address) {
    DBusError err;
    dbus_error_init(&err);
    DBusConnection *conn = dbus_connection_open_private(address.c_str(), &err);
    bool registered = false;
    if (conn) {
        dbus_connection_set_exit_on_disconnect(conn, FALSE);
        int fd = -1;
        bool go_on;
        {
            std::lock_guard<std::mutex> guard(s->lock);
            if (dbus_connection_get_socket(conn, &fd)) s->fd = fd;
            go_on = !s->abandoned;
        }
        registered = go_on && say_hello(conn, &err);
    }
    std::lock_guard<std::mutex> guard(s->lock);
    // The socket is closed below only after nobody may shut it down any more.
    s->fd = -1;
    if (registered && !s->abandoned) {
        s->conn = conn;
        s->state = SESSION_BUS_READY;
    } else {
        s->state = SESSION_BUS_FAILED;
        s->error = dbus_error_is_set(&err) ? err.message : (s->abandoned ? "no answer in time" : "unknown");
        if (conn) {
            dbus_connection_close(conn);
            dbus_connection_unref(conn);
        }
    }
    dbus_error_free(&err);
    s->done_cv.notify_all();
}

// Wakes a thread still waiting on the bus and tells it nobody waits for it.
void abandon(Shared &s) {
    std::lock_guard<std::mutex> guard(s.lock);
    s.abandoned = true;
    if (s.fd >= 0) shutdown(s.fd, SHUT_RDWR);
}

} // namespace

struct SessionBusOpening {
    std::shared_ptr<Shared> shared;
    std::string what;
    Clock::time_point deadline;
};

SessionBusOpening *session_bus_open_start(const char *what) {
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !address[0]) return nullptr;
    // Connections are then used from more than one thread (the one that
    // connects, the frame thread after it).
    dbus_threads_init_default();
    auto *opening = new SessionBusOpening;
    opening->shared = std::make_shared<Shared>();
    opening->what = what ? what : "";
    opening->deadline = Clock::now() + std::chrono::milliseconds(SESSION_BUS_DEADLINE_MS);
    try {
        std::thread(connect_thread, opening->shared, std::string(address)).detach();
    } catch (...) {
        delete opening;
        return nullptr;
    }
    return opening;
}

int session_bus_open_poll(SessionBusOpening *opening, DBusConnection **conn) {
    if (!opening) return SESSION_BUS_FAILED;
    Shared &s = *opening->shared;
    int state;
    std::string error;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        state = s.state;
        error = s.error;
        if (state == SESSION_BUS_READY) *conn = s.conn;
    }
    if (state == SESSION_BUS_WAITING && Clock::now() >= opening->deadline) {
        abandon(s);
        g_mute = true;
        state = SESSION_BUS_FAILED;
        error = "the session bus did not answer in time";
    }
    if (state == SESSION_BUS_WAITING) return state;
    if (state == SESSION_BUS_READY)
        g_mute = false;
    else if (!opening->what.empty())
        plat::trace_log(plat::LOG_INFO, "VELU: no session bus for %s: %s", opening->what.c_str(), error.c_str());
    delete opening;
    return state;
}

void session_bus_open_cancel(SessionBusOpening *opening) {
    if (!opening) return;
    abandon(*opening->shared);
    delete opening;
}

DBusConnection *session_bus_open(const char *what) {
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !address[0]) return nullptr;
    if (g_mute) {
        if (what) plat::trace_log(plat::LOG_INFO, "VELU: no session bus for %s: it did not answer before", what);
        return nullptr;
    }
    SessionBusOpening *opening = session_bus_open_start(what);
    if (!opening) return nullptr;
    {
        Shared &s = *opening->shared;
        std::unique_lock<std::mutex> guard(s.lock);
        s.done_cv.wait_until(guard, opening->deadline, [&s] { return s.state != SESSION_BUS_WAITING; });
    }
    DBusConnection *conn = nullptr;
    // Past the deadline the poll gives up on the thread; before it, it
    // collects the result.
    for (;;) {
        const int r = session_bus_open_poll(opening, &conn);
        if (r == SESSION_BUS_READY) return conn;
        if (r == SESSION_BUS_FAILED) return nullptr;
        std::this_thread::sleep_until(opening->deadline);
    }
}

void session_bus_close(DBusConnection *conn) {
    if (!conn) return;
    for (int i = 0; i < 4 && dbus_connection_get_is_connected(conn) && dbus_connection_has_messages_to_send(conn); i++)
        dbus_connection_read_write(conn, 0);
    dbus_connection_close(conn);
    dbus_connection_unref(conn);
}

DBusMessage *session_bus_call(DBusConnection *conn, DBusMessage *msg, const char *what, int timeout_ms) {
    if (!msg) return nullptr;
    if (!conn) {
        dbus_message_unref(msg);
        return nullptr;
    }
    DBusError err;
    dbus_error_init(&err);
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(
        conn, msg, timeout_ms > 0 ? timeout_ms : SESSION_BUS_DEADLINE_MS, &err);
    dbus_message_unref(msg);
    if (!reply && what)
        plat::trace_log(plat::LOG_INFO, "VELU: no answer on the session bus for %s: %s", what,
                        dbus_error_is_set(&err) ? err.message : "unknown");
    dbus_error_free(&err);
    return reply;
}

int session_bus_request_name(DBusConnection *conn, const char *name) {
    DBusMessage *msg =
        dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "RequestName");
    if (!msg) return -1;
    dbus_uint32_t flags = DBUS_NAME_FLAG_DO_NOT_QUEUE;
    dbus_message_append_args(msg, DBUS_TYPE_STRING, &name, DBUS_TYPE_UINT32, &flags, DBUS_TYPE_INVALID);
    DBusMessage *reply = session_bus_call(conn, msg, name);
    if (!reply) return -1;
    dbus_uint32_t code = 0;
    const bool ok = dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &code, DBUS_TYPE_INVALID);
    dbus_message_unref(reply);
    return ok ? (int)code : -1;
}

void session_bus_append_variant(DBusMessageIter *dict, const char *key, int type, const char *signature,
                                const void *value) {
    DBusMessageIter entry, variant;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
    dbus_message_iter_append_basic(&variant, type, value);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dict, &entry);
}

bool session_bus_mute() { return g_mute; }

void session_bus_reset_for_test() { g_mute = false; }
