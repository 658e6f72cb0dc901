// One way to reach the session bus, shared by the desktop's portals and
// services.
#include "bus/session_bus.h"

#include <cstdlib>

#include "plat.h"

DBusConnection *session_bus_open(const char *what) {
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !address[0]) return nullptr;
    DBusError err;
    dbus_error_init(&err);
    DBusConnection *conn = dbus_connection_open_private(address, &err);
    if (!conn || !dbus_bus_register(conn, &err)) {
        if (what)
            plat::trace_log(plat::LOG_INFO, "VELU: no session bus for %s: %s", what,
                            dbus_error_is_set(&err) ? err.message : "unknown");
        dbus_error_free(&err);
        session_bus_close(conn);
        return nullptr;
    }
    dbus_connection_set_exit_on_disconnect(conn, FALSE);
    return conn;
}

void session_bus_close(DBusConnection *conn) {
    if (!conn) return;
    dbus_connection_close(conn);
    dbus_connection_unref(conn);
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
