// The command line: the program takes no arguments of its own beyond asking
// for its usage or its version, both answered without opening a window, and
// --remind, the daily reminder's run started by the user's timer.
#pragma once

#include <cstdio>

// What main does after reading its arguments.
struct CommandLine {
    bool run;      // start the program as usual
    int exit_code; // when not run: the process's exit code
    bool remind;   // when run: the reminder's run (a notification, no window)
};

// Reads argv; prints the usage (to out for --help, to err with a complaint
// for anything it does not know) or the version line to out. An answer that
// could not be written to out is reported on err with exit code 1.
CommandLine command_line_parse(int argc, const char *const *argv, FILE *out, FILE *err);
// Closes out after an answer; the exit code, or 1 (reported on err) when the
// close failed after a successful answer.
int command_line_close(FILE *out, FILE *err, int exit_code);
// "Velumo <version>"
const char *command_line_version();
