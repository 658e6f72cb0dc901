// The spreadsheet export: every saved round as one row, in the order the
// sessions were made, as plain RFC 4180 text any spreadsheet or script reads.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "plat.h"
#include "transfer/transfer.h"

namespace {

// A session has at most twelve rounds; the history lists no more either.
constexpr int kMaxRounds = 12;

struct Row {
    int year, month, day;
    std::string time; // "HH:MM:SS", empty when the file name carries none
    std::string name;
    std::vector<int> holds;
    std::vector<int> contractions;         // beside each hold; negative where none was marked
    std::string program, program_settings; // empty where none was recorded
};

// The hold times of a session file, read as the history reads them, so a
// hand-edited file gives the same rounds in both.
std::vector<int> read_holds(const char *path) {
    char buf[4096];
    size_t len = 0;
    plat::ReadResult r = plat::read_file_capped(path, buf, sizeof buf, &len);
    if (r != plat::READ_OK && r != plat::READ_TOO_LARGE) return {};
    int holds[kMaxRounds];
    int n = data_parse_session_text(buf, holds, kMaxRounds);
    return std::vector<int>(holds, holds + n);
}

// "velu-HHMMSS" names the time of day the session was saved; a name that
// names no time of day gives none rather than an hour 99.
std::string time_of(const char *name) {
    int h = 0, m = 0, s = 0;
    if (!data_parse_session_name(name, &h, &m, &s)) return {};
    char out[16];
    std::snprintf(out, sizeof out, "%02d:%02d:%02d", h, m, s);
    return out;
}

int collect(const char *path, int year, int month, int day, void *user) {
    auto *rows = static_cast<std::vector<Row> *>(user);
    const char *name = plat::get_file_name(path);
    Row row{year, month, day, time_of(name), name, read_holds(path), {}, {}, {}};
    if (row.holds.empty()) return 1;
    row.contractions.assign(row.holds.size(), DATA_NO_CONTRACTION);
    data_read_contractions(path, row.holds.data(), (int)row.holds.size(), row.contractions.data());
    SessionProgram p;
    if (data_read_program(path, &p)) {
        char settings[160];
        std::snprintf(settings, sizeof settings, "speed=%d rounds=%d breaths=%d pause=%d progressive=%d start_speed=%d",
                      p.speed, p.rounds, p.breaths, p.pause, p.progressive, p.start_speed);
        row.program = p.name;
        row.program_settings = settings;
    }
    rows->push_back(std::move(row));
    return 1;
}

} // namespace

std::string transfer_csv_field(const std::string &field) {
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string out = "\"";
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string transfer_sessions_csv() {
    std::vector<Row> rows;
    data_walk_sessions_dated(collect, &rows);
    // Within a day the directory lists files in no particular order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        if (a.year != b.year) return a.year < b.year;
        if (a.month != b.month) return a.month < b.month;
        if (a.day != b.day) return a.day < b.day;
        if (a.time != b.time) return a.time < b.time;
        return a.name < b.name;
    });
    // New columns go at the end of the row: a script that reads the first
    // four by position keeps working.
    std::string out = "date,time,round,hold_seconds,first_contraction_seconds,program,program_settings\r\n";
    char date[16];
    for (const Row &r : rows) {
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", r.year, r.month, r.day);
        for (size_t i = 0; i < r.holds.size(); ++i) {
            out += transfer_csv_field(date);
            out += ',';
            out += transfer_csv_field(r.time);
            out += ',';
            out += std::to_string(i + 1);
            out += ',';
            out += std::to_string(r.holds[i]);
            out += ',';
            if (r.contractions[i] >= 0) out += std::to_string(r.contractions[i]);
            out += ',';
            out += transfer_csv_field(r.program);
            out += ',';
            out += transfer_csv_field(r.program_settings);
            out += "\r\n";
        }
    }
    return out;
}
