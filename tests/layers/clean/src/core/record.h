// The bottom layer: its own headers and the platform's, nothing above.
#pragma once
#include "core/breath_types.h"
#include "plat.h"

struct Record {
    int rounds;
};
