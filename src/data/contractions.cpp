// The first contraction of each hold, in a small file beside its session.
// Builds that know nothing of marks read, list, export and import the session
// file exactly as before, and pass the marks file by: its name does not start
// with the session prefix their walks look for.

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

constexpr const char *PREFIX = "cont-";
constexpr size_t PREFIX_LEN = 5;
// Twelve lines of "999 999\n" take 96 bytes; anything longer was written elsewhere.
constexpr size_t MARKS_SIZE = 160;

} // namespace

int data_parse_contraction_name(const char *name, int *hour, int *minute, int *second) {
    if (!name || std::strncmp(name, PREFIX, PREFIX_LEN) != 0) return 0;
    // The same six digits as a session's name, read by the session's rule.
    char session[16];
    std::snprintf(session, sizeof session, "velu-%.10s", name + PREFIX_LEN);
    return std::strlen(name) == 11 && data_parse_session_name(session, hour, minute, second);
}

int data_contraction_path(const char *session_path, char *out, size_t out_size) {
    if (!out || out_size == 0) return 0;
    out[0] = '\0';
    if (!session_path) return 0;
    const char *slash = std::strrchr(session_path, '/');
    const char *name = slash ? slash + 1 : session_path;
    if (!data_parse_session_name(name, nullptr, nullptr, nullptr)) return 0;
    const int dir_len = static_cast<int>(name - session_path);
    int n = std::snprintf(out, out_size, "%.*s%s%s", dir_len, session_path, PREFIX, name + 5);
    if (n < 0 || static_cast<size_t>(n) >= out_size) {
        out[0] = '\0';
        return 0;
    }
    return 1;
}

int data_format_contractions(const int *holds, const int *marks, int count, char *out, size_t out_size) {
    if (!out || out_size == 0) return 0;
    out[0] = '\0';
    if (!holds || !marks || count <= 0) return 0;
    bool any = false;
    for (int i = 0; i < count; ++i) any = any || (marks[i] >= 0 && marks[i] <= holds[i]);
    if (!any) return 0;
    size_t used = 0;
    for (int i = 0; i < count; ++i) {
        char line[40];
        if (marks[i] >= 0 && marks[i] <= holds[i])
            std::snprintf(line, sizeof line, "%d %d\n", holds[i], marks[i]);
        else
            std::snprintf(line, sizeof line, "%d -\n", holds[i]);
        size_t n = std::strlen(line);
        if (used + n >= out_size) break;
        std::memcpy(out + used, line, n + 1);
        used += n;
    }
    return static_cast<int>(used);
}

int data_parse_contractions(const char *text, const int *holds, int count, int *marks) {
    if (!marks) return 0;
    for (int i = 0; i < count; ++i) marks[i] = DATA_NO_CONTRACTION;
    if (!text || !holds) return 0;
    int marked = 0;
    const char *p = text;
    for (int i = 0; i < count && *p; ++i) {
        const char *nl = std::strchr(p, '\n');
        const char *next = nl ? nl + 1 : p + std::strlen(p);
        char *end = nullptr;
        long hold = std::strtol(p, &end, 10);
        if (*p >= '0' && *p <= '9' && end != p && hold == holds[i]) {
            const char *q = end;
            while (*q == ' ' || *q == '\t') ++q;
            long mark = *q >= '0' && *q <= '9' ? std::strtol(q, nullptr, 10) : -1;
            if (mark >= 0 && mark <= hold) {
                marks[i] = static_cast<int>(mark);
                ++marked;
            }
        }
        p = next;
    }
    return marked;
}

int data_parse_contraction_lines(const char *text, int *holds, int *marks, int max) {
    if (!text || !holds || !marks) return -1;
    int count = 0, marked = 0;
    const char *p = text;
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
        if (*p == '\n') {
            ++p;
            continue;
        }
        if (!*p) break;
        if (count == max) return -1;
        char *end = nullptr;
        if (*p < '0' || *p > '9') return -1;
        long hold = std::strtol(p, &end, 10);
        if (hold < 1 || hold > 999 || (*end != ' ' && *end != '\t')) return -1;
        p = end;
        while (*p == ' ' || *p == '\t') ++p;
        long mark = DATA_NO_CONTRACTION;
        if (*p == '-') {
            ++p;
        } else {
            if (*p < '0' || *p > '9') return -1;
            mark = std::strtol(p, &end, 10);
            if (mark > hold) return -1;
            p = end;
            ++marked;
        }
        while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
        if (*p && *p != '\n') return -1;
        holds[count] = static_cast<int>(hold);
        marks[count] = static_cast<int>(mark);
        ++count;
    }
    return count > 0 && marked > 0 ? count : -1;
}

int data_write_contractions(const char *session_path, const int *holds, const int *marks, int count) {
    char path[PATH_SIZE];
    if (!data_contraction_path(session_path, path, sizeof path)) return 0;
    char text[MARKS_SIZE];
    int len = data_format_contractions(holds, marks, count, text, sizeof text);
    if (len <= 0) {
        if (::unlink(path) != 0 && errno != ENOENT) {
            plat::trace_log(plat::LOG_WARNING, "DATA: failed to delete contraction marks %s", path);
            return 0;
        }
        return 1;
    }
    plat::SaveResult r = plat::save_file_atomic(path, text, static_cast<size_t>(len), plat::SAVE_REPLACE, nullptr, 0);
    if (r != plat::SAVE_OK) {
        plat::trace_log(plat::LOG_WARNING, "DATA: %s: %s", path, plat::save_result_text(r));
        return 0;
    }
    note_change();
    plat::trace_log(plat::LOG_INFO, "DATA: saved contraction marks to %s", path);
    return 1;
}

int data_read_contractions(const char *session_path, const int *holds, int count, int *marks) {
    for (int i = 0; marks && i < count; ++i) marks[i] = DATA_NO_CONTRACTION;
    char path[PATH_SIZE];
    if (!data_contraction_path(session_path, path, sizeof path)) return 0;
    char text[MARKS_SIZE];
    size_t used = 0;
    plat::ReadResult r = plat::read_file_capped(path, text, sizeof text, &used);
    if (r != plat::READ_OK && r != plat::READ_TOO_LARGE) return 0;
    text[used] = '\0';
    return data_parse_contractions(text, holds, count, marks);
}
