// Answers --help and --version before anything else starts, so both work on
// a machine without a display and leave no log or data folder behind.
#include "app/command_line.h"

#include <cerrno>
#include <cstring>

#ifndef VELUMO_VERSION
#define VELUMO_VERSION "0.0.0"
#endif

namespace {

const char kUsage[] = "Usage: velumo [--help | --version | --remind]\n"
                      "Guided breathing: rounds of paced breaths, a timed breath hold and a\n"
                      "recovery breath, with a history of every session's hold times.\n"
                      "\n"
                      "  -h, --help     show this help and exit\n"
                      "  -V, --version  show the version and exit\n"
                      "      --remind   notify of today's practice unless a session was saved\n"
                      "                 today (run by the daily reminder's timer)\n"
                      "\n"
                      "Sessions and settings: $XDG_DATA_HOME/Velu (~/.local/share/Velu)\n"
                      "Log: $XDG_STATE_HOME/Velu/velu.log (~/.local/state/Velu/velu.log)\n";

// A script that asked for the help or the version must not take a full
// disk or a closed pipe for success: what stdio still holds is written out
// now, and any write that failed on the way turns into exit code 1.
bool report_write_error(FILE *err, int error) {
    std::fprintf(err, "velumo: write error: %s\n", error ? std::strerror(error) : "output lost");
    return false;
}

bool answer_written(FILE *out, FILE *err) {
    if (std::fflush(out) != 0 || std::ferror(out)) return report_write_error(err, errno);
    return true;
}

} // namespace

const char *command_line_version() { return "Velumo " VELUMO_VERSION; }

CommandLine command_line_parse(int argc, const char *const *argv, FILE *out, FILE *err) {
    bool remind = false;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i] ? argv[i] : "";
        if (std::strcmp(a, "--remind") == 0) {
            remind = true;
            continue;
        }
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::fputs(kUsage, out);
            return {false, answer_written(out, err) ? 0 : 1, false};
        }
        if (std::strcmp(a, "--version") == 0 || std::strcmp(a, "-V") == 0) {
            std::fprintf(out, "%s\n", command_line_version());
            return {false, answer_written(out, err) ? 0 : 1, false};
        }
        // Options and operands alike: the program takes neither, and silently
        // starting anyway would hide a typing mistake.
        if (a[0] == '-')
            std::fprintf(err, "velumo: unknown option '%s'\n", a);
        else
            std::fprintf(err, "velumo: unexpected argument '%s'\n", a);
        std::fputs(kUsage, err);
        return {false, 2, false};
    }
    return {true, 0, remind};
}

int command_line_close(FILE *out, FILE *err, int exit_code) {
    if (std::fclose(out) != 0 && exit_code == 0) {
        report_write_error(err, errno);
        return 1;
    }
    return exit_code;
}
