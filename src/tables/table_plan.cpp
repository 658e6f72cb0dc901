/*
 * Turns table settings into a list of rests and holds, finds the recent max-hold test to base them
 * on, and converts a practised table to and from text. Plans are clamped and rounded first; the
 * short-plan override comes last and may replace every step. table_parse and table_step_lines
 * share one step parser, so both accept the same lines. The only state kept between calls is the
 * short plan, set at program start or by table_set_short_plan.
 */
#include "tables/table_plan.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "history/progress_stats.h"

namespace {

struct ShortPlan {
    int steps = 0;
    int seconds = 0;
};

// "3x5" gives 3 steps of 5 seconds. sscanf may have filled one field before failing, so a rejected
// spec returns a fresh ShortPlan, whose 0 steps mean off.
ShortPlan parse_short(const char *spec) {
    ShortPlan p;
    if (!spec || std::sscanf(spec, "%dx%d", &p.steps, &p.seconds) != 2 || p.steps < 1 || p.steps > TABLE_MAX_STEPS ||
        p.seconds < 1)
        return ShortPlan{};
    return p;
}

ShortPlan g_short = parse_short(std::getenv("VELUMO_TABLE_SHORT"));

// The words of a "step" line after its key; false when they make no step.
bool parse_step_words(std::istringstream &words, TableStepResult *s) {
    std::string ended, mark;
    if (!(words >> s->planned_rest >> s->rest >> s->planned_hold >> s->hold >> ended)) return false;
    // The mark may be missing: a line that ends after its "full" or "stopped" still counts, with
    // contraction -1.
    words >> mark;
    s->stopped = ended == "stopped" ? 1 : 0;
    s->contraction = mark.empty() || mark == "-" ? -1 : std::atoi(mark.c_str());
    return s->hold >= 0 && s->rest >= 0;
}

} // namespace

const char *table_kind_word(int kind) {
    switch (kind) {
    case TABLE_CO2: return "co2";
    case TABLE_O2: return "o2";
    case TABLE_MAX: return "max";
    default: return "";
    }
}

int table_kind_from_word(const char *word) {
    if (!word) return TABLE_NONE;
    // Starts past TABLE_NONE, whose word is empty, so an empty word matches no kind.
    for (int k = TABLE_CO2; k < TABLE_KIND_COUNT; k++)
        if (std::strcmp(word, table_kind_word(k)) == 0) return k;
    return TABLE_NONE;
}

int table_round(int value) {
    if (value <= 0) return 0;
    // Adding 2 before the whole division rounds to nearest: 67 gives 69 / 5 = 13, so 65; 68 gives
    // 70 / 5 = 14, so 70.
    return (value + TABLE_ROUNDING / 2) / TABLE_ROUNDING * TABLE_ROUNDING;
}

std::vector<TableStep> table_plan(const TableSettings &s) {
    std::vector<TableStep> plan;
    if (s.kind == TABLE_MAX) {
        plan.push_back(TableStep{std::clamp(s.max_prepare, TABLE_MAX_PREPARE_MIN, TABLE_MAX_PREPARE_MAX), 0});
        table_apply_short_plan(&plan);
        return plan;
    }
    const int n = std::clamp(s.steps, 1, TABLE_MAX_STEPS);
    const int best = std::clamp(s.best, TABLE_BEST_MIN, TABLE_BEST_MAX);
    for (int i = 0; i < n; i++) {
        TableStep step{};
        if (s.kind == TABLE_CO2) {
            // A first rest of 120 with a step of 15 reaches 15 at the eighth step. A ninth would
            // be 0, which the minimum below lifts back to 15.
            step.rest = std::clamp(s.co2_rest, TABLE_CO2_REST_MIN, TABLE_CO2_REST_MAX) - i * s.co2_step;
            step.hold = table_round((best + 1) / 2); // half the best, halves up
        } else {
            step.rest = s.o2_rest;
            // From 40 % to 80 % in even steps, in tenths of a percent so the
            // rounding happens once.
            const int permille = n == 1 ? 400 : 400 + 400 * i / (n - 1);
            // For a best of 120 in 8 steps, the first hold is 48, rounded to 50, and the last 96,
            // rounded to 95.
            step.hold = table_round((best * permille + 500) / 1000);
        }
        step.rest = std::max(table_round(step.rest), TABLE_MIN_REST);
        step.hold = std::max(step.hold, TABLE_MIN_HOLD);
        plan.push_back(step);
    }
    table_apply_short_plan(&plan);
    return plan;
}

