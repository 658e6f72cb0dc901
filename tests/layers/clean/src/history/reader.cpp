// The history reading table files with the tables' parser: an arrow up the
// order, listed as an exception until the parser moves down to the store.
#include "data/data.h"
#include "tables/table_plan.h"

struct Record; // the record's folder is below every other

int rounds_of(const Record &record);
