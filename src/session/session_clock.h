// The monotonic clock that times the exhale hold. The hold is the figure the
// user trains for, so it is measured in seconds from this clock rather than
// counted in frames: a late or dropped frame on a busy machine must not
// shorten it. Everything else in a session keeps counting frames.
#pragma once

// Seconds from an arbitrary fixed start; never goes backwards.
using SessionClock = double (*)();

// The steady clock of the system unless a test installed its own.
double session_clock_now();
// Installs a clock (tests drive time with it); null restores the steady clock.
void session_set_clock(SessionClock clock);
