// A toolkit file that reaches into the program for its tables.
#include "assets/asset_table.h"
#include "plat.h"
