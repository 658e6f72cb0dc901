// The store reaching up into the session for the length of a round.
#include "data/data.h"
#include "session/engine.h"

int round_seconds() { return engine_round_seconds(); }
