// Which program a breathing session ran, and with which settings, in a small
// file beside its session ("prog-HHMMSS" beside "velu-HHMMSS"), the way the
// first-contraction marks are kept: the session file keeps exactly the lines
// every build reads, and no walk, listing or import of an older build takes
// the other name for a session or a sync tool's copy of one.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "data/data.h"
#include "data/data_internal.h"
#include "plat.h"

using namespace data_detail;

namespace {

constexpr const char *PREFIX = "prog-";
constexpr size_t PREFIX_LEN = 5;
// A name and six short lines; anything longer was written elsewhere.
constexpr size_t PROGRAM_FILE_SIZE = 512;

} // namespace

int data_parse_program_name(const char *name, int *hour, int *minute, int *second) {
    if (!name || std::strncmp(name, PREFIX, PREFIX_LEN) != 0 || std::strlen(name) != PREFIX_LEN + 6) return 0;
    char session[16];
    std::snprintf(session, sizeof session, "velu-%.6s", name + PREFIX_LEN);
    return data_parse_session_name(session, hour, minute, second);
}

int data_program_path(const char *session_path, char *out, size_t out_size) {
    return sidecar_path(
        session_path, PREFIX,
        [](const char *name) { return data_parse_session_name(name, nullptr, nullptr, nullptr) != 0; }, out, out_size);
}

int data_format_program(const SessionProgram &p, char *out, size_t out_size) {
    if (!out || out_size == 0) return 0;
    // The name on one line of printable text, whatever the user typed.
    char name[sizeof p.name];
    size_t k = 0;
    for (size_t i = 0; i < sizeof p.name - 1 && p.name[i]; i++)
        name[k++] = (unsigned char)p.name[i] < 0x20 || p.name[i] == 0x7f ? ' ' : p.name[i];
    name[k] = '\0';
    int n = std::snprintf(out, out_size,
                          "name %s\nspeed %d\nrounds %d\nbreaths %d\npause %d\nprogressive %d\nstart_speed %d\n", name,
                          p.speed, p.rounds, p.breaths, p.pause, p.progressive, p.start_speed);
    if (n < 0 || static_cast<size_t>(n) >= out_size) {
        out[0] = '\0';
        return 0;
    }
    return n;
}

bool data_parse_program(const char *text, SessionProgram *out) {
    if (!text || !out) return false;
    *out = SessionProgram{};
    bool any = false;
    // The store's one line reader, as every other file of the tree is read.
    const size_t text_len = std::strlen(text);
    size_t pos = 0;
    DataLine line;
    while (data_next_line(text, text_len, &pos, &line)) {
        const char *p = line.text;
        const size_t len = line.length;
        const char *space = static_cast<const char *>(std::memchr(p, ' ', len));
        if (space) {
            const size_t key_len = static_cast<size_t>(space - p);
            const char *value = space + 1;
            const size_t value_len = len - key_len - 1;
            auto is = [&](const char *key) {
                return std::strlen(key) == key_len && std::strncmp(p, key, key_len) == 0;
            };
            int *field = is("speed")         ? &out->speed
                         : is("rounds")      ? &out->rounds
                         : is("breaths")     ? &out->breaths
                         : is("pause")       ? &out->pause
                         : is("progressive") ? &out->progressive
                         : is("start_speed") ? &out->start_speed
                                             : nullptr;
            if (is("name")) {
                size_t n = value_len < sizeof out->name - 1 ? value_len : sizeof out->name - 1;
                std::memcpy(out->name, value, n);
                out->name[n] = '\0';
                if (n > 0 && out->name[n - 1] == '\r') out->name[n - 1] = '\0';
                any = true;
            } else if (field) {
                *field = std::atoi(value);
                any = true;
            }
        }
    }
    return any;
}

int data_write_program(const char *session_path, const SessionProgram &program) {
    char path[PATH_SIZE];
    if (!data_program_path(session_path, path, sizeof path)) return 0;
    char text[PROGRAM_FILE_SIZE];
    const int len = data_format_program(program, text, sizeof text);
    if (len <= 0) return 0;
    plat::SaveResult r = plat::save_file_atomic(path, text, static_cast<size_t>(len), plat::SAVE_REPLACE, nullptr, 0);
    if (r != plat::SAVE_OK) {
        plat::trace_log(plat::LOG_WARNING, "DATA: %s: %s", path, plat::save_result_text(r));
        return 0;
    }
    note_change();
    plat::trace_log(plat::LOG_INFO, "DATA: saved the session's program to %s", path);
    return 1;
}

bool data_read_program(const char *session_path, SessionProgram *out) {
    if (out) *out = SessionProgram{};
    char path[PATH_SIZE];
    if (!out || !data_program_path(session_path, path, sizeof path)) return false;
    char text[PROGRAM_FILE_SIZE + 1];
    size_t used = 0;
    if (plat::read_file_capped(path, text, PROGRAM_FILE_SIZE, &used) != plat::READ_OK) return false;
    text[used] = '\0';
    return data_parse_program(text, out);
}
