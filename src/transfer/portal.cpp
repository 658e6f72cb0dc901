// The desktop portal's file chooser: one method call on the session bus that
// answers with a request object, then a Response signal on that object once
// the user has chosen. The connection is made on a thread of its own; the
// rest is read without waiting, once per frame, on a private connection that
// is closed again afterwards. Any way the bus lets us down (no portal, an
// error, silence, the bus itself gone, a request never answered) ends in
// DIALOG_UNAVAILABLE, so the next dialog in line gets its turn.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dbus/dbus.h>
#include <unistd.h>

#include "bus/session_bus.h"
#include "plat.h"
#include "transfer/transfer_internal.h"

namespace transfer_detail {
namespace {

constexpr const char *CHOOSER = "org.freedesktop.portal.FileChooser";
constexpr const char *REQUEST = "org.freedesktop.portal.Request";

// A portal answers the call itself at once (the dialog comes later, with the
// Response), given time to be started on a cold session; one that has not
// answered by then is taken as hung.
constexpr auto REPLY_WAIT = std::chrono::seconds(5);
// A request whose dialog never answers is given up after this long and the
// next dialog in line is tried; the user can give it up sooner.
constexpr int RESPONSE_WAIT_MS = 90000;
int g_response_wait_ms = RESPONSE_WAIT_MS;

struct Portal {
    SessionBusOpening *opening = nullptr; // still connecting
    DialogAsk ask;                        // sent once connected
    DBusConnection *conn = nullptr;
    // The call's reply is matched by its serial while reading the queue
    // ourselves: a pending call would only complete through dispatching,
    // which this connection never does.
    dbus_uint32_t serial = 0;
    bool replied = false;
    std::chrono::steady_clock::time_point sent;
    std::string handle; // the request object the answer comes from
};
Portal g_portal;
unsigned g_token = 0;

void add_match(const std::string &path) {
    std::string rule = std::string("type='signal',interface='") + REQUEST + "',member='Response',path='" + path + "'";
    // No error argument: the call is sent without waiting for its reply.
    dbus_bus_add_match(g_portal.conn, rule.c_str(), nullptr);
}

// current_folder is a NUL-terminated byte array, not a string.
void append_folder_variant(DBusMessageIter *dict, const std::string &folder) {
    const char *key = "current_folder";
    DBusMessageIter entry, variant, bytes;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "ay", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "y", &bytes);
    const char *data = folder.c_str();
    dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, static_cast<int>(folder.size() + 1));
    dbus_message_iter_close_container(&variant, &bytes);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dict, &entry);
}

// filters: a(sa(us)), one filter of one glob pattern.
void append_filter_variant(DBusMessageIter *dict, const std::string &name, const std::string &pattern) {
    const char *key = "filters";
    const char *label = name.c_str();
    const char *glob = pattern.c_str();
    dbus_uint32_t kind = 0; // glob
    DBusMessageIter entry, variant, filters, filter, patterns, item;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "a(sa(us))", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "(sa(us))", &filters);
    dbus_message_iter_open_container(&filters, DBUS_TYPE_STRUCT, nullptr, &filter);
    dbus_message_iter_append_basic(&filter, DBUS_TYPE_STRING, &label);
    dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &patterns);
    dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &item);
    dbus_message_iter_append_basic(&item, DBUS_TYPE_UINT32, &kind);
    dbus_message_iter_append_basic(&item, DBUS_TYPE_STRING, &glob);
    dbus_message_iter_close_container(&patterns, &item);
    dbus_message_iter_close_container(&filter, &patterns);
    dbus_message_iter_close_container(&filters, &filter);
    dbus_message_iter_close_container(&variant, &filters);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dict, &entry);
}

// The first entry of "uris" (as) in the results dictionary (a{sv}).
std::string first_uri(DBusMessageIter *results) {
    if (dbus_message_iter_get_arg_type(results) != DBUS_TYPE_ARRAY) return {};
    DBusMessageIter dict;
    dbus_message_iter_recurse(results, &dict);
    while (dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry, variant, uris;
        dbus_message_iter_recurse(&dict, &entry);
        const char *key = nullptr;
        if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_STRING) {
            dbus_message_iter_get_basic(&entry, &key);
            if (key && std::strcmp(key, "uris") == 0 && dbus_message_iter_next(&entry) &&
                dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_VARIANT) {
                dbus_message_iter_recurse(&entry, &variant);
                if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_ARRAY) {
                    dbus_message_iter_recurse(&variant, &uris);
                    if (dbus_message_iter_get_arg_type(&uris) == DBUS_TYPE_STRING) {
                        const char *uri = nullptr;
                        dbus_message_iter_get_basic(&uris, &uri);
                        return uri ? uri : "";
                    }
                }
            }
        }
        dbus_message_iter_next(&dict);
    }
    return {};
}

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string path_from_file_uri(const std::string &uri) {
    // Only local files: "file:///path" or "file://localhost/path".
    std::string rest;
    if (uri.rfind("file:///", 0) == 0)
        rest = uri.substr(7);
    else if (uri.rfind("file://localhost/", 0) == 0)
        rest = uri.substr(16);
    else
        return {};
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%') {
            if (i + 2 >= rest.size()) return {};
            int hi = hex(rest[i + 1]), lo = hex(rest[i + 2]);
            if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return {};
            path += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return path;
}

