/* A stand-in for the desktop's notification server on a private session bus:
 * it owns org.freedesktop.Notifications, appends every Notify call to the log
 * file as "Notify summary|body|action,label,...", answers with an id and then
 * at once either closes the notification (reason 2, dismissed), so the
 * caller's wait ends without anyone clicking, or, given a second argument,
 * invokes that action as a click would. */
#include <dbus/dbus.h>
#include <stdio.h>
#include <string.h>

static const char *IFACE = "org.freedesktop.Notifications";

static void record(DBusMessage *msg, const char *path) {
    DBusMessageIter it, arr;
    const char *summary = "", *body = "";
    char actions[1024] = "";
    if (!dbus_message_iter_init(msg, &it)) return;
    for (int i = 0; i < 3; i++) dbus_message_iter_next(&it); /* app, replaces id, icon */
    dbus_message_iter_get_basic(&it, &summary);
    dbus_message_iter_next(&it);
    dbus_message_iter_get_basic(&it, &body);
    dbus_message_iter_next(&it);
    if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY) {
        dbus_message_iter_recurse(&it, &arr);
        while (dbus_message_iter_get_arg_type(&arr) == DBUS_TYPE_STRING) {
            const char *s = NULL;
            size_t n = strlen(actions);
            dbus_message_iter_get_basic(&arr, &s);
            snprintf(actions + n, sizeof actions - n, "%s%s", n ? "," : "", s);
            dbus_message_iter_next(&arr);
        }
    }
    FILE *log = fopen(path, "a");
    if (log) {
        fprintf(log, "Notify %s|%s|%s\n", summary, body, actions);
        fclose(log);
    }
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: fake_notifications LOG [ACTION]\n");
        return 2;
    }
    DBusError err;
    dbus_error_init(&err);
    DBusConnection *conn = dbus_bus_get(DBUS_BUS_SESSION, &err);
    if (!conn) return 1;
    if (dbus_bus_request_name(conn, IFACE, DBUS_NAME_FLAG_DO_NOT_QUEUE, &err) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
        return 1;
    dbus_uint32_t next_id = 1;
    while (dbus_connection_read_write(conn, -1)) {
        DBusMessage *msg;
        while ((msg = dbus_connection_pop_message(conn)) != NULL) {
            if (dbus_message_is_method_call(msg, IFACE, "Notify")) {
                dbus_uint32_t id = next_id++, reason = 2;
                record(msg, argv[1]);
                DBusMessage *r = dbus_message_new_method_return(msg);
                dbus_message_append_args(r, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
                dbus_connection_send(conn, r, NULL);
                dbus_message_unref(r);
                const char *action = argc > 2 ? argv[2] : NULL;
                DBusMessage *sig = dbus_message_new_signal("/org/freedesktop/Notifications", IFACE,
                                                           action ? "ActionInvoked" : "NotificationClosed");
                if (action)
                    dbus_message_append_args(sig, DBUS_TYPE_UINT32, &id, DBUS_TYPE_STRING, &action, DBUS_TYPE_INVALID);
                else
                    dbus_message_append_args(sig, DBUS_TYPE_UINT32, &id, DBUS_TYPE_UINT32, &reason, DBUS_TYPE_INVALID);
                dbus_connection_send(conn, sig, NULL);
                dbus_connection_flush(conn);
                dbus_message_unref(sig);
            }
            dbus_message_unref(msg);
        }
    }
    return 0;
}
