// The daily reminder: a timer of the user's own service manager starts
// `velumo --remind` at the chosen time on the chosen days, even while the
// program is closed, and that run puts up a desktop notification unless a
// session was already saved that day. The program only writes, enables and
// removes the two unit files; the notification run never opens a window
// unless its action is clicked.
#pragma once

#include <string>

// Days of the week as bits, Monday first: bit 0 Monday .. bit 6 Sunday.
constexpr int REMIND_ALL_DAYS = 0x7f;

struct ReminderChoice {
    int enabled; // 0 or 1
    int minute;  // minute of the day, 0..1439
    int days;    // day bits, 1..REMIND_ALL_DAYS when enabled
};

// The OnCalendar= value for the days and minute of the day, e.g.
// "Mon,Wed,Fri *-*-* 07:30:00", or "*-*-* 21:00:00" for every day. Runs of
// three or more days are written as ranges ("Mon..Fri"). Empty when the days
// or the time are out of range: nothing is ever written from such a choice.
std::string remind_calendar(int days, int minute);
// "HH:MM" for a minute of the day; false (and nothing written) when out of range.
bool remind_time_text(int minute, char *buf, int size);
// The time one step of the section's buttons away: hours +1/-1 keep the
// minutes and wrap around midnight; minutes +1/-1 move to the next or previous
// multiple of five within the hour (a hand-edited 07:07 steps to 07:10 or
// 07:05) and wrap within it.
int remind_step_time(int minute, int hours, int fives);
// Reads "HH:MM" strictly (two digits, colon, two digits, 00:00..23:59).
bool remind_parse_time(const char *text, int *minute);
// Reads the day bits from seven '0'/'1' characters, Monday first.
bool remind_parse_days(const char *text, int *days);
// The seven characters of the day bits (8-byte buffer).
void remind_days_text(int days, char *buf);

// The folder of the user's own units: $XDG_CONFIG_HOME/systemd/user when that
// is absolute, else $HOME/.config/systemd/user; empty when neither is known.
std::string remind_unit_dir();
// true when the timer's file is in the unit folder.
bool remind_timer_exists();
// Whether systemd can start program from a unit: an absolute path in
// well-formed UTF-8 without control characters, quotes or backslashes.
bool remind_program_path_ok(const char *program);
// The texts of the two units. The service runs program (an absolute path)
// with --remind; empty when remind_program_path_ok refuses it.
std::string remind_timer_unit(int days, int minute);
std::string remind_service_unit(const char *program);

constexpr const char *REMIND_TIMER = "velumo-reminder.timer";
constexpr const char *REMIND_SERVICE = "velumo-reminder.service";

// Where the user's service manager can be reached from here.
enum RemindManager {
    REMIND_NO_MANAGER = 0,
    REMIND_OVER_DBUS = 1, // org.freedesktop.systemd1 on the session bus
    REMIND_SYSTEMCTL = 2, // systemctl --user, through the manager's private socket
};
// Looks for the manager (a short call on the session bus, then the files of
// the fallback); cheap enough for a click, not for every frame.
RemindManager remind_find_manager();

// Writes both units atomically, asks the manager to reload and then enables
// and starts the timer. false when any step failed (what failed is logged);
// the files written stay, so turning the reminder off still removes them.
bool remind_install(const ReminderChoice &choice, RemindManager manager);
// Disables and stops the timer and deletes both files (a missing file is no
// failure); the manager reloads. false when the files could not be removed.
bool remind_remove(RemindManager manager);

// The program the reminder starts: the installed /usr/bin/velumo when it is
// there, else the running program's resolved path (without the " (deleted)"
// the kernel adds when it was replaced while running); empty if unknown.
std::string remind_program_path();
// The same with the installed path and the running program's link given.
std::string remind_program_path_from(const char *installed, const char *self_exe);

// 1 when the data root holds a session file in the folder of the given date.
int remind_practised_on(const char *data_root, int year, int month, int day);

// `velumo --remind`: the notification run. Returns the process exit code;
// start_app is set when the user asked to practise (the caller then starts
// the program as usual).
int remind_run(bool *start_app);
