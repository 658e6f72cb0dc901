// The reader of the settings file's line syntax: it tolerates hand edits
// (comments, sections, quotes, stray spaces) and never fails as a whole.
// Kept apart from the settings so it can be tested and fuzzed on plain texts;
// it reads the file through the platform's bounded reader only.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "plat.h"
#include "settings/settings_file.h"

namespace {

constexpr int LINE_BUFFER = 512;

// Empty lines, comments and section headers carry no entry.
bool is_entry_line(const char *line) {
    char c = line[0];
    return c != '\0' && c != '\n' && c != '\r' && c != '#' && c != '[';
}

void copy_cut(char *dst, int cap, const char *src, int len) {
    if (len > cap) len = cap;
    if (len < 0) len = 0;
    std::memcpy(dst, src, (size_t)len);
    dst[len] = '\0';
}

// One entry line: the key runs to the first space (a key without a space keeps
// its line break, so it never matches), the value follows the spaces, ends at
// the line break, loses a trailing comment and one pair of double quotes.
void parse_entry(const char *line, IniEntry *entry) {
    const char *p = line;
    while (*p && *p != ' ') p++;
    copy_cut(entry->key, INI_KEY_MAX, line, (int)(p - line));
    while (*p == ' ') p++;
    const char *value = p;
    const char *end = value;
    while (*end && *end != '\r' && *end != '\n') end++;
    const char *hash = static_cast<const char *>(std::memchr(value, '#', (size_t)(end - value)));
    if (hash) {
        end = hash;
        while (end > value && end[-1] == ' ') end--;
    }
    if (end > value && *value == '"') {
        value++;
        if (end > value && end[-1] == '"') end--;
    }
    copy_cut(entry->value, INI_VALUE_MAX, value, (int)(end - value));
}

const IniEntry *ini_find(const IniFile *ini, const char *key) {
    if (!ini || !ini->entries || !key) return nullptr;
    for (int i = 0; i < ini->count; i++)
        if (std::strcmp(ini->entries[i].key, key) == 0) return &ini->entries[i];
    return nullptr;
}

} // namespace

// ---- Reader ----

namespace {

// The next line as the reader sees it: up to LINE_BUFFER - 1 bytes, ending
// after a line break; a longer line arrives as several pieces. Returns the
// bytes taken, 0 at the end.
size_t next_line(const char *text, size_t len, size_t at, char *line) {
    if (at >= len) return 0;
    size_t n = 0;
    while (at + n < len && n < LINE_BUFFER - 1) {
        line[n] = text[at + n];
        if (text[at + n++] == '\n') break;
    }
    line[n] = '\0';
    return n;
}

} // namespace

void ini_parse_text(IniFile *ini, const char *text, size_t len) {
    if (!ini || !ini->entries || !text) return;
    // Two passes: count the entry lines, then parse at most the capacity of them.
    char line[LINE_BUFFER];
    int count = 0;
    for (size_t at = 0, n; count < ini->capacity && (n = next_line(text, len, at, line)) > 0; at += n)
        if (is_entry_line(line)) count++;
    int filled = 0;
    for (size_t at = 0, n; filled < count && (n = next_line(text, len, at, line)) > 0; at += n) {
        if (!is_entry_line(line)) continue;
        parse_entry(line, &ini->entries[filled]);
        filled++;
    }
    ini->count = filled;
}

IniFile ini_load(const char *path) {
    IniFile ini{};
    ini.status = INI_MISSING;
    ini.entries = static_cast<IniEntry *>(std::calloc(INI_CAPACITY, sizeof(IniEntry)));
    if (!ini.entries) return ini;
    ini.capacity = INI_CAPACITY;
    if (!path) return ini;
    char *text = static_cast<char *>(std::malloc(INI_READ_CAP));
    if (!text) {
        ini.status = INI_UNREADABLE;
        return ini;
    }
    size_t len = 0;
    switch (plat::read_file_capped(path, text, INI_READ_CAP, &len)) {
    case plat::READ_OK: ini.status = INI_READ; break;
    case plat::READ_TOO_LARGE:
        // Damaged: what the beginning holds counts, the rest is ignored.
        plat::trace_log(plat::LOG_WARNING, "VELU: settings file larger than %d bytes, reading its beginning: %s",
                        INI_READ_CAP, path);
        ini.status = INI_READ;
        break;
    case plat::READ_MISSING: ini.status = INI_MISSING; break;
    case plat::READ_UNREADABLE:
    case plat::READ_NOT_REGULAR: ini.status = INI_UNREADABLE; break;
    }
    if (ini.status == INI_READ) ini_parse_text(&ini, text, len);
    std::free(text);
    return ini;
}

int ini_text_to_int(const char *text) {
    if (!text) return 0;
    const char *p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Saturates instead of overflowing; every stored value is small anyway.
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        if (v <= (long long)INT_MAX + 1) v = v * 10 + (*p - '0');
        p++;
    }
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return (int)v;
}

int ini_get_int(const IniFile *ini, const char *key, int def) {
    const IniEntry *e = ini_find(ini, key);
    return e ? ini_text_to_int(e->value) : def;
}

const char *ini_get_text(const IniFile *ini, const char *key) {
    const IniEntry *e = ini_find(ini, key);
    return e ? e->value : nullptr;
}

void ini_unload(IniFile *ini) {
    if (!ini) return;
    std::free(ini->entries);
    ini->entries = nullptr;
    ini->count = 0;
}
