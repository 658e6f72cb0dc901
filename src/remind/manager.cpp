// Installing and removing the reminder's units with the user's own service
// manager: over the session bus when the manager is on it, else through
// systemctl --user at its fixed path, started without a shell. Every call
// has a time limit, so a hung manager costs a few seconds, never the program.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dbus/dbus.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bus/session_bus.h"
#include "data/data.h"
#include "plat.h"
#include "remind/remind.h"

namespace {

// Writes the reminder's timer and service files into the user's unit folder and gets the service
// manager to load, enable and start the timer; removal undoes this. remind_find_manager first
// picks the route, and its result is handed to remind_install or remind_remove. Each of these then
// uses either the bus helpers, which build a message and pass it to manager_call, or
// run_systemctl, which starts a child process and waits for it. Nothing is remembered between
// calls: the bus connection is opened and closed within each one, and the unit files are what
// lasts.
constexpr const char *SYSTEMD_NAME = "org.freedesktop.systemd1";
constexpr const char *SYSTEMD_PATH = "/org/freedesktop/systemd1";
constexpr const char *SYSTEMD_MANAGER = "org.freedesktop.systemd1.Manager";
// The limit holds for each call, so the three calls of an install over the bus can wait up to 30
// seconds in all.
constexpr int CALL_TIMEOUT_MS = 10000;
// Also for each run; an install or a removal through systemctl makes two.
constexpr int SYSTEMCTL_TIMEOUT_MS = 15000;

// Only these: a name looked up in PATH could be anything.
const char *const kSystemctl[] = {"/usr/bin/systemctl", "/bin/systemctl"};

// Asks the bus itself rather than the manager, so the question does not start a service that isn't
// running.
bool name_has_owner(DBusConnection *conn, const char *name) {
    DBusMessage *msg = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "NameHasOwner");
    dbus_message_append_args(msg, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    DBusError err;
    dbus_error_init(&err);
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(conn, msg, 2000, &err);
    dbus_message_unref(msg);
    // Stays FALSE when no reply arrives or the reply has another type, so doubt counts as no
    // owner.
    dbus_bool_t owned = FALSE;
    if (reply) {
        dbus_message_get_args(reply, &err, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID);
        dbus_message_unref(reply);
    }
    dbus_error_free(&err);
    return owned;
}

// One manager call; the reply is dropped. false (logged) on an error.
bool manager_call(DBusConnection *conn, DBusMessage *msg) {
    DBusError err;
    dbus_error_init(&err);
    const char *method = dbus_message_get_member(msg);
    // Blocks until the answer arrives or the limit passes. An error sent back by the manager also
    // gives a null reply, with err filled in.
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(conn, msg, CALL_TIMEOUT_MS, &err);
    dbus_message_unref(msg);
    if (!reply) {
        plat::trace_log(plat::LOG_WARNING, "REMIND: the service manager refused %s: %s", method,
                        dbus_error_is_set(&err) ? err.message : "no reply");
        dbus_error_free(&err);
        return false;
    }
    dbus_message_unref(reply);
    return true;
}

// The new message is owned by the caller until it goes to manager_call, which releases it. Callers
// must not use or release it afterwards.
DBusMessage *manager_message(const char *method) {
    return dbus_message_new_method_call(SYSTEMD_NAME, SYSTEMD_PATH, SYSTEMD_MANAGER, method);
}

// The manager works from the unit files it has already read, so a reload has to follow each change
// on disk.
bool call_reload(DBusConnection *conn) { return manager_call(conn, manager_message("Reload")); }

bool call_unit(DBusConnection *conn, const char *method, const char *unit) {
    DBusMessage *msg = manager_message(method);
    // The job mode: a conflicting job already queued for the unit is replaced by this one.
    const char *mode = "replace";
    dbus_message_append_args(msg, DBUS_TYPE_STRING, &unit, DBUS_TYPE_STRING, &mode, DBUS_TYPE_INVALID);
    return manager_call(conn, msg);
}

// EnableUnitFiles(as, b runtime, b force) or DisableUnitFiles(as, b runtime).
bool call_unit_files(DBusConnection *conn, bool enable, const char *unit) {
    DBusMessage *msg = manager_message(enable ? "EnableUnitFiles" : "DisableUnitFiles");
    DBusMessageIter args, files;
    dbus_message_iter_init_append(msg, &args);
    // The names go in as an array of strings, here with a single element. The container must be
    // closed before the flags are appended to args.
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &files);
    dbus_message_iter_append_basic(&files, DBUS_TYPE_STRING, &unit);
    dbus_message_iter_close_container(&args, &files);
    // With runtime off the enablement survives a reboot, and force lets it replace links that are
    // in the way.
    dbus_bool_t runtime = FALSE, force = TRUE;
    dbus_message_iter_append_basic(&args, DBUS_TYPE_BOOLEAN, &runtime);
    // DisableUnitFiles takes no force flag, and a surplus argument would make the call's signature
    // wrong.
    if (enable) dbus_message_iter_append_basic(&args, DBUS_TYPE_BOOLEAN, &force);
    return manager_call(conn, msg);
}