int table_plan_seconds(const std::vector<TableStep> &plan) {
    int total = 0;
    for (const TableStep &s : plan) total += s.rest + s.hold;
    return total;
}

TableBase table_base(const std::vector<HistoryEntry> &entries, int today) {
    TableBase base;
    int latest_time = -1;
    for (const HistoryEntry &e : entries) {
        if (e.conflict || e.table_kind != TABLE_MAX || e.hold_count <= 0) continue;
        if (!progress_valid_date(e.year, e.month, e.day)) continue;
        const int date = progress_date_number(e.year, e.month, e.day);
        // With today as day 100, days 71 to 100 count.
        if (date > today || date <= today - TABLE_BASE_DAYS) continue;
        // hold_count is above 0 here, so the range is not empty and max_element has a value to
        // point at; the min keeps the read inside holds.
        const int hold = *std::max_element(e.holds, e.holds + std::min(e.hold_count, HISTORY_MAX_HOLDS));
        if (hold <= 0) continue;
        // The latest test, not the best one: it says what the user can do now.
        const int time = e.hour * 3600 + e.minute * 60 + e.second;
        if (date > base.date || (date == base.date && time > latest_time)) {
            base = TableBase{hold, date};
            latest_time = time;
        }
    }
    return base;
}

std::string table_format(const TableRecord &r) {
    std::string out;
    char line[128];
    std::snprintf(line, sizeof line, "kind %s\nbest %d\nfinished %d\n", table_kind_word(r.kind), r.best,
                  r.finished ? 1 : 0);
    out += line;
    for (const TableStepResult &s : r.steps) {
        char mark[16] = "-";
        if (s.contraction >= 0) std::snprintf(mark, sizeof mark, "%d", s.contraction);
        std::snprintf(line, sizeof line, "step %d %d %d %d %s %s\n", s.planned_rest, s.rest, s.planned_hold, s.hold,
                      s.stopped ? "stopped" : "full", mark);
        out += line;
    }
    return out;
}

// Null arguments leave out untouched, but any later failure has already reset it. A malformed step
// line is skipped and takes none of the TABLE_MAX_STEPS places.
bool table_parse(const char *text, TableRecord *out) {
    if (!text || !out) return false;
    *out = TableRecord{};
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "kind") {
            std::string w;
            words >> w;
            out->kind = table_kind_from_word(w.c_str());
        } else if (key == "best") {
            words >> out->best;
        } else if (key == "finished") {
            words >> out->finished;
        } else if (key == "step" && (int)out->steps.size() < TABLE_MAX_STEPS) {
            TableStepResult s{};
            if (parse_step_words(words, &s)) out->steps.push_back(s);
        }
    }
    return out->kind != TABLE_NONE;
}

std::vector<TableStepLine> table_step_lines(const char *text) {
    std::vector<TableStepLine> out;
    TableRecord whole;
    if (!table_parse(text, &whole)) return out;
    // The same lines in the same order as table_parse, which counted them.
    for (size_t at = 0; text[at] && out.size() < whole.steps.size();) {
        const char *nl = std::strchr(text + at, '\n');
        const size_t len = nl ? (size_t)(nl - (text + at)) : std::strlen(text + at);
        std::istringstream words(std::string(text + at, len));
        std::string key;
        words >> key;
        TableStepResult s{};
        if (key == "step" && parse_step_words(words, &s)) out.push_back(TableStepLine{at, len, s});
        // An unterminated last line adds only its length, which lands on the closing null and ends
        // the loop. After "kind co2", "best 120" and "finished 1" the first step starts at 9 + 9 +
        // 11 = 29.
        at += len + (nl ? 1 : 0);
    }
    return out;
}

int table_longest_hold(const TableRecord &r) {
    int best = 0;
    for (const TableStepResult &s : r.steps) best = std::max(best, s.hold);
    return best;
}

void table_set_short_plan(const char *spec) { g_short = parse_short(spec); }

// "3x5" makes a CO2 or O2 plan three steps of 5 and 5, below the usual minimums, and a max test
// one rest of 5 whose hold stays 0, so it still runs open.
void table_apply_short_plan(std::vector<TableStep> *plan) {
    if (!plan || g_short.steps <= 0) return;
    const bool open = !plan->empty() && (*plan)[0].hold == 0;
    plan->assign(open ? 1 : (size_t)g_short.steps, TableStep{g_short.seconds, open ? 0 : g_short.seconds});
}
