// Helpers for the history UI tests: session files written straight into the
// data tree, a fixed "today", and where the rows and buttons lie at 320x560.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "history/history.h"
#include "ui/session/session_driver.h"

namespace hd {

// Today is 2026-06-15 at noon, local time.
inline long long fixed_today() {
    struct tm t {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 5;
    t.tm_mday = 15;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return (long long)mktime(&t);
}

inline std::string day_dir(int y, int m, int d) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s/Velu/%04d/%02d/%02d", ui::data_dir().c_str(), y, m, d);
    return buf;
}

inline std::string session_path(int y, int m, int d, int hh, int mm, int ss) {
    char name[32];
    std::snprintf(name, sizeof name, "/velu-%02d%02d%02d", hh, mm, ss);
    return day_dir(y, m, d) + name;
}

// Writes one session file the way the program lays them out.
inline std::string write_session(int y, int m, int d, int hh, int mm, int ss, const std::vector<int> &holds) {
    ensure_dir(day_dir(y, m, d).c_str());
    std::string path = session_path(y, m, d, hh, mm, ss);
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return path;
    for (int v : holds) std::fprintf(f, "%d\n", v);
    std::fclose(f);
    return path;
}

inline bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The holds a file holds now, as the history reads them.
inline std::vector<int> holds_of(const std::string &path) {
    HistoryEntry e{};
    history_read_session(path.c_str(), &e);
    return std::vector<int>(e.holds, e.holds + e.hold_count);
}

// The three-month tree most tests use: today (the 15th of June) with sessions
// of 2 and 3 rounds, an older June day with one session of one round, and one
// session each in May, April and the previous December.
struct Tree {
    std::string morning, evening, june2, may, april, december;
};

inline Tree write_tree() {
    Tree t;
    t.morning = write_session(2026, 6, 15, 7, 15, 30, {40, 50});
    t.evening = write_session(2026, 6, 15, 21, 40, 10, {60, 70, 80});
    t.june2 = write_session(2026, 6, 2, 8, 0, 0, {30});
    t.may = write_session(2026, 5, 20, 6, 30, 0, {45});
    t.april = write_session(2026, 4, 1, 6, 0, 0, {55});
    t.december = write_session(2025, 12, 31, 23, 0, 0, {20});
    return t;
}

// Geometry at 320x560 with the list at scroll 0: header 60, list from 72,
// rows 32 high, column 12..308.
constexpr int ROW_X = 100;
inline int row_y(int i) { return 60 + 12 + 32 * i + 16; }
constexpr int DAY_EDIT_X = 292; // the pencil of a day row
constexpr int EDIT_X = 264;     // slot 1 of an editor row (pencil or save)
constexpr int TRASH_X = 292;    // slot 0 of an editor row
// Keypad keys at 320x560: columns 12, 112, 212 (94 wide), rows from 340 (48 high, 54 apart).
inline int key_x(int k) { return 12 + (k % 3) * 100 + 47; }
inline int key_y(int k) { return 340 + (k / 3) * 54 + 24; }
constexpr int KEY_DEL = 9, KEY_OK = 11;

inline HistoryState &hs() { return ui::app()->history; }

// Starts on the home screen with the clock at the fixed today and opens the
// history through its tab.
inline void open_history(const sd::Config &cfg = sd::Config{}) {
    history_set_clock_for_test(fixed_today);
    history_invalidate();
    sd::start_with(cfg);
    ui::click(60, 531);
    ui::run_frames(1);
}

} // namespace hd