int portal_answer(unsigned response, const std::string &uri, std::string *path) {
    // 1 is the user's cancel; anything else means the portal could not show
    // its dialog, and the next one in line may.
    if (response != 0 && response != 1) {
        plat::trace_log(plat::LOG_INFO, "VELU: the desktop portal's file dialog failed (%u)", response);
        return DIALOG_UNAVAILABLE;
    }
    if (response != 0) return DIALOG_CANCELLED;
    std::string chosen = path_from_file_uri(uri);
    // A choice the program cannot open (a network place, say) is an answer
    // too: the user must hear why nothing happens, not take it for a cancel.
    if (chosen.empty()) return uri.empty() ? DIALOG_CANCELLED : DIALOG_NOT_LOCAL;
    *path = chosen;
    return DIALOG_CHOSEN;
}

namespace {

// The call itself, once connected. false when it could not be sent.
bool send_request(const DialogAsk &ask) {
    DBusConnection *conn = g_portal.conn;
    // The request object's path is known before the call, so the answer is
    // heard even if it comes before the call's reply.
    std::string sender = dbus_bus_get_unique_name(conn) + 1;
    for (char &c : sender)
        if (c == '.') c = '_';
    char token[64];
    std::snprintf(token, sizeof token, "velumo%d_%u", static_cast<int>(getpid()), ++g_token);
    g_portal.handle = std::string(DESKTOP_PORTAL_PATH) + "/request/" + sender + "/" + token;
    add_match(g_portal.handle);

    DBusMessage *msg = dbus_message_new_method_call(DESKTOP_PORTAL_NAME, DESKTOP_PORTAL_PATH, CHOOSER,
                                                    ask.save ? "SaveFile" : "OpenFile");
    if (!msg) return false;
    DBusMessageIter args, dict;
    dbus_message_iter_init_append(msg, &args);
    const char *parent = ask.parent.c_str();
    const char *title = ask.title.c_str();
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parent);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &title);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    const char *token_text = token;
    session_bus_append_variant(&dict, "handle_token", DBUS_TYPE_STRING, "s", &token_text);
    const dbus_bool_t modal = TRUE;
    session_bus_append_variant(&dict, "modal", DBUS_TYPE_BOOLEAN, "b", &modal);
    if (ask.pick_folder) {
        const dbus_bool_t directory = TRUE;
        session_bus_append_variant(&dict, "directory", DBUS_TYPE_BOOLEAN, "b", &directory);
        append_folder_variant(&dict, ask.folder);
    } else {
        append_filter_variant(&dict, ask.filter_name.empty() ? ask.pattern : ask.filter_name, ask.pattern);
    }
    if (ask.save) {
        const char *name = ask.name.c_str();
        session_bus_append_variant(&dict, "current_name", DBUS_TYPE_STRING, "s", &name);
        append_folder_variant(&dict, ask.folder);
    }
    dbus_message_iter_close_container(&args, &dict);
    bool sent = dbus_connection_send(conn, msg, &g_portal.serial);
    dbus_message_unref(msg);
    if (!sent) return false;
    // Written without waiting; what the socket does not take now goes with
    // the next poll.
    dbus_connection_read_write(conn, 0);
    g_portal.replied = false;
    g_portal.sent = std::chrono::steady_clock::now();
    plat::trace_log(plat::LOG_INFO, "VELU: file dialog through the desktop portal");
    return true;
}

// Tells the portal the request is given up, so its dialog (if any) goes.
void close_request() {
    if (!g_portal.conn || !g_portal.replied || g_portal.handle.empty()) return;
    DBusMessage *msg = dbus_message_new_method_call(DESKTOP_PORTAL_NAME, g_portal.handle.c_str(), REQUEST, "Close");
    if (!msg) return;
    dbus_message_set_no_reply(msg, TRUE);
    dbus_connection_send(g_portal.conn, msg, nullptr);
    dbus_message_unref(msg);
    plat::trace_log(plat::LOG_INFO, "VELU: the desktop portal's request was closed");
}

} // namespace

