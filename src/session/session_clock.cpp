// The hold's time source: the system's steady clock, replaceable by tests.
#include "session/session_clock.h"

#include <chrono>

namespace {

double steady_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

SessionClock g_clock = steady_seconds;

} // namespace

double session_clock_now() { return g_clock(); }

void session_set_clock(SessionClock clock) { g_clock = clock ? clock : steady_seconds; }
