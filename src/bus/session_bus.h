// The session bus as every part of the program that talks to the desktop uses
// it (file chooser, opener, settings, one window, reminders): a private
// connection of its own, so no part's messages or matches reach another.
// A bus may accept a connection and then never answer; libdbus's own
// handshake would wait for it forever, so every connection is made on a
// thread of its own and given up at a deadline.
#pragma once

#include <dbus/dbus.h>

// The desktop portal's bus name and object, which every portal call uses.
inline constexpr const char *DESKTOP_PORTAL_NAME = "org.freedesktop.portal.Desktop";
inline constexpr const char *DESKTOP_PORTAL_PATH = "/org/freedesktop/portal/desktop";

// How long connecting and registering may take, and the longest any single
// call on a connection may wait for its reply.
inline constexpr int SESSION_BUS_DEADLINE_MS = 3000;

// A private, registered connection to the session bus, which does not end the
// process when the bus goes away; null without one, or when the bus did not
// answer by the deadline. Without an address there is no bus: libdbus would
// otherwise try to start one of its own. A failure to connect is logged naming
// `what` (nothing is logged when it is null). Once a bus has missed a
// deadline, later calls give up at once until a connection succeeds again, so
// a mute bus costs the program one wait, not one per click.
DBusConnection *session_bus_open(const char *what);
// Closes and frees a connection of session_bus_open; null is fine. Whatever
// small message was sent last (a Close, a reply) is written first if the
// socket takes it without waiting.
void session_bus_close(DBusConnection *conn);

// The same without waiting at all, for the frame thread: the connection is
// made on a thread of its own and collected with session_bus_open_poll.
struct SessionBusOpening;
// Null when there is no bus address (nothing to wait for).
SessionBusOpening *session_bus_open_start(const char *what);
enum SessionBusPoll { SESSION_BUS_WAITING = 0, SESSION_BUS_READY = 1, SESSION_BUS_FAILED = 2 };
// READY hands over the connection (*conn; the opening is then freed) and
// FAILED frees the opening; WAITING leaves it. Gives FAILED at the deadline.
int session_bus_open_poll(SessionBusOpening *opening, DBusConnection **conn);
// Gives up an opening that is still waiting; its thread ends on its own.
void session_bus_open_cancel(SessionBusOpening *opening);

// A method call with a reply, waiting at most SESSION_BUS_DEADLINE_MS (or
// timeout_ms when positive); takes msg. Null with the reason logged naming
// `what` when there is no reply. The dbus_bus_* helpers wait up to libdbus's
// default of 25 seconds, so the program makes its bus calls through this.
DBusMessage *session_bus_call(DBusConnection *conn, DBusMessage *msg, const char *what, int timeout_ms = 0);
// RequestName with DO_NOT_QUEUE through session_bus_call: the reply code
// (DBUS_REQUEST_NAME_REPLY_*), or -1 without an answer.
int session_bus_request_name(DBusConnection *conn, const char *name);

// Appends `key` and a variant of one basic value (type and its signature,
// e.g. DBUS_TYPE_STRING and "s") to an open a{sv} dictionary.
void session_bus_append_variant(DBusMessageIter *dict, const char *key, int type, const char *signature,
                                const void *value);

// True once a bus missed a deadline and none has answered since.
bool session_bus_mute();
// For tests: forgets that the bus missed a deadline.
void session_bus_reset_for_test();
