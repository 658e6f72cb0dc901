/* A stand-in for the desktop portal's Settings interface on a private session
 * bus. It answers ReadOne (or, with --legacy, refuses ReadOne as an older
 * portal does and answers Read with the value wrapped in one more variant)
 * for org.freedesktop.appearance color-scheme and org.gnome.desktop.interface
 * enable-animations, reading both from files in STATE_DIR ("color-scheme":
 * a number, "enable-animations": true or false). When a file changes it sends
 * SettingChanged, as the real portal does when the user switches. */
#include <dbus/dbus.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char *IFACE = "org.freedesktop.portal.Settings";
static const char *PATH = "/org/freedesktop/portal/desktop";
static const char *NS_APPEARANCE = "org.freedesktop.appearance";
static const char *NS_INTERFACE = "org.gnome.desktop.interface";
/* Set once at the start of main, before the first read_value, which builds its paths from it. */
static char g_dir[1024];

/* Gives the file's first line without its line end. The file is opened anew each time, so edits
   are seen on the next call; a missing, unreadable or empty file gives "". */
static void read_value(const char *name, char *out, size_t size) {
    char path[1200];
    snprintf(path, sizeof path, "%s/%s", g_dir, name);
    out[0] = '\0';
    FILE *f = fopen(path, "r");
    if (!f) return;
    if (!fgets(out, (int)size, f)) out[0] = '\0';
    fclose(f);
    /* strcspn stops at the first line-end character or at the terminator, so the write stays
       inside the text either way: "1\n" becomes "1". */
    out[strcspn(out, "\r\n")] = '\0';
}

/* Appends the setting's value as a variant, inside another one when wrap is set. */
static int append_value(DBusMessageIter *it, const char *ns, const char *key, int wrap) {
    char text[64];
    DBusMessageIter outer, inner;
    /* The place the typed value is written to: the message itself, or the outer variant once that
       is opened. */
    DBusMessageIter *at = it;
    int scheme = strcmp(ns, NS_APPEARANCE) == 0 && strcmp(key, "color-scheme") == 0;
    int anim = strcmp(ns, NS_INTERFACE) == 0 && strcmp(key, "enable-animations") == 0;
    /* Returns before anything is appended, so the caller can turn an unknown setting into an
       error. */
    if (!scheme && !anim) return 0;
    read_value(scheme ? "color-scheme" : "enable-animations", text, sizeof text);
    if (wrap) {
        dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "v", &outer);
        at = &outer;
    }
    if (scheme) {
        /* Text without a leading number, an empty or missing file included, is sent as 0. */
        dbus_uint32_t v = (dbus_uint32_t)strtoul(text, NULL, 10);
        dbus_message_iter_open_container(at, DBUS_TYPE_VARIANT, "u", &inner);
        dbus_message_iter_append_basic(&inner, DBUS_TYPE_UINT32, &v);
    } else {
        /* Only the exact text "false" turns animations off; anything else, even a missing file,
           counts as true. */
        dbus_bool_t v = strcmp(text, "false") != 0;
        dbus_message_iter_open_container(at, DBUS_TYPE_VARIANT, "b", &inner);
        dbus_message_iter_append_basic(&inner, DBUS_TYPE_BOOLEAN, &v);
    }
    /* Containers close in the reverse of the order they were opened, the inner variant before the
       one around it. */
    dbus_message_iter_close_container(at, &inner);
    if (wrap) dbus_message_iter_close_container(it, &outer);
    return 1;
}

/* Messages other than the two read methods get no reply. Each of those two gets exactly one,
   either a value or an error. */
static void answer(DBusConnection *conn, DBusMessage *msg, int legacy) {
    int one = dbus_message_is_method_call(msg, IFACE, "ReadOne");
    int read = dbus_message_is_method_call(msg, IFACE, "Read");
    if (!one && !read) return;
    DBusMessage *reply;
    const char *ns = NULL, *key = NULL;
    /* Checked before the arguments are looked at, so in legacy mode ReadOne is refused whatever it
       asks for, while Read goes on working in both modes. */
    if (one && legacy) {
        reply = dbus_message_new_error(msg, DBUS_ERROR_UNKNOWN_METHOD, "No such method ReadOne");
    } else if (!dbus_message_get_args(msg, NULL, DBUS_TYPE_STRING, &ns, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID)) {
        reply = dbus_message_new_error(msg, DBUS_ERROR_INVALID_ARGS, "two strings expected");
    } else {
        DBusMessageIter it;
        reply = dbus_message_new_method_return(msg);
        dbus_message_iter_init_append(reply, &it);
        /* The read flag doubles as wrap: for a scheme of 1, ReadOne returns a variant holding 1,
           and Read a variant holding that variant. */
        if (!append_value(&it, ns, key, read)) {
            /* The half-built return has to be released before the pointer is reused for the error;
               the send and unref below then serve whichever reply was chosen. */
            dbus_message_unref(reply);
            reply = dbus_message_new_error(msg, "org.freedesktop.portal.Error.NotFound", "Requested setting not found");
        }
    }
    dbus_connection_send(conn, reply, NULL);
    dbus_message_unref(reply);
}

/* Sends namespace, key and value, the value in a single variant even in legacy mode. append_value
   takes it from the file again, so main passes no value along. The signal is only queued here;
   main's flush pushes it out. */
static void changed(DBusConnection *conn, const char *ns, const char *key) {
    DBusMessage *sig = dbus_message_new_signal(PATH, IFACE, "SettingChanged");
    DBusMessageIter it;
    dbus_message_iter_init_append(sig, &it);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &ns);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &key);
    append_value(&it, ns, key, 0);
    dbus_connection_send(conn, sig, NULL);
    dbus_message_unref(sig);
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: settings_portal STATE_DIR [--legacy]\n");
        return 2;
    }
    snprintf(g_dir, sizeof g_dir, "%s", argv[1]);
    int legacy = argc > 2 && strcmp(argv[2], "--legacy") == 0;
    DBusError err;
    dbus_error_init(&err);
    DBusConnection *conn = dbus_bus_get(DBUS_BUS_SESSION, &err);
    if (!conn) return 1;
    if (dbus_bus_request_name(conn, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &err) !=
        DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
        return 1;
    char scheme[64], anim[64], now[64];
    /* The starting values are the baseline, so nothing is announced until a file differs from what
       it held at launch. */
    read_value("color-scheme", scheme, sizeof scheme);
    read_value("enable-animations", anim, sizeof anim);
    /* Wakes ten times a second to look at the files. */
    while (dbus_connection_read_write(conn, 100)) {
        DBusMessage *msg;
        while ((msg = dbus_connection_pop_message(conn)) != NULL) {
            answer(conn, msg, legacy);
            dbus_message_unref(msg);
        }
        read_value("color-scheme", now, sizeof now);
        /* The raw text is compared, not the parsed value: going from "0" to a deleted file counts
           as a change, though both are sent as 0. */
        if (strcmp(now, scheme) != 0) {
            /* Remembering the new text makes one edit raise one signal, as the next round finds
               both equal. */
            snprintf(scheme, sizeof scheme, "%s", now);
            changed(conn, NS_APPEARANCE, "color-scheme");
        }
        read_value("enable-animations", now, sizeof now);
        if (strcmp(now, anim) != 0) {
            snprintf(anim, sizeof anim, "%s", now);
            changed(conn, NS_INTERFACE, "enable-animations");
        }
        /* Pushes out the round's replies and signals together before the next wait. */
        dbus_connection_flush(conn);
    }
    return 0;
}
