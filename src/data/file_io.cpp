// The bytes of a session file, and how the store tells its own leftovers
// apart. Writing itself is the platform's atomic save: users keep years of
// history in these files, so no write may leave a half-written one behind.

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/data.h"
#include "data/data_internal.h"
#include "plat.h"

int data_parse_session_text(const char *text, int *holds, int max) {
    if (!text || !holds) return 0;
    int count = 0;
    const char *p = text;
    while (count < max) {
        char *end = nullptr;
        long v = std::strtol(p, &end, 10);
        if (end == p) break; // not an integer, or the end of the text
        p = end;
        if (v <= 0) continue;
        holds[count++] = v > INT_MAX ? INT_MAX : static_cast<int>(v);
    }
    return count;
}

int data_is_real_date(int year, int month, int day) {
    if (year < 1970 || year > 2100 || month < 1 || month > 12 || day < 1) return 0;
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0) ? 1 : 0;
}

int data_parse_session_name(const char *name, int *hour, int *minute, int *second) {
    if (!name || std::strncmp(name, "velu-", 5) != 0) return 0;
    const char *t = name + 5;
    for (int i = 0; i < 6; ++i)
        if (t[i] < '0' || t[i] > '9') return 0;
    if (t[6] != '\0') return 0;
    const int h = (t[0] - '0') * 10 + (t[1] - '0');
    const int m = (t[2] - '0') * 10 + (t[3] - '0');
    const int s = (t[4] - '0') * 10 + (t[5] - '0');
    if (h > 23 || m > 59 || s > 59) return 0;
    if (hour) *hour = h;
    if (minute) *minute = m;
    if (second) *second = s;
    return 1;
}

int data_parse_conflict_name(const char *name, int *hour, int *minute, int *second) {
    if (!name || std::strlen(name) <= 11) return 0;
    char session[12];
    std::memcpy(session, name, 11);
    session[11] = '\0';
    return data_parse_session_name(session, hour, minute, second);
}

namespace data_detail {

int format_session(const int *holds, int count, char *out, bool *all_written) {
    size_t used = 0;
    bool any = false, complete = true;
    out[0] = '\0';
    for (int i = 0; i < count; ++i) {
        if (holds[i] <= 0) continue;
        any = true;
        char line[16];
        int n = std::snprintf(line, sizeof line, "%d\n", holds[i]);
        // The text ends before the first value that does not fit whole: a
        // later, shorter value appended in its place would take its round.
        if (!complete || used > CONTENT_APPEND_LIMIT || n <= 0 || used + static_cast<size_t>(n) >= CONTENT_SIZE) {
            complete = false;
            continue;
        }
        std::memcpy(out + used, line, static_cast<size_t>(n) + 1);
        used += static_cast<size_t>(n);
    }
    if (all_written) *all_written = complete;
    return any ? static_cast<int>(used) : -1;
}

namespace {

bool alnum_tail(const char *p, size_t n) {
    if (std::strlen(p) != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!std::isalnum(static_cast<unsigned char>(p[i]))) return false;
    return true;
}

bool ends_with(const char *s, const char *tail) {
    size_t a = std::strlen(s), b = std::strlen(tail);
    return a >= b && std::strcmp(s + a - b, tail) == 0;
}

} // namespace

bool is_stale_temp_name(const char *name) {
    if (!name) return false;
    if (plat::is_temp_file_name(name)) return true;
    // Earlier versions wrote sessions through ".velu-HHMMSS.tmp" and the
    // settings through "settings.ini.tmp-" and six random characters.
    if (std::strncmp(name, ".velu-", 6) == 0 && ends_with(name, ".tmp")) return true;
    return std::strncmp(name, "settings.ini.tmp-", 17) == 0 && alnum_tail(name + 17, 6);
}

} // namespace data_detail
