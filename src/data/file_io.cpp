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