bool portal_start(const DialogAsk &ask) {
    portal_abort();
    g_portal.opening = session_bus_open_start("the file dialog");
    if (!g_portal.opening) return false;
    g_portal.ask = ask;
    return true;
}

int portal_poll(std::string *path) {
    if (g_portal.opening) {
        DBusConnection *conn = nullptr;
        const int r = session_bus_open_poll(g_portal.opening, &conn);
        if (r == SESSION_BUS_WAITING) return DIALOG_RUNNING;
        g_portal.opening = nullptr;
        if (r != SESSION_BUS_READY) return DIALOG_UNAVAILABLE;
        g_portal.conn = conn;
        if (!send_request(g_portal.ask)) return DIALOG_UNAVAILABLE;
    }
    if (!g_portal.conn) return DIALOG_UNAVAILABLE;
    if (!dbus_connection_read_write(g_portal.conn, 0)) {
        plat::trace_log(plat::LOG_INFO, "VELU: the session bus went away during the file dialog");
        return DIALOG_UNAVAILABLE;
    }
    while (DBusMessage *msg = dbus_connection_pop_message(g_portal.conn)) {
        const int type = dbus_message_get_type(msg);
        const bool reply = !g_portal.replied && dbus_message_get_reply_serial(msg) == g_portal.serial &&
                           (type == DBUS_MESSAGE_TYPE_ERROR || type == DBUS_MESSAGE_TYPE_METHOD_RETURN);
        if (reply && type == DBUS_MESSAGE_TYPE_ERROR) {
            // No portal, or one without a file chooser: the next dialog in line.
            plat::trace_log(plat::LOG_INFO, "VELU: the desktop portal has no file dialog: %s",
                            dbus_message_get_error_name(msg));
            dbus_message_unref(msg);
            return DIALOG_UNAVAILABLE;
        }
        if (reply) {
            g_portal.replied = true;
            const char *handle = nullptr;
            if (dbus_message_get_args(msg, nullptr, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID) && handle &&
                g_portal.handle != handle) {
                // Older portals choose the path themselves.
                g_portal.handle = handle;
                add_match(g_portal.handle);
            }
            dbus_message_unref(msg);
            continue;
        }
        if (dbus_message_is_signal(msg, DBUS_INTERFACE_LOCAL, "Disconnected")) {
            dbus_message_unref(msg);
            plat::trace_log(plat::LOG_INFO, "VELU: the session bus went away during the file dialog");
            return DIALOG_UNAVAILABLE;
        }
        const char *obj = dbus_message_get_path(msg);
        if (dbus_message_is_signal(msg, REQUEST, "Response") && obj && g_portal.handle == obj) {
            DBusMessageIter it;
            dbus_uint32_t response = 2;
            std::string uri;
            if (dbus_message_iter_init(msg, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_UINT32) {
                dbus_message_iter_get_basic(&it, &response);
                if (dbus_message_iter_next(&it)) uri = first_uri(&it);
            }
            dbus_message_unref(msg);
            // Answered: nothing left to close.
            g_portal.replied = false;
            portal_abort();
            return portal_answer(response, uri, path);
        }
        dbus_message_unref(msg);
    }
    if (!dbus_connection_get_is_connected(g_portal.conn)) {
        plat::trace_log(plat::LOG_INFO, "VELU: the session bus went away during the file dialog");
        return DIALOG_UNAVAILABLE;
    }
    const auto waited = std::chrono::steady_clock::now() - g_portal.sent;
    if (!g_portal.replied && waited > REPLY_WAIT) {
        plat::trace_log(plat::LOG_INFO, "VELU: the desktop portal did not answer");
        return DIALOG_UNAVAILABLE;
    }
    if (g_portal.replied && waited > std::chrono::milliseconds(g_response_wait_ms)) {
        plat::trace_log(plat::LOG_INFO, "VELU: the desktop portal's file dialog never answered");
        return DIALOG_UNAVAILABLE;
    }
    return DIALOG_RUNNING;
}

void portal_abort() {
    session_bus_open_cancel(g_portal.opening);
    g_portal.opening = nullptr;
    close_request();
    if (g_portal.conn) {
        session_bus_close(g_portal.conn);
        g_portal.conn = nullptr;
    }
    g_portal.handle.clear();
    g_portal.serial = 0;
    g_portal.replied = false;
}

} // namespace transfer_detail

void transfer_set_portal_wait_for_test(int ms) {
    transfer_detail::g_response_wait_ms = ms > 0 ? ms : transfer_detail::RESPONSE_WAIT_MS;
}
