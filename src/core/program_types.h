// Named sets of the session settings the user switches between on home. The
// list lives in the application record; src/settings reads and writes its
// file and draws the pages that change it.
#pragma once

constexpr int PROGRAM_NAME_MAX = 48; // bytes of UTF-8, the NUL included
constexpr int PROGRAMS_MAX = 12;     // built-ins included, hidden or not

// The built-ins the program ships, by the word their file line carries.
enum ProgramBuiltin { PROGRAM_OWN = 0, PROGRAM_GENTLE = 1, PROGRAM_CLASSIC = 2, PROGRAM_LONGER = 3 };
constexpr int PROGRAM_BUILTIN_COUNT = 3;

// The values a program sets, the same ones the Breathing and Session tabs edit.
// A setting added to the session (a guidance mode) joins here, with its line
// in the programs file; a file without the line keeps the default.
struct ProgramValues {
    int speed;
    int rounds;
    int breaths;
    int pause;
    int progressive;
    int start_speed;
};

struct Program {
    char name[PROGRAM_NAME_MAX]; // the user's name; empty: a built-in under its translated name
    int builtin;                 // ProgramBuiltin
    int hidden;                  // a built-in the user took off the list (kept to be shown again)
    ProgramValues values;
};

struct ProgramList {
    Program items[PROGRAMS_MAX];
    int count;
    int chosen; // index into items of the program in use; -1: the settings are the user's own
    int loaded; // read this run: changes of the settings may reach the chosen program
};

// The Programs tab of the settings: which row is marked for its buttons and
// the name being typed.
struct ProgramsPage {
    int cursor;  // index into items; -1 none
    int editing; // a name is being typed for items[cursor]
    int scroll;  // pixels of the list scrolled out of sight at its top
    char edit_text[PROGRAM_NAME_MAX];
};