const char *systemctl_path() {
    for (const char *p : kSystemctl)
        if (access(p, X_OK) == 0) return p;
    return nullptr;
}

// The manager's private socket: systemctl --user reaches it without a bus.
bool manager_socket_exists() {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset or relative runtime folder counts as no manager.
    if (!runtime || runtime[0] != '/') return false;
    const std::string path = std::string(runtime) + "/systemd/private";
    struct stat st;
    // Shows that a socket is there, not that anything answers on it; a dead manager only shows
    // when systemctl fails.
    return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// systemctl --user with fixed arguments; true when it ran and exited 0.
bool run_systemctl(std::vector<const char *> args) {
    // args must hold at least the command, since the log lines name args[0].
    const char *program = systemctl_path();
    if (!program) return false;
    // Built before the fork, because the child must not allocate memory. The casts only satisfy
    // execvp's parameter type; the strings are not changed.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program));
    argv.push_back(const_cast<char *>("--user"));
    for (const char *a : args) argv.push_back(const_cast<char *>(a));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        const int null_fd = open("/dev/null", O_RDWR);
        // Input and output go to /dev/null, while error messages still reach the program's own
        // stderr.
        if (null_fd >= 0) {
            dup2(null_fd, 0);
            dup2(null_fd, 1);
        }
        // The path contains a slash, so execvp runs exactly that file and does not search PATH.
        execvp(argv[0], argv.data());
        // Reached only when the exec failed. _exit skips the exit handlers and buffered output
        // copied from the parent, and 127 makes the parent see a failure.
        _exit(127);
    }
    int status = 0;
    // Looks every 20 ms, so a hung child is given 750 sleeps before the limit of 15000 is reached.
    // waited adds up the sleeps and does not read a clock.
    for (int waited = 0;; waited += 20) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        // An interrupted wait is tried again. After other errors the child's result can't be
        // learned, so the run counts as failed.
        if (r < 0 && errno != EINTR) return false;
        if (waited >= SYSTEMCTL_TIMEOUT_MS) {
            kill(pid, SIGKILL);
            // The killed child must still be collected, or it would remain as a zombie process.
            waitpid(pid, &status, 0);
            plat::trace_log(plat::LOG_WARNING, "REMIND: systemctl --user %s took too long", args[0]);
            return false;
        }
        usleep(20000);
    }
    // A child ended by a signal has no exit code and counts as failed too.
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) plat::trace_log(plat::LOG_WARNING, "REMIND: systemctl --user %s failed", args[0]);
    return ok;
}

// A false result makes remind_install stop before it contacts the manager.
bool write_unit(const std::string &dir, const char *name, const std::string &text) {
    const std::string path = dir + "/" + name;
    const plat::SaveResult r =
        plat::save_file_atomic(path.c_str(), text.data(), text.size(), plat::SAVE_REPLACE, nullptr, 0);
    if (r != plat::SAVE_OK) {
        plat::trace_log(plat::LOG_WARNING, "REMIND: could not write %s (%s)", path.c_str(), plat::save_result_text(r));
        return false;
    }
    return true;
}

bool remove_unit(const std::string &dir, const char *name) {
    const std::string path = dir + "/" + name;
    // A file that isn't there is already the wanted outcome, so removing a reminder that was never
    // installed succeeds.
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    plat::trace_log(plat::LOG_WARNING, "REMIND: could not remove %s: %s", path.c_str(), std::strerror(errno));
    return false;
}

} // namespace

RemindManager remind_find_manager() {
    RemindManager found = REMIND_NO_MANAGER;
    if (DBusConnection *conn = session_bus_open(nullptr)) {
        if (name_has_owner(conn, SYSTEMD_NAME)) found = REMIND_OVER_DBUS;
        session_bus_close(conn);
    }
    // The bus route wins when both are available. This one needs the program as well as the
    // manager's socket. The test of found relies on REMIND_NO_MANAGER being 0.
    if (!found && systemctl_path() && manager_socket_exists()) found = REMIND_SYSTEMCTL;
    // Indexed by the RemindManager value, so the texts must stay in the order of that enum.
    static const char *const kFound[] = {"none (reminders unavailable)", "on the session bus", "through systemctl"};
    plat::trace_log(plat::LOG_INFO, "REMIND: user service manager: %s", kFound[found]);
    return found;
}

