// `velumo --remind`, started by the user's timer: a desktop notification with
// a "Start practice" action, sent only on a day without a saved session. The
// run opens no window of its own; it waits a bounded time for the action and
// leaves the start of the program to main when the action is taken.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dbus/dbus.h>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

#include "bus/session_bus.h"
#include "data/data.h"
#include "locale/locale.h"
#include "plat.h"
#include "remind/remind.h"
#include "settings/settings_file.h"

namespace {

constexpr const char *NOTIFY_NAME = "org.freedesktop.Notifications";
constexpr const char *NOTIFY_PATH = "/org/freedesktop/Notifications";
constexpr const char *PORTAL_NOTIFY = "org.freedesktop.portal.Notification";
constexpr const char *ACTION = "start-practice";
// Long enough for someone coming back to the desk, short enough that the
// timer's service does not stay active all evening.
constexpr int WAIT_FOR_ACTION_MS = 5 * 60 * 1000;

// Notify(app_name, replaces_id, icon, summary, body, actions, hints, timeout);
// the id of the notification, 0 when no server took it.
dbus_uint32_t send_notify(DBusConnection *conn, const char *summary, const char *body, const char *label) {
    DBusMessage *msg = dbus_message_new_method_call(NOTIFY_NAME, NOTIFY_PATH, NOTIFY_NAME, "Notify");
    DBusMessageIter args, actions, hints;
    const char *app = "Velumo", *icon = "velumo", *def = "default";
    dbus_uint32_t replaces = 0;
    dbus_int32_t timeout = -1;
    dbus_message_iter_init_append(msg, &args);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &app);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &icon);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &summary);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &body);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &actions);
    // Clicking the notification itself starts the practice too.
    for (const char *s : {def, label, ACTION, label}) dbus_message_iter_append_basic(&actions, DBUS_TYPE_STRING, &s);
    dbus_message_iter_close_container(&args, &actions);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints);
    const char *entry = "velumo";
    session_bus_append_variant(&hints, "desktop-entry", DBUS_TYPE_STRING, "s", &entry);
    dbus_message_iter_close_container(&args, &hints);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &timeout);

    DBusError err;
    dbus_error_init(&err);
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(conn, msg, 10000, &err);
    dbus_message_unref(msg);
    dbus_uint32_t id = 0;
    if (reply) {
        dbus_message_get_args(reply, &err, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
        dbus_message_unref(reply);
    }
    dbus_error_free(&err);
    return id;
}

// The portal's AddNotification, for desktops whose notifications go through it.
bool send_portal(DBusConnection *conn, const char *summary, const char *body, const char *label) {
    DBusMessage *msg =
        dbus_message_new_method_call(DESKTOP_PORTAL_NAME, DESKTOP_PORTAL_PATH, PORTAL_NOTIFY, "AddNotification");
    DBusMessageIter args, dict, entry, variant, buttons, button;
    const char *id = "velumo-reminder";
    dbus_message_iter_init_append(msg, &args);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &id);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    session_bus_append_variant(&dict, "title", DBUS_TYPE_STRING, "s", &summary);
    session_bus_append_variant(&dict, "body", DBUS_TYPE_STRING, "s", &body);
    session_bus_append_variant(&dict, "default-action", DBUS_TYPE_STRING, "s", &ACTION);
    const char *key = "buttons";
    dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "aa{sv}", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "a{sv}", &buttons);
    dbus_message_iter_open_container(&buttons, DBUS_TYPE_ARRAY, "{sv}", &button);
    session_bus_append_variant(&button, "label", DBUS_TYPE_STRING, "s", &label);
    session_bus_append_variant(&button, "action", DBUS_TYPE_STRING, "s", &ACTION);
    dbus_message_iter_close_container(&buttons, &button);
    dbus_message_iter_close_container(&variant, &buttons);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&dict, &entry);
    dbus_message_iter_close_container(&args, &dict);

    DBusError err;
    dbus_error_init(&err);
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(conn, msg, 10000, &err);
    dbus_message_unref(msg);
    const bool ok = reply != nullptr;
    if (reply) dbus_message_unref(reply);
    dbus_error_free(&err);
    return ok;
}

