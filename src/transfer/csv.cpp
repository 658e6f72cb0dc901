// The spreadsheet export: every saved round as one row, in the order the
// sessions and tables were made, as plain RFC 4180 text any spreadsheet or
// script reads. Copies a sync tool left stay out until they are settled.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "plat.h"
#include "tables/table_plan.h"
#include "transfer/transfer.h"

namespace {

// A session has at most twelve rounds; the history lists no more either.
constexpr int kMaxRounds = 12;

// One record as the history shows it: a breathing session, or a table with
// its holds as practised (the steps with a hold, in order).
struct Row {
    int year, month, day;
    std::string time; // "HH:MM:SS", empty when the file name carries none
    std::string name;
    std::string kind; // "breathing", or the table's own word for its kind
    std::vector<int> holds;
    std::vector<int> contractions;         // beside each hold; negative where none was marked
    TableRecord table;                     // a table's whole record (no steps for a session)
    std::vector<size_t> steps;             // the table step each hold is
    std::string program, program_settings; // empty where none was recorded
};

// The hold times of a session file, read by the store's one reader, so a
// hand-edited file gives the same rounds here as in the history.
std::vector<int> read_holds(const char *path) {
    int holds[kMaxRounds];
    int n = data_read_session_file(path, holds, kMaxRounds);
    return std::vector<int>(holds, holds + n);
}

// "velu-HHMMSS" (or "table-HHMMSS") names the time of day the record was
// saved; a name that names no time of day gives none rather than an hour 99.
std::string time_of(const char *name) {
    int h = 0, m = 0, s = 0;
    if (data_parse_record_name(name, nullptr, &h, &m, &s) == DATA_RECORD_NONE) return {};
    char out[16];
    std::snprintf(out, sizeof out, "%02d:%02d:%02d", h, m, s);
    return out;
}

// A copy a sync tool or a move left is no record of its own until settled:
// it stays out, as it stays out of every figure.
bool is_copy(const char *name) {
    int copy = 0;
    data_parse_record_name(name, &copy, nullptr, nullptr, nullptr);
    return copy != 0;
}

int collect(const char *path, int year, int month, int day, void *user) {
    auto *rows = static_cast<std::vector<Row> *>(user);
    const char *name = plat::get_file_name(path);
    if (is_copy(name)) return 1;
    Row row{year, month, day, time_of(name), name, "breathing", read_holds(path), {}, {}, {}, {}, {}};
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

void collect_table(const char *path, const char *name, int year, int month, int day, void *user) {
    auto *rows = static_cast<std::vector<Row> *>(user);
    char buf[4097];
    size_t n = 0;
    if (plat::read_file_capped(path, buf, sizeof buf - 1, &n) != plat::READ_OK) return;
    buf[n] = '\0';
    Row row{year, month, day, time_of(name), name, {}, {}, {}, {}, {}, {}, {}};
    if (!table_parse(buf, &row.table)) return;
    row.kind = table_kind_word(row.table.kind);
    // The holds the history shows for a table: its steps with a hold.
    for (size_t i = 0; i < row.table.steps.size() && row.holds.size() < (size_t)kMaxRounds; ++i) {
        const TableStepResult &st = row.table.steps[i];
        if (st.hold <= 0) continue;
        row.holds.push_back(st.hold);
        row.contractions.push_back(st.contraction >= 0 && st.contraction <= st.hold ? st.contraction
                                                                                    : DATA_NO_CONTRACTION);
        row.steps.push_back(i);
    }
    if (!row.holds.empty()) rows->push_back(std::move(row));
}

// The columns, in order: a new one goes at the end, so a script that reads
// the first ones by position keeps working. Each writes its field of round
// i of a row (unquoted; the caller quotes).
struct Column {
    const char *header;
    std::string (*field)(const Row &r, size_t i);
};

std::string date_of(const Row &r) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", r.year, r.month, r.day);
    return date;
}

const Column kColumns[] = {
    {"date", [](const Row &r, size_t) { return date_of(r); }},
    {"time", [](const Row &r, size_t) { return r.time; }},
    {"round", [](const Row &, size_t i) { return std::to_string(i + 1); }},
    {"hold_seconds", [](const Row &r, size_t i) { return std::to_string(r.holds[i]); }},
    {"first_contraction_seconds",
     [](const Row &r, size_t i) { return r.contractions[i] >= 0 ? std::to_string(r.contractions[i]) : std::string(); }},
    {"kind", [](const Row &r, size_t) { return r.kind; }},
    {"program", [](const Row &r, size_t) { return r.program; }},
    {"program_settings", [](const Row &r, size_t) { return r.program_settings; }},
};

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
    data_walk_tables_at(data_root_dir(), collect_table, &rows);
    // Within a day the directory lists files in no particular order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        if (a.year != b.year) return a.year < b.year;
        if (a.month != b.month) return a.month < b.month;
        if (a.day != b.day) return a.day < b.day;
        if (a.time != b.time) return a.time < b.time;
        return a.name < b.name;
    });
    std::string out;
    for (const Column &c : kColumns) {
        if (&c != kColumns) out += ',';
        out += c.header;
    }
    out += "\r\n";
    for (const Row &r : rows) {
        for (size_t i = 0; i < r.holds.size(); ++i) {
            for (const Column &c : kColumns) {
                if (&c != kColumns) out += ',';
                out += transfer_csv_field(c.field(r, i));
            }
            out += "\r\n";
        }
    }
    return out;
}