// Looks only for the file. It does not tell whether the manager has the timer enabled or running.
bool remind_timer_exists() {
    const std::string dir = remind_unit_dir();
    struct stat st;
    return !dir.empty() && stat((dir + "/" + REMIND_TIMER).c_str(), &st) == 0;
}

// Prefers the installed file if it is a regular, executable one, else follows the self_exe link.
// Returns an empty string when neither gives a path.
std::string remind_program_path_from(const char *installed, const char *self_exe) {
    // The installed program outlives an upgrade; the running file may not.
    struct stat st;
    if (installed && stat(installed, &st) == 0 && S_ISREG(st.st_mode) && access(installed, X_OK) == 0) return installed;
    char buf[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length. A null
    // self_exe takes the same way out as a failed read.
    const ssize_t n = self_exe ? readlink(self_exe, buf, sizeof buf - 1) : -1;
    if (n <= 0) return "";
    std::string path(buf, (size_t)n);
    // Replaced while running (an upgrade): the kernel marks the old file so.
    static const std::string kDeleted = " (deleted)";
    // "/opt/x (deleted)" has 16 characters and the mark 10, so the path is cut to the 6 of
    // "/opt/x". The strict comparison never cuts a path down to nothing.
    if (path.size() > kDeleted.size() && path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
        path.resize(path.size() - kDeleted.size());
    return path;
}

std::string remind_program_path() { return remind_program_path_from("/usr/bin/velumo", "/proc/self/exe"); }

// True only when the files were written and each manager step succeeded. If a manager step fails,
// the written files stay, so remind_timer_exists can be true after a false result here.
bool remind_install(const ReminderChoice &choice, RemindManager manager) {
    const std::string dir = remind_unit_dir();
    const std::string program = remind_program_path();
    const std::string timer = remind_timer_unit(choice.days, choice.minute);
    const std::string service = remind_service_unit(program.c_str());
    // Every text is prepared before this test, so an unusable choice or path ends here with no
    // folder or file touched.
    if (dir.empty() || timer.empty() || service.empty() || manager == REMIND_NO_MANAGER) {
        plat::trace_log(plat::LOG_WARNING, "REMIND: nothing installed (no unit folder, manager or valid choice)");
        return false;
    }
    if (!ensure_dir(dir.c_str())) return false;
    // The service first: the timer names it.
    if (!write_unit(dir, REMIND_SERVICE, service) || !write_unit(dir, REMIND_TIMER, timer)) return false;
    bool ok;
    if (manager == REMIND_OVER_DBUS) {
        DBusConnection *conn = session_bus_open(nullptr);
        // The order matters: the reload shows the manager the new files, enabling arranges later
        // starts, and StartUnit sets the timer running now, which enabling over the bus does not
        // do. The first failure skips the rest.
        ok = conn && call_reload(conn) && call_unit_files(conn, true, REMIND_TIMER) &&
             call_unit(conn, "StartUnit", REMIND_TIMER);
        session_bus_close(conn);
    } else {
        // --now makes enable start the timer as well, so two runs cover the three bus calls.
        ok = run_systemctl({"daemon-reload"}) && run_systemctl({"enable", "--now", REMIND_TIMER});
    }
    plat::trace_log(ok ? plat::LOG_INFO : plat::LOG_WARNING, "REMIND: timer %s at %s", ok ? "set" : "not set",
                    remind_calendar(choice.days, choice.minute).c_str());
    return ok;
}

bool remind_remove(RemindManager manager) {
    const std::string dir = remind_unit_dir();
    if (dir.empty()) return false;
    // Stopped and disabled while the manager still knows the unit; a unit it
    // never knew makes these fail harmlessly.
    DBusConnection *conn = manager == REMIND_OVER_DBUS ? session_bus_open(nullptr) : nullptr;
    // If the bus was chosen but can't be opened, the manager steps are left out and only the files
    // are deleted.
    if (conn) {
        call_unit(conn, "StopUnit", REMIND_TIMER);
        call_unit_files(conn, false, REMIND_TIMER);
    } else if (manager == REMIND_SYSTEMCTL) {
        run_systemctl({"disable", "--now", REMIND_TIMER});
    }
    // The service goes only after the timer is gone, so a timer that could not be deleted still
    // finds the service it names.
    const bool removed = remove_unit(dir, REMIND_TIMER) && remove_unit(dir, REMIND_SERVICE);
    if (conn)
        call_reload(conn);
    else if (manager == REMIND_SYSTEMCTL)
        run_systemctl({"daemon-reload"});
    session_bus_close(conn);
    plat::trace_log(plat::LOG_INFO, "REMIND: timer %s", removed ? "removed" : "not removed");
    // Reports on the files alone; failed calls to the manager do not change the result.
    return removed;
}
