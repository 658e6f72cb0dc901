// The breath-hold tables' plans and records, apart from drawing: the steps
// of a CO2 or O2 table worked out from a best hold, the best itself from the
// saved practice, and the text of a table's file. Pure functions, so each
// rule can be tested on its own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/history_types.h"

enum TableKind {
    TABLE_NONE = 0, // a breathing session
    TABLE_CO2 = 1,  // the hold stays, the rest before it shortens
    TABLE_O2 = 2,   // the rest stays, the hold grows
    TABLE_MAX = 3,  // one hold, as long as the user can: it sets the best
    TABLE_KIND_COUNT = 4,
};

// The word a file keeps for a kind ("co2", "o2", "max"); "" for none.
const char *table_kind_word(int kind);
int table_kind_from_word(const char *word);

constexpr int TABLE_STEPS = 8;
constexpr int TABLE_MAX_STEPS = 12;
// No hold or rest of a plan is shorter, whatever the best.
constexpr int TABLE_MIN_HOLD = 10;
constexpr int TABLE_MIN_REST = 15;
// Plans are in whole multiples of this, easy to read on the list.
constexpr int TABLE_ROUNDING = 5;
// The best a plan may be based on.
constexpr int TABLE_BEST_MIN = 20;
constexpr int TABLE_BEST_MAX = 600;
// The max-hold test's breathing before the hold.
constexpr int TABLE_MAX_PREPARE = 60;

// What the user can change before a table starts.
struct TableSettings {
    int kind = TABLE_CO2;
    int best = 0;       // seconds
    int co2_rest = 120; // the CO2 table's first rest
    int co2_step = 15;  // by how much each CO2 rest is shorter than the one before
    int o2_rest = 120;  // every rest of the O2 table
    int steps = TABLE_STEPS;
};

struct TableStep {
    int rest; // seconds of breathing before the hold
    int hold; // seconds of the hold; 0: open, ended by the user (max test)
};

// The plan: a CO2 table holds half the best after rests shortening from
// co2_rest by co2_step; an O2 table rests o2_rest and holds from 40 % up to
// 80 % of the best; a max test breathes TABLE_MAX_PREPARE and holds open.
// Lengths are rounded to TABLE_ROUNDING and kept at the minimums.
std::vector<TableStep> table_plan(const TableSettings &s);
// value rounded to the nearest multiple of TABLE_ROUNDING (halves up).
int table_round(int value);

// The best hold of the last 30 days (today included) as the Progress view
// counts it, over breathing sessions and max tests; 0 when there is none.
int table_recent_best(const std::vector<HistoryEntry> &entries, int today);

// One step as practised.
struct TableStepResult {
    int planned_rest;
    int rest;
    int planned_hold;
    int hold;
    int stopped;     // the user ended the hold before its planned length
    int contraction; // seconds into the hold of the first contraction; -1 none
};

struct TableRecord {
    int kind = TABLE_NONE;
    int best = 0;     // what the plan was based on
    int finished = 0; // every planned step was done
    std::vector<TableStepResult> steps;
};

// The file's text: "kind", "best", "finished" lines, then one "step" line
// per step: planned rest, rest, planned hold, hold, "full" or "stopped",
// and the first contraction's second or "-".
std::string table_format(const TableRecord &r);
// Reads what table_format writes; false when the text is no table (no known
// kind). Unknown lines are passed over, so a later build may add some.
bool table_parse(const char *text, TableRecord *out);
// One step table_parse reads, with where its line lies in the text (the
// newline not counted), so an edit can rewrite that line alone.
struct TableStepLine {
    size_t offset;
    size_t length;
    TableStepResult step;
};
// The steps table_parse reads from text, in order; empty when it is no table.
std::vector<TableStepLine> table_step_lines(const char *text);
// The longest hold of a record; 0 for none.
int table_longest_hold(const TableRecord &r);

// ---- Test hook ----
// "NxS": every plan has N steps, each rest and hold S seconds (the max test's
// preparation too); read from VELUMO_TABLE_SHORT when the program starts, or
// set by tests (null or "" turns it off).
void table_set_short_plan(const char *spec);
void table_apply_short_plan(std::vector<TableStep> *plan);
