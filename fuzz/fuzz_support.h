// What every fuzz harness needs around its one function: a scratch folder
// that is gone when the run ends (in memory when the machine has one, since
// harnesses write a file on every input), a failure that stops the run with a
// reason libFuzzer keeps beside the input, and a silent trace log. The fuzz
// builds link the store's files and the platform's file helpers, not the SDL
// side of the platform layer, so the trace log is provided here too.
#pragma once

#include <string>

// The harness's name, printed before every failure.
void fuzz_set_name(const char *name);

// Stops the run: libFuzzer saves the input that led here.
[[noreturn]] void fuzz_fail(const char *what, const char *detail = nullptr);

// A new empty folder under /dev/shm (or /tmp), removed with everything in it
// when the process exits. Fails the run when none can be made.
std::string fuzz_scratch_dir();

// Drops everything the code under test logs.
void fuzz_quiet_log();

// Points the program's data directory (XDG_DATA_HOME, with the Windows
// variables out of the way) at dir and silences the trace log.
void fuzz_use_data_home(const std::string &dir);

// The whole file's bytes, empty when it cannot be read.
std::string fuzz_file_bytes(const std::string &path);
