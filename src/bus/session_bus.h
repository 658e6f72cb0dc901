// The session bus as every part of the program that talks to the desktop uses
// it (file chooser, opener, settings, one window, reminders): a private
// connection of its own, so no part's messages or matches reach another.
#pragma once

#include <dbus/dbus.h>

// The desktop portal's bus name and object, which every portal call uses.
inline constexpr const char *DESKTOP_PORTAL_NAME = "org.freedesktop.portal.Desktop";
inline constexpr const char *DESKTOP_PORTAL_PATH = "/org/freedesktop/portal/desktop";

// A private, registered connection to the session bus, which does not end the
// process when the bus goes away; null without one. Without an address there
// is no bus: libdbus would otherwise try to start one of its own. A failure to
// connect is logged naming `what` (nothing is logged when it is null).
DBusConnection *session_bus_open(const char *what);
// Closes and frees a connection of session_bus_open; null is fine.
void session_bus_close(DBusConnection *conn);
// Appends `key` and a variant of one basic value (type and its signature,
// e.g. DBUS_TYPE_STRING and "s") to an open a{sv} dictionary.
void session_bus_append_variant(DBusMessageIter *dict, const char *key, int type, const char *signature,
                                const void *value);
