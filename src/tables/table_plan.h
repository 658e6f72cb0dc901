// The breath-hold tables' plans and records, apart from drawing: the steps
// of a CO2 or O2 table worked out from a best hold, the base itself (the
// latest max-hold test), and the text of a table's file. Pure functions, so each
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
// The max-hold test's calm breathing before the hold: two minutes unless
// the user sets one to three.
constexpr int TABLE_MAX_PREPARE = 120;
constexpr int TABLE_MAX_PREPARE_MIN = 60;
constexpr int TABLE_MAX_PREPARE_MAX = 180;
// The CO2 table's first rest.
constexpr int TABLE_CO2_REST_MIN = 60;
constexpr int TABLE_CO2_REST_MAX = 180;
// A table is based on a max-hold test of this many days (today included).
constexpr int TABLE_BASE_DAYS = 30;

// The safety note's text as acknowledged: kept in the settings as its
// version, so a new text is shown again (1 was the first).
constexpr int TABLE_SAFETY_VERSION = 2;

// What the user can change before a table starts.
struct TableSettings {
    int kind = TABLE_CO2;
    int best = 0;       // seconds
    int co2_rest = 120; // the CO2 table's first rest
    int co2_step = 15;  // by how much each CO2 rest is shorter than the one before
    int o2_rest = 120;  // every rest of the O2 table
    int steps = TABLE_STEPS;
    int max_prepare = TABLE_MAX_PREPARE; // the max test's calm breathing
};

struct TableStep {
    int rest; // seconds of breathing before the hold
    int hold; // seconds of the hold; 0: open, ended by the user (max test)
};

// The plan: a CO2 table holds half the best after rests shortening from
// co2_rest by co2_step; an O2 table rests o2_rest and holds from 40 % up to
// 80 % of the best; a max test breathes max_prepare and holds open.
// Lengths are rounded to TABLE_ROUNDING and kept at the minimums.
std::vector<TableStep> table_plan(const TableSettings &s);
// value rounded to the nearest multiple of TABLE_ROUNDING (halves up).
int table_round(int value);
// Every rest and hold of a plan added up, in seconds (an open hold counts 0).
int table_plan_seconds(const std::vector<TableStep> &plan);

// What a table is based on: the latest max-hold test of the last
// TABLE_BASE_DAYS days (today included), its hold and its date. A breathing
// session's hold never counts: it follows rounds of deep breathing and is
// far longer than a hold from calm breathing. hold 0: no test to base on.
struct TableBase {
    int hold = 0;
    int date = 0; // day number (progress_date_number)
};
TableBase table_base(const std::vector<HistoryEntry> &entries, int today);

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
