// Feeds arbitrary bytes to the session-file reader and writer as if another
// program had left them in a session file, then makes a round edit the way
// the day editor does. Whatever the file held: reading never crashes, the
// file read from disk gives what the text gives, and after the edit a fresh
// read holds exactly the old values with only the edited round changed, or,
// when the edit is refused (values too long for a session file), the file is
// byte for byte what it was. Built by scripts/fuzz_session_file.sh only.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/data.h"
#include "data/data_internal.h"
#include "fuzz_support.h"
#include "plat.h"

namespace {

constexpr int MAX = 12;
std::string g_top, g_path;

void fail(const char *what) { fuzz_fail(what); }

void set_up() {
    fuzz_set_name("fuzz_session_file");
    g_top = fuzz_scratch_dir();
    fuzz_use_data_home(g_top);
    data_reset_root_for_test();
    std::string day = std::string(data_root_dir()) + "/2025/03/07";
    if (!ensure_dir(day.c_str())) fail("ensure_dir");
    g_path = day + "/velu-071502";
}

std::string file_bytes(const std::string &path) { return fuzz_file_bytes(path); }

// What the history reads from the file at path.
int read_file(int *holds) {
    char buf[data_detail::SESSION_READ_CAP];
    size_t n = 0;
    plat::ReadResult r = plat::read_file_capped(g_path.c_str(), buf, sizeof buf, &n);
    if (r != plat::READ_OK && r != plat::READ_TOO_LARGE) fail("a regular file could not be read");
    return data_parse_session_text(buf, holds, MAX);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (g_top.empty()) set_up();
    if (size < 2) return 0;
    const int round_pick = data[0], value = 1 + (data[1] * 7) % 999;
    const std::string text(reinterpret_cast<const char *>(data + 2), size - 2);

    // The text as a string (up to its first NUL, at most what a read takes).
    std::string prefix = text.substr(0, std::min(text.size(), data_detail::SESSION_READ_CAP - 1));
    int from_text[MAX];
    int n = data_parse_session_text(prefix.c_str(), from_text, MAX);
    if (n < 0 || n > MAX) fail("count out of range");
    for (int i = 0; i < n; i++)
        if (from_text[i] <= 0) fail("a value of 0 or below was read");

    // The same bytes in a session file read the same.
    FILE *f = std::fopen(g_path.c_str(), "wb");
    if (!f) fail("cannot write the session file");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    int from_file[MAX];
    if (read_file(from_file) != n || std::memcmp(from_file, from_text, sizeof(int) * (size_t)n) != 0)
        fail("the file reads differently from its text");
    if (n == 0) return 0;

    // A round edit as the day editor makes it.
    int edited[MAX];
    std::memcpy(edited, from_file, sizeof edited);
    const int round = round_pick % n;
    edited[round] = value;
    const std::string before = file_bytes(g_path);
    char content[data_detail::CONTENT_SIZE];
    bool all_written = false;
    data_detail::format_session(edited, n, content, &all_written);
    int ok = data_replace_session(g_path.c_str(), edited, n);
    if (ok != (all_written ? 1 : 0)) fail("an edit that fits was refused, or one that does not fit was written");
    if (!ok) {
        if (file_bytes(g_path) != before) fail("a refused edit changed the file");
        return 0;
    }
    int after[MAX];
    if (read_file(after) != n) fail("the edit changed the number of rounds");
    for (int i = 0; i < n; i++)
        if (after[i] != edited[i]) fail("the edit moved or changed a round it did not touch");
    return 0;
}
