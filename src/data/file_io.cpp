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

// The caller owns the cursor: it starts *pos at 0 and calls until 0 comes back. The line excludes
// its newline and points into text, so text must outlive it. "12\n\n7" gives lines of length 2, 0
// and 1, while a newline at the very end adds no empty line.
int data_next_line(const char *text, size_t len, size_t *pos, DataLine *line) {
    if (!text || !pos || !line || *pos >= len || text[*pos] == '\0') return 0;
    const size_t start = *pos;
    size_t end = start;
    while (end < len && text[end] != '\n' && text[end] != '\0') ++end;
    *line = DataLine{text + start, end - start, start};
    // A NUL ends the text: the next call finds it and stops.
    *pos = end < len && text[end] == '\n' ? end + 1 : end;
    return 1;
}

int data_is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Numbers may be split by blanks or by line ends. Zero and negative values are dropped without
// using a slot, and the first thing that is no integer ends the whole parse, not just its line: "5
// 0 -3 7\nx 9" gives 5 and 7.
int data_parse_session_text(const char *text, int *holds, int max) {
    if (!text || !holds) return 0;
    int count = 0;
    size_t pos = 0;
    DataLine line;
    const size_t len = std::strlen(text);
    while (count < max && data_next_line(text, len, &pos, &line)) {
        size_t i = 0;
        while (count < max) {
            while (i < line.length && data_is_blank(line.text[i])) ++i;
            if (i == line.length) break; // the rest of the line is blank: on to the next
            bool negative = false;
            if (line.text[i] == '+' || line.text[i] == '-') negative = line.text[i++] == '-';
            if (i == line.length || line.text[i] < '0' || line.text[i] > '9') return count; // no integer: the end
            long long v = 0;
            while (i < line.length && line.text[i] >= '0' && line.text[i] <= '9') {
                // Digits past INT_MAX are still consumed but no longer added, so v cannot overflow
                // and the excess is not read as another value; 99999999999 is stored as
                // 2147483647.
                if (v <= INT_MAX) v = v * 10 + (line.text[i] - '0');
                ++i;
            }
            if (negative || v == 0) continue;
            holds[count++] = v > INT_MAX ? INT_MAX : static_cast<int>(v);
        }
    }
    return count;
}

// Returns 0 for an unreadable file as well as for one without a positive value; the result alone
// does not tell them apart.
int data_read_session_file(const char *path, int *holds, int max) {
    if (!path || !holds) return 0;
    char buf[data_detail::SESSION_READ_CAP];
    size_t n = 0;
    const plat::ReadResult r = plat::read_file_capped(path, buf, sizeof buf, &n);
    if (r == plat::READ_TOO_LARGE) {
        // Keep whole lines only: a number cut at the cap would otherwise count as a shorter one.
        // With no newline at all, nothing is kept.
        const char *nl = static_cast<const char *>(memrchr(buf, '\n', n));
        buf[nl ? static_cast<size_t>(nl - buf) + 1 : 0] = '\0';
    } else if (r != plat::READ_OK) {
        return 0;
    }
    return data_parse_session_text(buf, holds, max);
}

int data_is_real_date(int year, int month, int day) {
    if (year < 1970 || year > 2100 || month < 1 || month > 12 || day < 1) return 0;
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year, 2100 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0) ? 1 : 0;
}

// Takes exactly "velu-" and six digits forming a time of day: "velu-071502" gives 7, 15, 2. The
// outputs may be null and are written only on success.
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

// The name must be longer than the 11 characters of a session name, so a plain session is never
// its own copy. "velu-071502.moved-2026-12-18" reads as 07:15:02.
int data_parse_conflict_name(const char *name, int *hour, int *minute, int *second) {
    if (!name || std::strlen(name) <= 11) return 0;
    char session[12];
    std::memcpy(session, name, 11);
    session[11] = '\0';
    return data_parse_session_name(session, hour, minute, second);
}

// *copy is reset even when the name is refused, but the time outputs then keep their old values.
int data_parse_record_name(const char *name, int *copy, int *hour, int *minute, int *second) {
    if (copy) *copy = 0;
    if (!name) return DATA_RECORD_NONE;
    static const struct {
        const char *prefix;
        int kind;
    } kinds[] = {{"velu-", DATA_RECORD_SESSION}, {"table-", DATA_RECORD_TABLE}, {"cont-", DATA_RECORD_MARKS}};
    for (const auto &k : kinds) {
        const size_t n = std::strlen(k.prefix);
        if (std::strncmp(name, k.prefix, n) != 0 || std::strlen(name) < n + 6) continue;
        // Every kind's six digits read by the session's rule.
        char as_session[12] = "velu-";
        std::memcpy(as_session + 5, name + n, 6);
        as_session[11] = '\0';
        if (!data_parse_session_name(as_session, hour, minute, second)) return DATA_RECORD_NONE;
        if (copy) *copy = name[n + 6] != '\0';
        return k.kind;
    }
    return DATA_RECORD_NONE;
}

namespace data_detail {

bool copy_tail_safe(const char *name) {
    const size_t len = name ? std::strlen(name) : 0;
    if (len == 0 || len > 255) return false;
    for (size_t i = 0; i < len; ++i) {
        // Unsigned, because where char is signed the bytes of UTF-8 names would be negative and be
        // refused as control characters.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    }
    return true;
}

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
            // Once false this stays false, so every later positive value is skipped too.
            complete = false;
            continue;
        }
        // The extra byte is the terminator, which the next value overwrites; out is thus a proper
        // string after each step.
        std::memcpy(out + used, line, static_cast<size_t>(n) + 1);
        used += static_cast<size_t>(n);
    }
    if (all_written) *all_written = complete;
    // A cut text still returns its length, so only all_written reveals the loss.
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
    // The length test comes first because a - b would wrap for a shorter s.
    return a >= b && std::strcmp(s + a - b, tail) == 0;
}

} // namespace

// Only the name is judged here, not the file's age.
bool is_stale_temp_name(const char *name) {
    if (!name) return false;
    if (plat::is_temp_file_name(name)) return true;
    // Earlier versions wrote sessions through ".velu-HHMMSS.tmp" and the
    // settings through "settings.ini.tmp-" and six random characters.
    if (std::strncmp(name, ".velu-", 6) == 0 && ends_with(name, ".tmp")) return true;
    return std::strncmp(name, "settings.ini.tmp-", 17) == 0 && alnum_tail(name + 17, 6);
}

} // namespace data_detail
