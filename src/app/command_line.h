// The command line: the program takes no arguments of its own beyond asking
// for its usage or its version, both answered without opening a window.
#pragma once

#include <cstdio>

// What main does after reading its arguments.
struct CommandLine {
    bool run;      // start the program as usual
    int exit_code; // when not run: the process's exit code
};

// Reads argv; prints the usage (to out for --help, to err with a complaint
// for anything it does not know) or the version line to out.
CommandLine command_line_parse(int argc, const char *const *argv, FILE *out, FILE *err);
// "Velumo <version>"
const char *command_line_version();