// Waits for the notification's action or its closing; true when the user
// asked to practise. id 0: the portal's notification (it has no closing signal).
bool wait_for_action(DBusConnection *conn, dbus_uint32_t id) {
    const long long deadline = (long long)std::time(nullptr) * 1000 + WAIT_FOR_ACTION_MS;
    while ((long long)std::time(nullptr) * 1000 < deadline) {
        if (!dbus_connection_read_write(conn, 1000)) return false;
        while (DBusMessage *msg = dbus_connection_pop_message(conn)) {
            bool chosen = false, closed = false;
            if (id && dbus_message_is_signal(msg, NOTIFY_NAME, "ActionInvoked")) {
                dbus_uint32_t got = 0;
                const char *action = "";
                if (dbus_message_get_args(msg, nullptr, DBUS_TYPE_UINT32, &got, DBUS_TYPE_STRING, &action,
                                          DBUS_TYPE_INVALID))
                    chosen = got == id;
            } else if (id && dbus_message_is_signal(msg, NOTIFY_NAME, "NotificationClosed")) {
                dbus_uint32_t got = 0, reason = 0;
                if (dbus_message_get_args(msg, nullptr, DBUS_TYPE_UINT32, &got, DBUS_TYPE_UINT32, &reason,
                                          DBUS_TYPE_INVALID))
                    closed = got == id;
            } else if (!id && dbus_message_is_signal(msg, PORTAL_NOTIFY, "ActionInvoked")) {
                const char *nid = "", *action = "";
                if (dbus_message_get_args(msg, nullptr, DBUS_TYPE_STRING, &nid, DBUS_TYPE_STRING, &action,
                                          DBUS_TYPE_INVALID))
                    chosen = std::strcmp(nid, "velumo-reminder") == 0;
            }
            dbus_message_unref(msg);
            if (chosen) return true;
            if (closed) return false;
        }
    }
    return false;
}

// The user's language from the settings file, so the notification speaks it.
void use_settings_language() {
    char path[512];
    settings_path(path, sizeof path);
    IniFile ini = ini_load(path[0] ? path : nullptr);
    const char *language = ini_get_text(&ini, "language");
    locale_set_language(language && language[0] ? language : "en");
    ini_unload(&ini);
}

} // namespace

int remind_practised_on(const char *data_root, int year, int month, int day) {
    if (!data_root || !data_root[0]) return 0;
    char dir[1024];
    std::snprintf(dir, sizeof dir, "%s/%04d/%02d/%02d", data_root, year, month, day);
    DIR *d = opendir(dir);
    if (!d) return 0;
    int found = 0;
    while (dirent *e = readdir(d)) {
        if (std::strncmp(e->d_name, "velu-", 5) != 0) continue;
        const std::string path = std::string(dir) + "/" + e->d_name;
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            found = 1;
            break;
        }
    }
    closedir(d);
    return found;
}

int remind_run(bool *start_app) {
    if (start_app) *start_app = false;
    // Only a look into today's folder: the leftovers of interrupted writes
    // are the running program's business.
    data_defer_stale_temp_cleanup();
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    if (remind_practised_on(data_root_dir(), tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday)) {
        std::fputs("velumo: a session was saved today; no reminder\n", stderr);
        return 0;
    }
    DBusConnection *conn = session_bus_open(nullptr);
    if (!conn) {
        std::fputs("velumo: no session bus; the reminder cannot be shown\n", stderr);
        return 1;
    }
    use_settings_language();
    const std::string summary = locale_get("reminder_notify_title");
    const std::string body = locale_get("reminder_notify_body");
    const std::string label = locale_get("reminder_notify_action");
    // Signals are listened for before the call, so an answer as quick as the
    // reply is not missed.
    dbus_bus_add_match(conn, "type='signal',interface='org.freedesktop.Notifications'", nullptr);
    dbus_bus_add_match(conn, "type='signal',interface='org.freedesktop.portal.Notification'", nullptr);
    dbus_uint32_t id = send_notify(conn, summary.c_str(), body.c_str(), label.c_str());
    bool sent = id != 0;
    if (!sent) sent = send_portal(conn, summary.c_str(), body.c_str(), label.c_str());
    if (!sent) {
        std::fputs("velumo: no notification service answered; the reminder cannot be shown\n", stderr);
        session_bus_close(conn);
        return 1;
    }
    std::fputs("velumo: reminder shown\n", stderr);
    const bool chosen = wait_for_action(conn, id);
    session_bus_close(conn);
    if (start_app) *start_app = chosen;
    return 0;
}
