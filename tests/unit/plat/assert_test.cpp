// The project's assertion: a false one stops the program naming its place,
// its message and its condition; a true one lets it run on. Compiled here with
// the check on whatever the build, so the plain build's tests see it fire too.
#include <gtest/gtest.h>

#include "settings/language_picker.h"

// Whether the build checks its own assertions (debug and sanitizer builds).
#if defined(VELUMO_ASSERTS) && VELUMO_ASSERTS
#define BUILD_CHECKS_ASSERTIONS 1
#endif
#undef VELUMO_ASSERTS
#define VELUMO_ASSERTS 1
#include "velumo_assert.h"

namespace {

int g_evaluated = 0;
bool counted(bool value) {
    g_evaluated++;
    return value;
}

TEST(AssertDeathTest, AFalseOneStopsWithItsPlaceMessageAndCondition) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(VELUMO_ASSERT(counted(1 + 1 == 3), "sums hold"),
                 "assert_test\\.cpp:[0-9]+: assertion failed: sums hold \\(counted\\(1 \\+ 1 == 3\\)\\)");
    g_evaluated = 0;
    VELUMO_ASSERT(counted(true), "a true one runs on");
    EXPECT_EQ(g_evaluated, 1) << "the condition is evaluated once";
}

#ifdef BUILD_CHECKS_ASSERTIONS
// A screen handed no record is a bug: the build that checks says so at once.
TEST(AssertDeathTest, AScreenWithoutItsRecordStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(language_picker_screen(nullptr), "the language picker is drawn for a record");
}
#endif

} // namespace
