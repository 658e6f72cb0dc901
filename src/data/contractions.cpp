// The first contraction of each hold, in a small file beside its session.
// Builds that know nothing of marks read, list, export and import the session
// file exactly as before, and pass the marks file by: its name does not start
// with the session prefix their walks look for.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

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
    // A session's copies have marks of their own, under the copy's tail.
    return sidecar_path(
        session_path, PREFIX,
        [](const char *name) {
            return data_parse_record_name(name, nullptr, nullptr, nullptr, nullptr) == DATA_RECORD_SESSION;
        },
        out, out_size);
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

namespace {

// The number at *at of a line (digits only; beyond INT_MAX it stays above
// it); -1 for anything else. *at moves past it and the blanks after it.
long long line_number(const DataLine &line, size_t *at) {
    size_t i = *at;
    if (i >= line.length || line.text[i] < '0' || line.text[i] > '9') return -1;
    long long v = 0;
    while (i < line.length && line.text[i] >= '0' && line.text[i] <= '9') {
        if (v <= INT_MAX) v = v * 10 + (line.text[i] - '0');
        ++i;
    }
    while (i < line.length && data_is_blank(line.text[i])) ++i;
    *at = i;
    return v;
}

} // namespace

int data_parse_contractions(const char *text, const int *holds, int count, int *marks) {
    if (!marks) return 0;
    for (int i = 0; i < count; ++i) marks[i] = DATA_NO_CONTRACTION;
    if (!text || !holds) return 0;
    int marked = 0;
    size_t pos = 0;
    DataLine line;
    const size_t len = std::strlen(text);
    for (int i = 0; i < count && data_next_line(text, len, &pos, &line); ++i) {
        // Line i is hold i's: its hold first, then the mark (or "-").
        size_t at = 0;
        const long long hold = line_number(line, &at);
        if (hold < 0 || hold != holds[i]) continue;
        if (at > 0 && !data_is_blank(line.text[at - 1])) continue; // "60-" or "60x"
        const long long mark = line_number(line, &at);
        if (mark >= 0 && mark <= hold) {
            marks[i] = static_cast<int>(mark);
            ++marked;
        }
    }
    return marked;
}

