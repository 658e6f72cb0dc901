// Mistakes of the programmer, asserted. VELUMO_ASSERT(condition, message)
// states what only a bug can make false: a null record handed to a screen, an
// index outside its own table. Where the check is on (debug and sanitizer
// builds, which run every unit and UI test; any build given VELUMO_ASSERTS=1)
// a false one stops the program at once, naming the place, the message and the
// condition; elsewhere it is not evaluated and costs nothing. What the world
// can make fail (a missing file, a full disk) is no assertion: it keeps its
// return value and its tagged log line.
#pragma once

#include <cstdio>
#include <cstdlib>

#if defined(VELUMO_ASSERTS) && VELUMO_ASSERTS
#define VELUMO_ASSERT(condition, message)                                                                              \
    ((condition) ? (void)0 : velumo_assert_failed(#condition, message, __FILE__, __LINE__))

[[noreturn]] inline void velumo_assert_failed(const char *condition, const char *message, const char *file, int line) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, message, condition);
    std::fflush(stderr);
    std::abort();
}
#else
#define VELUMO_ASSERT(condition, message) ((void)0)
#endif
