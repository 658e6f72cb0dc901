// Every way out of a session and out of the results: the leave dialogs with
// two and three buttons, the back key and button while paused, the results'
// Save / Discard / back key, and the skip of the last release that saves at once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <SDL.h>

#include "ui/session/session_driver.h"

namespace {

using sd::session;

// The values that move while a session runs, copied so that two moments can be compared. The
// counter is held as a std::string, so == compares its text and a snapshot keeps the old digits
// while the session changes. The defaulted == also supplies the != used below.
struct Snapshot {
    int phase, radius, step, frame_count;
    std::string counter;
    bool operator==(const Snapshot &) const = default;
};
Snapshot snap() {
    const BreathState &s = session();
    return Snapshot{s.phase, s.radius, s.step, s.frame_count, s.counter.c};
}

// Leaves the session in its opening countdown. The advanced row must be on, because the skip,
// pause and restart clicks land in it. A failed ASSERT here returns from this helper only, and the
// calling test carries on.
void start_session(int rounds = 2) {
    sd::Config c;
    c.advanced = 1;
    c.rounds = rounds;
    sd::start_with(c);
    ui::click(sd::PLAY_X, sd::PLAY_Y);
    ASSERT_EQ(session().screen, SCREEN_SESSION);
}

// Ends whatever phase is running, so its effect depends on when it is called: the callers count
// their skips from the countdown onwards.
void skip() { ui::click(sd::SKIP_X, sd::ADVANCED_Y); }

// Through round 1 with a hold of about 1.5 s, into the recovery.
void complete_a_hold() {
    skip(); // countdown -> breathing
    skip(); // breathing -> hold
    ASSERT_EQ(session().phase, PHASE_EXHALE_HOLD);
    // At 60 frames a second, 90 frames are 1.5 s, recorded as the whole second "001". The half
    // second to spare on either side keeps a few extra frames from changing the result.
    ui::run_frames(90);
    skip(); // hold -> recovery, recording it
    ASSERT_EQ(session().phase, PHASE_INHALE_HOLD);
    ASSERT_STREQ(session().hold_times[0].c, "001");
}

TEST_F(AppTest, LeaveWithoutHoldsAsksOnlyToExit) {
    start_session();
    // The first countdown takes 3 x 60 = 180 frames, so the dialog opens about 20 frames into the
    // breathing, before any hold is recorded.
    ui::run_frames(200);
    ui::click(sd::BACK_X, sd::BACK_Y);
    ASSERT_EQ(ui::app()->dialog_open, 1);
    ASSERT_EQ(ui::app()->dialog_kind, DIALOG_LEAVE_SESSION);
    ui::save_screenshot("session_leave_dialog2_320x560");

    Snapshot frozen = snap();
    ui::run_frames(60);
    EXPECT_EQ(snap(), frozen) << "the session stands still behind the dialog";

    ui::click(sd::DIALOG2_LEFT_X, sd::DIALOG_Y); // Cancel
    EXPECT_EQ(ui::app()->dialog_open, 0);
    EXPECT_EQ(session().screen, SCREEN_SESSION);
    // Without this second half, a session that never moved at all would pass the frozen check too.
    ui::run_frames(10);
    EXPECT_NE(snap(), frozen) << "the session runs on after Cancel";

    ui::click(sd::BACK_X, sd::BACK_Y);
    ui::click(sd::DIALOG2_RIGHT_X, sd::DIALOG_Y); // Exit
    EXPECT_EQ(session().screen, SCREEN_HOME);
    EXPECT_EQ(ui::app()->dialog_open, 0);
    EXPECT_TRUE(sd::session_files().empty());
}

TEST_F(AppTest, LeaveAfterAHoldOffersSave) {
    struct Case {
        int button; // 1 Cancel, 2 Save, 3 Discard
        int screen;
        size_t files;
    } cases[] = {{1, SCREEN_SESSION, 0}, {2, SCREEN_HOME, 1}, {3, SCREEN_HOME, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        // Discard expects no file right after the Save case has written one, so every case needs
        // its own fresh start.
        ui::start_app();
        start_session();
        complete_a_hold();
        ui::click(sd::BACK_X, sd::BACK_Y);
        ASSERT_EQ(ui::app()->dialog_open, 1);
        if (c.button == 2) ui::save_screenshot("session_leave_dialog3_320x560");
        // The table counts buttons from 1 and the array of positions from 0.
        ui::click(sd::DIALOG3_X[c.button - 1], sd::DIALOG_Y);
        EXPECT_EQ(ui::app()->dialog_open, 0);
        EXPECT_EQ(session().screen, c.screen);
        std::vector<std::string> files = sd::session_files();
        ASSERT_EQ(files.size(), c.files);
        if (c.files) {
            // One line per recorded hold, without the leading zeros: "001" becomes "1". The second
            // round, never reached, adds no line.
            EXPECT_EQ(sd::read_file(files[0]), "1\n");
        }
    }
}

TEST_F(AppTest, BackKeyOpensAndClosesTheDialog) {
    start_session();
    ui::run_frames(20);
    ui::key_tap(plat::KEY_BACKSPACE);
    EXPECT_EQ(ui::app()->dialog_open, 1);
    ui::key_tap(plat::KEY_BACKSPACE);
    EXPECT_EQ(ui::app()->dialog_open, 0) << "the back key only closes the dialog";
    EXPECT_EQ(session().screen, SCREEN_SESSION);
    ui::key_tap(plat::KEY_BACK);
    EXPECT_EQ(ui::app()->dialog_open, 1);
}

TEST_F(AppTest, PausedSessionIsLeftWithoutAQuestion) {
    for (bool by_key : {false, true}) {
        SCOPED_TRACE(by_key);
        ui::start_app();
        start_session();
        // A hold is recorded first, so there is something to lose: unpaused, the same back button
        // would offer Save.
        complete_a_hold();
        ui::click(sd::PAUSE_X, sd::ADVANCED_Y);
        ASSERT_EQ(ui::app()->paused, 1);
        if (by_key)
            ui::key_tap(plat::KEY_BACKSPACE);
        else
            ui::click(sd::BACK_X, sd::BACK_Y);
        EXPECT_EQ(session().screen, SCREEN_HOME);
        EXPECT_EQ(ui::app()->dialog_open, 0);
        EXPECT_EQ(ui::app()->paused, 0);
        EXPECT_TRUE(sd::session_files().empty()) << "nothing is saved";
    }
}

TEST_F(AppTest, RestartDropsTheHolds) {
    start_session();
    complete_a_hold();
    ui::click(sd::RESTART_X, sd::ADVANCED_Y);
    EXPECT_EQ(session().phase, PHASE_PAUSE);
    EXPECT_EQ(session().round, 0);
    EXPECT_STREQ(session().hold_times[0].c, "000");
    // The first round's 3 s countdown again, not the pause the user set for later rounds.
    EXPECT_EQ(session().pause_seconds, 3);
}

// Round 1 of 1 up to its release: the results follow the release.
void to_last_release() {
    // With a single round, the release after its recovery is the last phase before the results.
    start_session(1);
    complete_a_hold();
    skip(); // recovery -> release
    ASSERT_EQ(session().phase, PHASE_EXHALE);
}

// The two ends differ in when the file is written. A natural end reaches the results with nothing
// on disk, so Save or the back key must write it. A skipped release has already written it, so
// Save must not add another and Discard must delete it.
TEST_F(AppTest, ResultsWaysOut) {
    enum Way { SAVE, SAVE_TWICE, DISCARD, BACK_KEY };
    struct Case {
        const char *name;
        bool skip_release; // skipping the last release saves at once
        Way way;
        size_t files;
    } cases[] = {
        {"natural end, Save", false, SAVE, 1},
        {"natural end, Discard", false, DISCARD, 0},
        {"natural end, back key saves", false, BACK_KEY, 1},
        {"skipped end, Save writes no second file", true, SAVE_TWICE, 1},
        {"skipped end, Discard removes the file", true, DISCARD, 0},
        {"skipped end, back key", true, BACK_KEY, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui::start_app();
        to_last_release();
        if (c.skip_release) {
            skip();
            EXPECT_EQ(ui::app()->session_saved, 1);
            EXPECT_EQ(sd::session_files().size(), 1u);
        } else {
            ASSERT_TRUE(sd::run_until_screen(SCREEN_RESULTS));
            EXPECT_EQ(ui::app()->session_saved, 0);
        }
        ASSERT_EQ(session().screen, SCREEN_RESULTS);
        ui::run_frames(2);
        switch (c.way) {
        case SAVE:
        // Both ways make the same click; the expected count of one file tells whether a second was
        // written.
        case SAVE_TWICE: ui::click(sd::RESULTS_SAVE_X, sd::RESULTS_BUTTON_Y); break;
        case DISCARD: ui::click(sd::RESULTS_DISCARD_X, sd::RESULTS_BUTTON_Y); break;
        case BACK_KEY: ui::key_tap(plat::KEY_BACKSPACE); break;
        }
        EXPECT_EQ(session().screen, SCREEN_HOME);
        EXPECT_EQ(ui::app()->session_saved, 0) << "the start clears it";
        EXPECT_EQ(sd::session_files().size(), c.files);
    }
}

TEST_F(AppTest, DisplayStaysAwakeOnlyDuringTheSession) {
    start_session(1);
    ui::run_frames(1);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled()) << "held off while the session runs";
    ui::click(sd::PAUSE_X, sd::ADVANCED_Y);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled()) << "still held off while paused";
    // No dialog comes up here because the session is paused, so one click is enough to reach home.
    ui::click(sd::BACK_X, sd::BACK_Y);
    ASSERT_EQ(session().screen, SCREEN_HOME);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "allowed again at home";

    // The same after a session that ends on the results screen.
    ui::click(sd::PLAY_X, sd::PLAY_Y);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    // The one-round setting from the start of the test still holds, so this hold is also the last.
    // The next skip only moves from recovery to release, which then runs out by itself into the
    // results.
    complete_a_hold();
    skip();
    ASSERT_TRUE(sd::run_until_screen(SCREEN_RESULTS));
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

} // namespace
