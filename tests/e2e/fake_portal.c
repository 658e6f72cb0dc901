/* A stand-in for the desktop portal's file chooser on a private session bus:
 * it answers SaveFile and OpenFile with a request object and then, on that
 * object, a Response carrying the file:// URI of the path given on the command
 * line. Each call is appended to the log file as "METHOD current_name",
 * followed by "parent_window VALUE" and one "filter NAME" line per filter.
 * With a fourth argument "error" it answers every call with an error, as a
 * portal without a working file chooser does. */
#include <dbus/dbus.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static const char *IFACE = "org.freedesktop.portal.FileChooser";

/* The filters option, a(sa(us)): each filter's name to the log. */
static void log_filters(DBusMessageIter *variant, FILE *log) {
    DBusMessageIter filters, filter;
    if (dbus_message_iter_get_arg_type(variant) != DBUS_TYPE_ARRAY) return;
    dbus_message_iter_recurse(variant, &filters);
    while (dbus_message_iter_get_arg_type(&filters) == DBUS_TYPE_STRUCT) {
        const char *label = NULL;
        dbus_message_iter_recurse(&filters, &filter);
        dbus_message_iter_get_basic(&filter, &label);
        if (log) fprintf(log, "filter %s\n", label);
        dbus_message_iter_next(&filters);
    }
}

/* The handle_token and current_name options of the call's a{sv}; the parent
 * window and the filters go to the log. */
static void read_options(DBusMessage *msg, char *token, size_t tsize, char *name, size_t nsize, FILE *log) {
    DBusMessageIter it, dict;
    const char *parent = NULL;
    token[0] = name[0] = '\0';
    if (!dbus_message_iter_init(msg, &it)) return;
    if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) dbus_message_iter_get_basic(&it, &parent);
    if (log) fprintf(log, "parent_window %s\n", parent ? parent : "(none)");
    dbus_message_iter_next(&it); /* parent window */
    dbus_message_iter_next(&it); /* title */
    if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY) return;
    dbus_message_iter_recurse(&it, &dict);
    while (dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry, variant;
        const char *key = NULL;
        dbus_message_iter_recurse(&dict, &entry);
        dbus_message_iter_get_basic(&entry, &key);
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &variant);
        if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_STRING) {
            const char *v = NULL;
            dbus_message_iter_get_basic(&variant, &v);
            if (strcmp(key, "handle_token") == 0) snprintf(token, tsize, "%s", v);
            if (strcmp(key, "current_name") == 0) snprintf(name, nsize, "%s", v);
        }
        if (strcmp(key, "filters") == 0) log_filters(&variant, log);
        dbus_message_iter_next(&dict);
    }
}

static void respond(DBusConnection *conn, const char *handle, const char *path) {
    DBusMessage *sig = dbus_message_new_signal(handle, "org.freedesktop.portal.Request", "Response");
    DBusMessageIter args, dict, entry, variant, uris;
    dbus_uint32_t code = 0;
    char uri[4096];
    const char *key = "uris", *u = uri;
    snprintf(uri, sizeof uri, "file://");
    /* Spaces and commas are escaped as a real portal does. */
    size_t n = strlen(uri);
    for (const char *p = path; *p && n + 4 < sizeof uri; p++) {
        if (*p == ' ' || *p == ',' || *p == '%')
            n += (size_t)snprintf(uri + n, sizeof uri - n, "%%%02X", (unsigned char)*p);
        else
            uri[n++] = *p;
    }
    uri[n] = '\0';
    dbus_message_iter_init_append(sig, &args);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &code);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, NULL, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
    dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &u);
    dbus_message_iter_close_container(&variant, &uris);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&dict, &entry);
    dbus_message_iter_close_container(&args, &dict);
    dbus_connection_send(conn, sig, NULL);
    dbus_connection_flush(conn);
    dbus_message_unref(sig);
}

int main(int argc, char **argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: fake_portal SAVE_PATH OPEN_PATH LOG [error]\n");
        return 2;
    }
    int fail = argc > 4 && strcmp(argv[4], "error") == 0;
    DBusError err;
    dbus_error_init(&err);
    DBusConnection *conn = dbus_bus_get(DBUS_BUS_SESSION, &err);
    if (!conn) return 1;
    if (dbus_bus_request_name(conn, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &err) !=
        DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
        return 1;
    while (dbus_connection_read_write(conn, -1)) {
        DBusMessage *msg;
        while ((msg = dbus_connection_pop_message(conn)) != NULL) {
            int save = dbus_message_is_method_call(msg, IFACE, "SaveFile");
            int open = dbus_message_is_method_call(msg, IFACE, "OpenFile");
            if (save || open) {
                char token[256], name[256], handle[640], sender[256], details[4096] = "";
                FILE *mem = fmemopen(details, sizeof details - 1, "w");
                read_options(msg, token, sizeof token, name, sizeof name, mem);
                if (mem) fclose(mem);
                snprintf(sender, sizeof sender, "%s", dbus_message_get_sender(msg) + 1);
                for (char *c = sender; *c; c++)
                    if (*c == '.') *c = '_';
                snprintf(handle, sizeof handle, "/org/freedesktop/portal/desktop/request/%s/%s", sender, token);
                FILE *log = fopen(argv[3], "a");
                if (log) {
                    fprintf(log, "%s %s\n%s", save ? "SaveFile" : "OpenFile", name, details);
                    fclose(log);
                }
                if (fail) {
                    DBusMessage *error = dbus_message_new_error(msg, DBUS_ERROR_FAILED, "no file chooser here");
                    dbus_connection_send(conn, error, NULL);
                    dbus_connection_flush(conn);
                    dbus_message_unref(error);
                    dbus_message_unref(msg);
                    continue;
                }
                DBusMessage *reply = dbus_message_new_method_return(msg);
                const char *h = handle;
                dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &h, DBUS_TYPE_INVALID);
                dbus_connection_send(conn, reply, NULL);
                dbus_connection_flush(conn);
                dbus_message_unref(reply);
                usleep(200000); /* a person choosing */
                respond(conn, handle, save ? argv[1] : argv[2]);
            }
            dbus_message_unref(msg);
        }
    }
    return 0;
}