int data_parse_contraction_lines(const char *text, int *holds, int *marks, int max) {
    if (!text || !holds || !marks) return -1;
    int count = 0, marked = 0;
    size_t pos = 0;
    DataLine line;
    const size_t len = std::strlen(text);
    while (data_next_line(text, len, &pos, &line)) {
        size_t at = 0;
        while (at < line.length && data_is_blank(line.text[at])) ++at;
        if (at == line.length) continue; // blank lines are skipped
        if (count == max) return -1;
        const long long hold = line_number(line, &at);
        if (hold < 1 || hold > 999 || at == 0 || !data_is_blank(line.text[at - 1])) return -1;
        long long mark = DATA_NO_CONTRACTION;
        if (at < line.length && line.text[at] == '-') {
            ++at;
            while (at < line.length && data_is_blank(line.text[at])) ++at;
        } else {
            mark = line_number(line, &at);
            if (mark < 0 || mark > hold) return -1;
            ++marked;
        }
        if (at != line.length) return -1;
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

namespace {

// The copies of one kind of record of the time of day `digits` (six) in
// dir, by name.
std::vector<std::string> copies_of(const std::string &dir, int kind, const char *digits) {
    std::vector<std::string> out;
    DIR *d = ::opendir(dir.c_str());
    if (!d) return out;
    while (const dirent *e = ::readdir(d)) {
        int copy = 0;
        if (data_parse_record_name(e->d_name, &copy, nullptr, nullptr, nullptr) != kind || !copy) continue;
        const char *tail = e->d_name + (kind == DATA_RECORD_TABLE ? 6 : 5);
        if (std::strncmp(tail, digits, 6) == 0) out.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

// The holds a marks file's lines carry; empty when it is no marks file.
std::vector<int> marks_file_holds(const std::string &path) {
    char text[MARKS_SIZE];
    size_t used = 0;
    if (plat::read_file_capped(path.c_str(), text, sizeof text, &used) != plat::READ_OK) return {};
    int holds[MAX_ROUNDS], marks[MAX_ROUNDS];
    const int n = data_parse_contraction_lines(text, holds, marks, MAX_ROUNDS);
    return n > 0 ? std::vector<int>(holds, holds + n) : std::vector<int>{};
}

void split_path(const char *path, std::string *dir, const char **name) {
    const char *slash = std::strrchr(path, '/');
    *name = slash ? slash + 1 : path;
    *dir = slash ? std::string(path, static_cast<size_t>(slash - path)) : std::string(".");
}

} // namespace

namespace data_detail {

int sidecar_path(const char *session_path, const char *prefix, bool (*accept)(const char *name), char *out,
                 size_t out_size) {
    if (!out || out_size == 0) return 0;
    out[0] = '\0';
    if (!session_path) return 0;
    const char *slash = std::strrchr(session_path, '/');
    const char *name = slash ? slash + 1 : session_path;
    if (!accept(name)) return 0;
    const int dir_len = static_cast<int>(name - session_path);
    // "velu-" gives way to the prefix; the digits and any tail stay.
    int n = std::snprintf(out, out_size, "%.*s%s%s", dir_len, session_path, prefix, name + 5);
    if (n < 0 || static_cast<size_t>(n) >= out_size) {
        out[0] = '\0';
        return 0;
    }
    return 1;
}

int copy_marks_path(const char *copy_path, const int *holds, int count, char *out, size_t out_size) {
    if (!data_contraction_path(copy_path, out, out_size)) return 0;
    std::string dir;
    const char *name;
    split_path(copy_path, &dir, &name);
    int copy = 0;
    data_parse_record_name(name, &copy, nullptr, nullptr, nullptr);
    if (!copy || path_exists(out)) return 1;
    // A sync tool names each copy by its own file's time: a session and its
    // marks written a moment apart can end with other tails. The marks copy
    // whose holds are this copy's, which no other session copy claims, is its.
    out[0] = '\0';
    const std::vector<int> wanted(holds, holds + (count > 0 ? count : 0));
    for (const std::string &m : copies_of(dir, DATA_RECORD_MARKS, name + 5)) {
        if (path_exists((dir + "/velu-" + m.substr(5)).c_str())) continue;
        if (marks_file_holds(dir + "/" + m) != wanted) continue;
        return build_path(out, "%s/%s", dir.c_str(), m.c_str()) ? 1 : 0;
    }
    return 0;
}

} // namespace data_detail

int data_contraction_copy_alone(const char *path) {
    if (!path) return 0;
    std::string dir;
    const char *name;
    split_path(path, &dir, &name);
    int copy = 0;
    if (data_parse_record_name(name, &copy, nullptr, nullptr, nullptr) != DATA_RECORD_MARKS || !copy) return 0;
    if (path_exists((dir + "/velu-" + (name + 5)).c_str())) return 0;
    const std::vector<int> own = marks_file_holds(path);
    for (const std::string &c : copies_of(dir, DATA_RECORD_SESSION, name + 5)) {
        // A session copy with a twin of its own has its marks already.
        if (path_exists((dir + "/cont-" + c.substr(5)).c_str())) continue;
        int holds[MAX_ROUNDS];
        const int n = data_read_session_file((dir + "/" + c).c_str(), holds, MAX_ROUNDS);
        if (!own.empty() && std::vector<int>(holds, holds + n) == own) return 0;
    }
    return 1;
}

int data_read_contractions(const char *session_path, const int *holds, int count, int *marks) {
    for (int i = 0; marks && i < count; ++i) marks[i] = DATA_NO_CONTRACTION;
    char path[PATH_SIZE];
    if (!copy_marks_path(session_path, holds, count, path, sizeof path)) return 0;
    char text[MARKS_SIZE];
    size_t used = 0;
    plat::ReadResult r = plat::read_file_capped(path, text, sizeof text, &used);
    if (r != plat::READ_OK && r != plat::READ_TOO_LARGE) return 0;
    text[used] = '\0';
    return data_parse_contractions(text, holds, count, marks);
}
