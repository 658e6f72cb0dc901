/* A stand-in for the user's service manager on a private session bus: it owns
 * org.freedesktop.systemd1 and answers the Manager calls the reminder makes
 * (Reload, EnableUnitFiles, DisableUnitFiles, StartUnit, StopUnit) with empty
 * results, appending each to the log file as "METHOD unit...". */
#include <dbus/dbus.h>
#include <stdio.h>
#include <string.h>

/* A call that names some other interface matches no entry of main's method table, so it is dropped
   with neither a reply nor a log line. */
static const char *IFACE = "org.freedesktop.systemd1.Manager";

/* The unit names of the call: a leading string, or the strings of a leading array. */
static void units_of(DBusMessage *msg, char *out, size_t size) {
    DBusMessageIter it, arr;
    /* Emptied before the first return, so a call without arguments, such as Reload, is logged as
       the bare method name. */
    out[0] = '\0';
    if (!dbus_message_iter_init(msg, &it)) return;
    if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) {
        const char *s = NULL;
        dbus_message_iter_get_basic(&it, &s);
        /* The leading space lets main print the result straight after the method name: "a.timer"
           becomes "StartUnit a.timer". */
        snprintf(out, size, " %s", s);
        return;
    }
    if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY) return;
    dbus_message_iter_recurse(&it, &arr);
    while (dbus_message_iter_get_arg_type(&arr) == DBUS_TYPE_STRING) {
        const char *s = NULL;
        /* Measured again on each pass, so every name lands behind the earlier ones: "a" and "b"
           give " a b". Since n stays below size, snprintf has room at least for the terminator and
           cuts a list that is too long. */
        size_t n = strlen(out);
        dbus_message_iter_get_basic(&arr, &s);
        snprintf(out + n, size - n, " %s", s);
        dbus_message_iter_next(&arr);
    }
}

/* The body's signature follows the method: a job path for starting and stopping, a boolean and a
   list for enabling, a list alone for disabling. Reload matches no branch and gets an empty body. */
static void reply(DBusConnection *conn, DBusMessage *msg, const char *method) {
    DBusMessage *r = dbus_message_new_method_return(msg);
    DBusMessageIter args, arr;
    dbus_message_iter_init_append(r, &args);
    if (strcmp(method, "StartUnit") == 0 || strcmp(method, "StopUnit") == 0) {
        const char *job = "/org/freedesktop/systemd1/job/1";
        dbus_message_iter_append_basic(&args, DBUS_TYPE_OBJECT_PATH, &job);
    } else if (strcmp(method, "EnableUnitFiles") == 0) {
        dbus_bool_t carries = TRUE;
        dbus_message_iter_append_basic(&args, DBUS_TYPE_BOOLEAN, &carries);
        /* Opened and closed at once, which makes an array of no changes; the element signature
           still has to be given, as it is part of the message's type. */
        dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "(sss)", &arr);
        dbus_message_iter_close_container(&args, &arr);
    } else if (strcmp(method, "DisableUnitFiles") == 0) {
        dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "(sss)", &arr);
        dbus_message_iter_close_container(&args, &arr);
    }
    dbus_connection_send(conn, r, NULL);
    dbus_connection_flush(conn);
    dbus_message_unref(r);
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: fake_systemd LOG\n");
        return 2;
    }
    DBusError err;
    dbus_error_init(&err);
    DBusConnection *conn = dbus_bus_get(DBUS_BUS_SESSION, &err);
    if (!conn) return 1;
    /* Without queueing, a name that already has an owner makes the program exit with 1 instead of
       waiting in line for it. */
    if (dbus_bus_request_name(conn, "org.freedesktop.systemd1", DBUS_NAME_FLAG_DO_NOT_QUEUE, &err) !=
        DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
        return 1;
    const char *methods[] = {"Reload", "EnableUnitFiles", "DisableUnitFiles", "StartUnit", "StopUnit"};
    /* Blocks without a time limit and ends the loop when the connection is lost. The inner loop
       has to empty the queue first, or messages already read would lie there until more traffic
       came. */
    while (dbus_connection_read_write(conn, -1)) {
        DBusMessage *msg;
        while ((msg = dbus_connection_pop_message(conn)) != NULL) {
            for (size_t i = 0; i < sizeof methods / sizeof methods[0]; i++) {
                if (!dbus_message_is_method_call(msg, IFACE, methods[i])) continue;
                char units[512];
                /* Logged before the reply goes out, so a caller that has its answer can already
                   find the line in the file. */
                units_of(msg, units, sizeof units);
                FILE *log = fopen(argv[1], "a");
                if (log) {
                    fprintf(log, "%s%s\n", methods[i], units);
                    fclose(log);
                }
                reply(conn, msg, methods[i]);
            }
            dbus_message_unref(msg);
        }
    }
    return 0;
}
