// The program's log: "velu.log" in the user's state folder, one "[LEVEL] message"
// line per trace message, flushed at once; warnings and errors are also kept
// in a start-up report shown to the user if no window can be created.
#pragma once

#include <cstdarg>

// A log above this size is moved aside to "velu.log.1", at start-up and
// whenever a line takes it past the size.
constexpr long long kLogRotateBytes = 1024 * 1024;

// The log's place: $XDG_STATE_HOME/Velu/velu.log when that variable is an
// absolute path, else <home>/.local/state/Velu/velu.log (plat::home_folder),
// else "velu.log" (the program does not start without a home folder).
void log_default_path(char *out, int out_size);
// Makes the log's folder, then log_open, and from then on moves the log to
// "<path>.1" whenever it is above limit_bytes and no other copy of the
// program writes it. False when the log could not be opened.
bool log_open_rotated(const char *path, long long limit_bytes = kLogRotateBytes);
// The path last handed to log_open ("" before).
const char *log_path();
// Opens path for appending and installs log_callback; false when the
// file could not be opened (the layer's own logging then stays in place).
// A link, a pipe or anything else that is not a plain file is never opened.
bool log_open(const char *path);
void log_close();
void log_callback(int level, const char *format, va_list args);
// Shows the start-up failure text in a message box and on standard error.
void show_startup_failure();
// The failure text show_startup_failure presents, formatted into out.
void startup_failure_text(char *out, int out_size);
// The collected warning and error lines (tests look at it).
const char *log_startup_report();
void log_reset_startup_report();
// True when part is non-empty and occurs in text (case-sensitive).
bool text_contains(const char *text, const char *part);
