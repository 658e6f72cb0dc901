// The history's read-ahead: the list is read on a thread of its own beside the
// home screen, and the first frame that may touch the history or the store
// waits for it. Run under ThreadSanitizer too (the frame thread and the reader
// must share nothing unguarded).
#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "history/history.h"
#include "ui/history/history_driver.h"

namespace {

TEST_F(AppTest, ReadAheadOfTheHistoryBesideHomeThenTheHistoryTab) {
    for (int day = 1; day <= 28; day++)
        for (int i = 0; i < 6; i++) hd::write_session(2026, 2, day, 7, i, 0, {30 + day, 40 + i});
    history_set_clock_for_test(hd::fixed_today);
    history_invalidate();
    sd::start_with(sd::Config{});
    ASSERT_EQ(sd::session().screen, SCREEN_HOME);
    start_history_prefetch();
    ui::run_frames(3); // home frames beside the reader, no input
    ui::click(60, 531);
    ui::run_frames(2);
    finish_history_prefetch();
    EXPECT_EQ(sd::session().screen, SCREEN_HISTORY);
    EXPECT_EQ(history_entries().size(), 28u * 6u);
}

} // namespace
