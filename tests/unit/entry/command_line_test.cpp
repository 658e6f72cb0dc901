// The command line: help and version go to standard output with exit code 0
// (1 with a complaint on standard error when they cannot be written), anything
// unknown gets the usage on standard error and exit code 2, and only an empty
// command line starts the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

struct Captured {
    CommandLine result;
    std::string out, err;
};

std::string drain(FILE *f) {
    std::string s;
    std::rewind(f);
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

// full: standard output is a device that refuses every write (a full disk).
Captured run(std::vector<const char *> args, bool full = false) {
    args.insert(args.begin(), "velumo");
    FILE *out = full ? std::fopen("/dev/full", "w") : std::tmpfile();
    FILE *err = std::tmpfile();
    Captured c;
    c.result = command_line_parse((int)args.size(), args.data(), out, err);
    if (full)
        std::fclose(out);
    else
        c.out = drain(out);
    c.err = drain(err);
    return c;
}

TEST(CommandLine, EachArgumentGivesItsAnswer) {
    struct Case {
        std::vector<const char *> args;
        bool run;
        int code;
        const char *out_starts, *err_starts;
        bool full = false;   // standard output refuses every write
        bool remind = false; // the reminder's run
    } cases[] = {
        {{}, true, 0, "", ""},
        {{"--help"}, false, 0, "Usage: velumo", ""},
        {{"-h"}, false, 0, "Usage: velumo", ""},
        {{"--version"}, false, 0, "Velumo 1.2.6\n", ""},
        {{"-V"}, false, 0, "Velumo 1.2.6\n", ""},
        {{"--bogus"}, false, 2, "", "velumo: unknown option '--bogus'\nUsage: velumo"},
        {{"-x"}, false, 2, "", "velumo: unknown option '-x'\nUsage: velumo"},
        {{"file.txt"}, false, 2, "", "velumo: unexpected argument 'file.txt'\nUsage: velumo"},
        // The first argument decides; a bad one ahead of --help is still an error.
        {{"--bogus", "--help"}, false, 2, "", "velumo: unknown option '--bogus'"},
        {{"--version", "--bogus"}, false, 0, "Velumo 1.2.6\n", ""},
        // An answer that never arrived is a failure, said where it can be read.
        {{"--help"}, false, 1, "", "velumo: write error: No space left on device\n", true},
        {{"-V"}, false, 1, "", "velumo: write error: No space left on device\n", true},
        // Nothing is written to standard output on the way to an error or a start.
        {{"--bogus"}, false, 2, "", "velumo: unknown option '--bogus'\nUsage: velumo", true},
        {{}, true, 0, "", "", true},
        // The reminder's run starts without a window of its own; it still
        // yields to the help and to a mistake after it.
        {{"--remind"}, true, 0, "", "", false, true},
        {{"--remind", "--help"}, false, 0, "Usage: velumo", ""},
        {{"--remind", "--bogus"}, false, 2, "", "velumo: unknown option '--bogus'"},
        {{"--remind=yes"}, false, 2, "", "velumo: unknown option '--remind=yes'"},
    };
    for (const Case &c : cases) {
        std::string label = std::string(c.args.empty() ? "(none)" : c.args[0]) + (c.full ? " >/dev/full" : "");
        Captured got = run(c.args, c.full);
        EXPECT_EQ(got.result.run, c.run) << label;
        EXPECT_EQ(got.result.exit_code, c.code) << label;
        if (c.run) {
            EXPECT_EQ(got.result.remind, c.remind) << label;
        }
        EXPECT_EQ(got.out.rfind(c.out_starts, 0), 0u) << label << ": " << got.out;
        EXPECT_EQ(got.err.rfind(c.err_starts, 0), 0u) << label << ": " << got.err;
        if (c.out_starts[0] == '\0') {
            EXPECT_EQ(got.out, "") << label;
        }
        if (c.err_starts[0] == '\0') {
            EXPECT_EQ(got.err, "") << label;
        }
    }
}

TEST(CommandLine, UsageListsEveryOptionAndTheProgramsPlaces) {
    Captured got = run({"--help"});
    for (const char *part : {"--help", "--version", "--remind", "~/.local/share/Velu", "~/.local/state/Velu/velu.log"})
        EXPECT_NE(got.out.find(part), std::string::npos) << part;
    EXPECT_EQ(got.out, run({"--nope"}).err.substr(std::string("velumo: unknown option '--nope'\n").size()));
}

} // namespace
