// Feeds arbitrary bytes to the settings reader as if they were settings.ini.
// Whatever the file holds, reading must not crash, overrun a field or loop;
// the entries must be exactly the entry lines a plain reading of the line
// rules finds (at most 256); and the file read from disk must give what the
// text gives. Built by scripts/fuzz_settings.sh only.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "plat.h"
#include "settings/settings_file.h"

namespace {

std::string g_file;

void fail(const char *what) { fuzz_fail(what); }

void set_up() {
    fuzz_set_name("fuzz_settings");
    g_file = fuzz_scratch_dir() + "/settings.ini"; // every run writes the file
    fuzz_quiet_log();
}

// The number of entry lines the rules give: pieces of at most 511 bytes
// ending after a line break, whose first byte is none of NUL, LF, CR, '#', '['.
int reference_count(const std::string &text) {
    int count = 0;
    size_t at = 0;
    while (at < text.size() && count < INI_CAPACITY) {
        size_t n = 0;
        while (at + n < text.size() && n < 511) {
            if (text[at + n++] == '\n') break;
        }
        char c = text[at];
        if (c != '\0' && c != '\n' && c != '\r' && c != '#' && c != '[') count++;
        at += n;
    }
    return count;
}

void check(const IniFile &ini, int expected) {
    if (ini.count != expected) fail("entry count differs from the line rules");
    for (int i = 0; i < ini.count; i++) {
        const IniEntry &e = ini.entries[i];
        if (std::memchr(e.key, '\0', sizeof e.key) == nullptr) fail("key not terminated");
        if (std::memchr(e.value, '\0', sizeof e.value) == nullptr) fail("value not terminated");
        if (std::strchr(e.key, ' ')) fail("a key holds a space");
        (void)ini_text_to_int(e.value);
        if (ini_get_text(&ini, e.key) == nullptr) fail("an entry cannot be found by its key");
    }
}

bool same(const IniFile &a, const IniFile &b) {
    if (a.count != b.count) return false;
    for (int i = 0; i < a.count; i++)
        if (std::strcmp(a.entries[i].key, b.entries[i].key) || std::strcmp(a.entries[i].value, b.entries[i].value))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (g_file.empty()) set_up();
    const std::string text(reinterpret_cast<const char *>(data), size);
    IniFile parsed{};
    parsed.entries = static_cast<IniEntry *>(std::calloc(INI_CAPACITY, sizeof(IniEntry)));
    parsed.capacity = INI_CAPACITY;
    ini_parse_text(&parsed, text.data(), text.size());
    check(parsed, reference_count(text));

    FILE *f = std::fopen(g_file.c_str(), "wb");
    if (!f) fail("cannot write the settings file");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    IniFile loaded = ini_load(g_file.c_str());
    if (loaded.status != INI_READ) fail("a regular file was not read");
    if (!same(parsed, loaded)) fail("the file reads differently from its text");
    ini_unload(&loaded);
    ini_unload(&parsed);
    return 0;
}
