// Opening a folder or a web address with the user's own programs. The desktop
// portal comes first: a stock desktop has it, while xdg-open comes only with
// xdg-utils, which many installs lack. Then xdg-open. The caller learns
// whether anything took the request, so the user is told when nothing did.
#include <dbus/dbus.h>
#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bus/session_bus.h"
#include "plat.h"
#include "transfer/transfer.h"

extern char **environ;

namespace {

constexpr const char *OPEN_URI = "org.freedesktop.portal.OpenURI";
// A portal answers a request at once (the opening itself happens later);
// this bounds the wait for one that hangs.
constexpr int PORTAL_TIMEOUT_MS = 2000;

// Calls OpenURI (uri) or OpenFile (fd of the folder) on the portal; true when
// it accepted the request.
bool portal_open(const char *uri, int fd) {
    DBusConnection *conn = session_bus_open("opening a folder or link");
    if (!conn) return false;
    DBusMessage *msg =
        dbus_message_new_method_call(DESKTOP_PORTAL_NAME, DESKTOP_PORTAL_PATH, OPEN_URI, uri ? "OpenURI" : "OpenFile");
    bool ok = false;
    if (msg) {
        DBusMessageIter args, dict;
        dbus_message_iter_init_append(msg, &args);
        std::string parent = plat::window_parent_handle();
        const char *parent_text = parent.c_str();
        dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parent_text);
        if (uri)
            dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &uri);
        else
            dbus_message_iter_append_basic(&args, DBUS_TYPE_UNIX_FD, &fd);
        dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
        dbus_message_iter_close_container(&args, &dict);
        DBusError err;
        dbus_error_init(&err);
        DBusMessage *reply = dbus_connection_send_with_reply_and_block(conn, msg, PORTAL_TIMEOUT_MS, &err);
        ok = reply != nullptr;
        if (reply) dbus_message_unref(reply);
        if (dbus_error_is_set(&err)) {
            plat::trace_log(plat::LOG_INFO, "VELU: the desktop portal did not open it: %s", err.message);
            dbus_error_free(&err);
        }
        dbus_message_unref(msg);
    }
    session_bus_close(conn);
    return ok;
}

// Whether a program of that name is on the search path (the spawn below
// cannot tell: it starts a child that may fail later).
bool on_path(const char *program) {
    const char *path = std::getenv("PATH");
    std::string dirs = path && path[0] ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool xdg_open(const char *target) {
    if (!on_path("xdg-open")) {
        plat::trace_log(plat::LOG_INFO, "VELU: xdg-open is not installed");
        return false;
    }
    char *argv[] = {const_cast<char *>("xdg-open"), const_cast<char *>(target), nullptr};
    pid_t pid = -1;
    int err = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (err != 0) {
        plat::trace_log(plat::LOG_WARNING, "VELU: could not start xdg-open: %s", std::strerror(err));
        return false;
    }
    transfer_reap_later(pid);
    return true;
}

} // namespace

bool desktop_open_uri(const char *uri) {
    // Only web addresses: anything else handed to the desktop could start a
    // local program or open a local file.
    if (!uri || (strncasecmp(uri, "http://", 7) != 0 && strncasecmp(uri, "https://", 8) != 0)) {
        plat::trace_log(plat::LOG_WARNING, "VELU: refused to open a non-web address");
        return false;
    }
    return portal_open(uri, -1) || xdg_open(uri);
}

bool desktop_open_folder(const char *dir) {
    if (!dir || dir[0] != '/') return false;
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        plat::trace_log(plat::LOG_WARNING, "VELU: cannot open the folder %s: %s", dir, std::strerror(errno));
        return false;
    }
    bool by_portal = portal_open(nullptr, fd);
    close(fd);
    return by_portal || xdg_open(dir);
}
