// The breathing engine driven frame by frame: exact phase durations of whole
// rounds, hold recording, skipping, the clamping of every setting and the
// radius layouts. The timing here is what users practise with every day.
//
// Sections: counters; settings into the record; whole sessions, frame by
// frame; session controls; radius layouts.
#include <gtest/gtest.h>

#include "common/scratch_data_dir.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "data/data.h"
#include "kovra.h"
#include "session/engine.h"
#include "session/session_clock.h"

namespace {

// The session clock of these tests: each frame_step is one frame at 60 per
// second unless a test makes frames slower, so a hold of n frames is n/60 s.
long long g_clock_frames = 0;
double g_clock_extra = 0.0;
double test_clock() { return (double)g_clock_frames / 60.0 + g_clock_extra; }
[[maybe_unused]] const bool g_clock_installed = (session_set_clock(test_clock), true);

// One drawn frame: the clock moves on by a frame's time (1/60 s, or `seconds`
// for a slow one), then the engine steps.
void frame_step(BreathState *s, double seconds = 0.0) {
    if (seconds > 0.0)
        g_clock_extra += seconds;
    else
        g_clock_frames++;
    breath_step(s);
}

std::string text(const Counter3 &c) { return std::string(c.c); }

Counter3 make(const char *s) {
    Counter3 c{};
    std::memcpy(c.c, s, 4);
    return c;
}

// A zeroed application record as the shell has it before a session: the
// session reset, settings configured, the frame at its design size.
std::unique_ptr<AppState> make_app(int speed = 6, int rounds = 4, int breaths = 30, int pause = 2, int progressive = 1,
                                   int start_speed = 3) {
    auto app = std::make_unique<AppState>();
    std::memset(app.get(), 0, sizeof(AppState));
    g_frame_w = 320;
    g_frame_h = 560;
    kovra_set_scale(1.0f);
    breath_reset(&app->session);
    app->session.progressive = progressive;
    app->session.start_speed = start_speed;
    breath_configure(&app->session, speed, rounds, breaths, pause);
    return app;
}

// Steps while the record stays in `phase` on the same screen; returns the
// number of steps taken, including the one that left the phase.
int run_phase(BreathState *s, int phase, int limit = 100000) {
    int screen = s->screen;
    int n = 0;
    while (s->phase == phase && s->screen == screen && n < limit) {
        frame_step(s);
        n++;
    }
    return n;
}

// Plays one whole round from its wait to its release, holding `hold_frames`.
struct RoundFrames {
    int wait, breathe, recovery, release;
};
RoundFrames run_round(AppState *app, int hold_frames) {
    BreathState *s = &app->session;
    RoundFrames r{};
    r.wait = run_phase(s, PHASE_PAUSE);
    r.breathe = run_phase(s, PHASE_BREATHE);
    EXPECT_EQ(s->phase, PHASE_EXHALE_HOLD);
    for (int i = 0; i < hold_frames; i++) frame_step(s);
    breath_end_hold(app);
    r.recovery = run_phase(s, PHASE_INHALE_HOLD);
    r.release = run_phase(s, PHASE_EXHALE);
    return r;
}

class EngineTest : public ::testing::Test {
  protected:
    // Skipping the last release saves the session; keep it in a scratch tree.
    ScratchDataDir scratch_{"engine"};
    const std::string &dir_ = scratch_.dir();
};

} // namespace

// ---- Counters ----

TEST(Counter3, ParseFormatIncrement) {
    struct {
        const char *in;
        int parsed;
        const char *incremented;
    } rows[] = {
        {"000", 0, "001"},   {"009", 9, "010"}, {"099", 99, "100"},  {"041", 41, "042"},
        {"999", 999, "000"}, {"0x9", 9, "010"}, {"9 9", 909, "910"},
    };
    for (const auto &r : rows) {
        Counter3 c = make(r.in);
        EXPECT_EQ(counter3_parse(&c), r.parsed) << r.in;
        counter3_increment(&c);
        EXPECT_EQ(text(c), r.incremented) << r.in;
    }
    struct {
        int value;
        const char *out;
    } formats[] = {{0, "000"}, {7, "007"}, {30, "030"}, {999, "999"}, {1000, "999"}, {-5, "000"}};
    for (const auto &f : formats) {
        Counter3 c = make("abc");
        counter3_format(&c, f.value);
        EXPECT_EQ(text(c), f.out) << f.value;
    }
    Counter3 src = make("123"), dst = make("xyz");
    dst.c[3] = 'q';
    counter3_copy(&dst, &src);
    EXPECT_EQ(text(dst), "123");
}

// ---- Settings into the record ----

TEST(BreathConfigure, PaceTableAndClamping) {
    const int table[12] = {132, 120, 108, 100, 93, 86, 80, 74, 68, 63, 58, 53};
    for (int i = 0; i < 12; i++) EXPECT_EQ(pace_frames(i + 1), table[i]);
    EXPECT_EQ(pace_frames(0), 132);
    EXPECT_EQ(pace_frames(-4), 132);
    EXPECT_EQ(pace_frames(13), 53);

    struct {
        int speed, rounds, breaths, pause, start;
        int want_speed, want_pace, want_rounds, want_pause, want_start;
        const char *want_breaths;
    } rows[] = {
        {6, 4, 30, 2, 3, 6, 86, 4, 2, 3, "030"},
        {0, 0, 10, -1, 3, 1, 132, 1, 0, 1, "015"},     // everything below its range
        {40, 13, 90, 45, 3, 12, 53, 12, 30, 3, "080"}, // everything above
        {4, 4, 30, 2, 9, 4, 100, 4, 2, 4, "030"},      // start speed follows speed down
        {6, 4, 30, 2, 0, 6, 86, 4, 2, 1, "030"},       // start speed 0 becomes 1
        {6, 4, 30, 2, -3, 6, 86, 4, 2, 1, "030"},
        {12, 12, 80, 30, 12, 12, 53, 12, 30, 12, "080"},
        {1, 1, 15, 0, 1, 1, 132, 1, 0, 1, "015"},
    };
    for (const auto &r : rows) {
        BreathState s;
        breath_reset(&s);
        s.start_speed = r.start;
        s.progressive = 0;
        breath_configure(&s, r.speed, r.rounds, r.breaths, r.pause);
        EXPECT_EQ(s.speed, r.want_speed);
        EXPECT_EQ(s.pace, r.want_pace);
        EXPECT_EQ(s.max_rounds, r.want_rounds);
        EXPECT_EQ(s.pause_seconds, r.want_pause);
        EXPECT_EQ(s.start_speed, r.want_start);
        EXPECT_EQ(text(s.max_breaths), r.want_breaths);
        EXPECT_EQ(s.progressive, 0) << "progressive is left alone";
    }
}

TEST(BreathReset, EveryFieldToItsRestingValue) {
    BreathState s;
    std::memset(&s, 0x5a, sizeof s);
    breath_reset(&s);
    EXPECT_EQ(s.screen, 0);
    EXPECT_EQ(s.phase, PHASE_PAUSE);
    EXPECT_EQ(s.round, 0);
    EXPECT_EQ(s.radius, 25);
    EXPECT_EQ(s.min_radius, 25);
    EXPECT_EQ(s.max_radius, 50);
    EXPECT_EQ(s.direction, 0);
    EXPECT_EQ(s.speed, 6);
    EXPECT_EQ(s.step, 0);
    EXPECT_EQ(s.pace, 120);
    EXPECT_EQ(s.tick, 0);
    EXPECT_EQ(s.frame_count, 0);
    EXPECT_EQ(s.max_rounds, 4);
    EXPECT_EQ(s.pause_seconds, 2);
    EXPECT_EQ(s.progressive, 1);
    EXPECT_EQ(s.start_speed, 3);
    EXPECT_EQ(text(s.counter), "000");
    EXPECT_EQ(text(s.max_breaths), "030");
    for (const Counter3 &h : s.hold_times) EXPECT_EQ(text(h), "000");
}

// ---- Whole sessions, frame by frame ----

TEST_F(EngineTest, DefaultSessionRoundDurations) {
    auto app = make_app();
    session_start(app.get());
    BreathState *s = &app->session;
    EXPECT_EQ(s->screen, SCREEN_SESSION);
    EXPECT_EQ(s->pause_seconds, 3);
    EXPECT_EQ(app->session_pause_seconds, 2);
    EXPECT_EQ(s->min_radius, 64);
    EXPECT_EQ(s->max_radius, 128);
    EXPECT_EQ(s->radius, 64);

    // First round: 180-frame countdown, progressive breathing, 41.9 s hold,
    // recovery of pace + 900, release of pace.
    RoundFrames r = run_round(app.get(), 2514);
    EXPECT_EQ(r.wait, 180);
    EXPECT_EQ(r.breathe, 2 * (5 * 108 + 104 + 99 + 95 + 90 + 21 * 86));
    EXPECT_EQ(r.breathe, 5468);
    EXPECT_EQ(text(s->hold_times[0]), "041");
    EXPECT_EQ(r.recovery, 86 + 900);
    EXPECT_EQ(r.release, 86);
    EXPECT_EQ(s->round, 1);
    EXPECT_EQ(s->phase, PHASE_PAUSE);
    EXPECT_EQ(s->pause_seconds, 2) << "the user's pause takes over after the countdown";
    EXPECT_EQ(s->radius, s->min_radius);

    for (int round = 1; round < 4; round++) {
        RoundFrames later = run_round(app.get(), 60 * (10 + round));
        EXPECT_EQ(later.wait, 120);
        EXPECT_EQ(later.breathe, 5160);
        EXPECT_EQ(later.recovery, 986);
        EXPECT_EQ(later.release, 86);
    }
    EXPECT_EQ(s->screen, SCREEN_RESULTS);
    EXPECT_EQ(s->phase, PHASE_EXHALE) << "the phase stays when the session ends";
    EXPECT_EQ(s->round, 3);
    int holds[BREATH_MAX_ROUNDS];
    ASSERT_EQ(collect_hold_times(s, holds), 4);
    EXPECT_EQ(holds[0], 41);
    EXPECT_EQ(holds[1], 11);
    EXPECT_EQ(holds[3], 13);
}

TEST_F(EngineTest, ProgressiveRampBreathByBreath) {
    auto app = make_app();
    session_start(app.get());
    BreathState *s = &app->session;
    run_phase(s, PHASE_PAUSE);
    // Frames of each breath, measured by when the breath counter moves.
    const int want[11] = {108, 108, 108, 108, 108, 104, 99, 95, 90, 86, 86};
    for (int breath = 0; breath < 11; breath++) {
        int before = counter3_parse(&s->counter);
        int frames = 0;
        while (counter3_parse(&s->counter) == before) {
            frame_step(s);
            frames++;
        }
        EXPECT_EQ(frames, 2 * want[breath]) << "breath " << breath + 1;
    }
}

TEST_F(EngineTest, RadiusMovesLinearlyOverEachHalfBreath) {
    auto app = make_app(6, 4, 30, 2, 0);
    session_start(app.get());
    BreathState *s = &app->session;
    run_phase(s, PHASE_PAUSE);
    ASSERT_EQ(s->phase, PHASE_BREATHE);
    for (int k = 1; k <= 86; k++) {
        frame_step(s);
        int want = k == 86 ? 128 : 64 + k * 64 / 86;
        ASSERT_EQ(s->radius, want) << "inhale frame " << k;
    }
    EXPECT_EQ(s->direction, 1);
    for (int k = 1; k <= 86; k++) {
        frame_step(s);
        int want = k == 86 ? 64 : 128 - k * 64 / 86;
        ASSERT_EQ(s->radius, want) << "exhale frame " << k;
    }
    EXPECT_EQ(s->direction, 0);
    EXPECT_EQ(text(s->counter), "001");
}

TEST_F(EngineTest, WaitsAndPlainPace) {
    struct {
        int speed, pause, progressive, breaths;
        int first_breathe, later_wait, later_breathe, recovery;
    } rows[] = {
        {6, 0, 1, 30, 5468, 1, 5160, 986}, // pause 0: breathing on the frame after the release
        {6, 5, 1, 30, 5468, 300, 5160, 986},
        {6, 30, 1, 30, 5468, 1800, 5160, 986},
        {6, 2, 0, 30, 5160, 120, 5160, 986}, // progressive off: every breath at the speed
        {12, 2, 0, 15, 15 * 106, 120, 15 * 106, 53 + 900},
        {1, 2, 1, 15, 15 * 264, 120, 15 * 264, 132 + 900}, // start speed lowered to 1
        {6, 2, 1, 10, 2 * (5 * 108 + 104 + 99 + 95 + 90 + 6 * 86), 120, 15 * 172, 986},
    };
    for (const auto &r : rows) {
        auto app = make_app(r.speed, 2, r.breaths, r.pause, r.progressive);
        session_start(app.get());
        RoundFrames first = run_round(app.get(), 100);
        EXPECT_EQ(first.wait, 180) << "the countdown ignores the pause setting";
        EXPECT_EQ(first.breathe, r.first_breathe);
        EXPECT_EQ(first.recovery, r.recovery);
        RoundFrames second = run_round(app.get(), 100);
        EXPECT_EQ(second.wait, r.later_wait) << "pause " << r.pause;
        EXPECT_EQ(second.breathe, r.later_breathe);
        EXPECT_EQ(app->session.screen, SCREEN_RESULTS);
    }
}

TEST_F(EngineTest, HoldRecording) {
    struct {
        int frames;
        const char *recorded;
        int collected;
    } rows[] = {
        {2514, "041", 1},                                                // 41.9 s
        {59, "000", 0},                                                  // released within the first second
        {60, "001", 1},        {0, "000", 0}, {1000 * 60 + 5, "000", 0}, // the three digits wrap at 1000 s
        {1001 * 60, "001", 1},
    };
    for (const auto &r : rows) {
        auto app = make_app();
        session_start(app.get());
        BreathState *s = &app->session;
        run_phase(s, PHASE_PAUSE);
        run_phase(s, PHASE_BREATHE);
        for (int i = 0; i < r.frames; i++) frame_step(s);
        breath_end_hold(app.get());
        EXPECT_EQ(text(s->hold_times[0]), r.recorded) << r.frames;
        EXPECT_EQ(s->phase, PHASE_INHALE_HOLD);
        EXPECT_EQ(text(s->counter), "000");
        EXPECT_EQ(s->radius, s->min_radius);
        int holds[BREATH_MAX_ROUNDS];
        EXPECT_EQ(collect_hold_times(s, holds), r.collected) << r.frames;
    }
}

// The hold is read from the clock, so frames that come late (a busy machine
// at 57-58 frames per second, a stall of seconds) do not shorten it, and the
// centre shows the seconds the clock gave, not the frames drawn.
TEST_F(EngineTest, HoldFollowsTheClockAcrossSlowFrames) {
    struct {
        const char *what;
        int frames;        // frames drawn during the hold
        double frame_s;    // time each took (0: 1/60 s)
        double stall_s;    // one extra long frame in the middle
        const char *shown; // the centre before the press
        const char *recorded;
    } rows[] = {
        {"120 s at 57.5 frames per second", 6900, 1.0 / 57.5, 0.0, "120", "120"},
        {"120 s at 30 frames per second", 3600, 1.0 / 30.0, 0.0, "120", "120"},
        {"a 4 s stall in a 20 s hold", 960, 0.0, 4.0, "020", "020"},
        {"41.9 s at 60 frames per second", 2514, 0.0, 0.0, "041", "041"},
        {"59 frames: under a second", 59, 0.0, 0.0, "000", "000"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        auto app = make_app();
        session_start(app.get());
        BreathState *s = &app->session;
        run_phase(s, PHASE_PAUSE);
        run_phase(s, PHASE_BREATHE);
        ASSERT_EQ(s->phase, PHASE_EXHALE_HOLD);
        for (int i = 0; i < r.frames; i++) {
            if (r.stall_s > 0.0 && i == r.frames / 2) {
                frame_step(s, 1.0 / 60.0 + r.stall_s);
                continue;
            }
            frame_step(s, r.frame_s);
        }
        EXPECT_EQ(text(s->counter), r.shown);
        breath_end_hold(app.get());
        EXPECT_EQ(text(s->hold_times[0]), r.recorded);
    }
}

TEST_F(EngineTest, HoldIsTimedToThePressAndStopsWhileSuspended) {
    auto app = make_app();
    session_start(app.get());
    BreathState *s = &app->session;
    run_phase(s, PHASE_PAUSE);
    run_phase(s, PHASE_BREATHE);
    ASSERT_EQ(s->phase, PHASE_EXHALE_HOLD);
    for (int i = 0; i < 600; i++) frame_step(s); // 10 s
    // Paused for half a minute: the clock runs on, the hold does not.
    breath_hold_suspend(s);
    g_clock_extra += 30.0;
    breath_hold_suspend(s);
    EXPECT_EQ(text(s->counter), "010");
    for (int i = 0; i < 300; i++) frame_step(s); // 5 s more after the pause
    EXPECT_EQ(text(s->counter), "014") << "the first frame after the pause restarts the clock";
    // The press comes 0.99 s after the last frame was drawn: it still counts.
    g_clock_extra += 0.99;
    breath_end_hold(app.get());
    EXPECT_EQ(text(s->hold_times[0]), "015");
}

// The first contraction is read from the hold's own clock at the press, as
// the hold's end is; only the first press of a hold counts, nothing outside
// the hold marks, and the marks stay beside their holds when collected.
TEST_F(EngineTest, FirstContractionIsTimedToThePressOncePerHold) {
    auto app = make_app(12, 3, 15, 0);
    session_start(app.get());
    BreathState *s = &app->session;
    run_phase(s, PHASE_PAUSE);
    EXPECT_FALSE(breath_mark_contraction(s)) << "no mark while breathing";
    run_phase(s, PHASE_BREATHE);
    ASSERT_EQ(s->phase, PHASE_EXHALE_HOLD);
    for (int i = 0; i < 600; i++) frame_step(s); // 10 s
    g_clock_extra += 0.99;                       // pressed just before the next frame
    EXPECT_TRUE(breath_mark_contraction(s));
    EXPECT_EQ(s->contractions[0], 10);
    g_clock_extra += 0.5;
    EXPECT_FALSE(breath_mark_contraction(s)) << "a second press is ignored";
    EXPECT_EQ(s->contractions[0], 10);
    for (int i = 0; i < 300; i++) frame_step(s);
    breath_end_hold(app.get());
    EXPECT_FALSE(breath_mark_contraction(s)) << "no mark in the recovery";

    // Round 2: a mark made while paused is the time the hold had reached.
    run_phase(s, PHASE_INHALE_HOLD);
    run_phase(s, PHASE_EXHALE);
    run_phase(s, PHASE_PAUSE);
    run_phase(s, PHASE_BREATHE);
    ASSERT_EQ(s->round, 1);
    for (int i = 0; i < 420; i++) frame_step(s); // 7 s
    breath_hold_suspend(s);
    g_clock_extra += 20.0;
    EXPECT_TRUE(breath_mark_contraction(s));
    EXPECT_EQ(s->contractions[1], 7);
    for (int i = 0; i < 120; i++) frame_step(s);
    breath_end_hold(app.get());

    int holds[BREATH_MAX_ROUNDS], marks[BREATH_MAX_ROUNDS];
    ASSERT_EQ(collect_hold_marks(s, holds, marks), 2);
    EXPECT_EQ(holds[0], 16);
    EXPECT_EQ(marks[0], 10);
    EXPECT_EQ(holds[1], 8); // the first frame after the pause restarts the clock
    EXPECT_EQ(marks[1], 7);

    // A restart forgets every mark.
    session_restart(app.get());
    for (int c : s->contractions) EXPECT_EQ(c, CONTRACTION_NONE);
}

TEST(CollectHoldTimes, OnlyRoundsDoneAndPositive) {
    BreathState s;
    breath_reset(&s);
    s.hold_times[0] = make("045");
    s.hold_times[1] = make("000");
    s.hold_times[2] = make("077"); // a stale value past the current round
    s.round = 1;
    int out[BREATH_MAX_ROUNDS];
    ASSERT_EQ(collect_hold_times(&s, out), 1);
    EXPECT_EQ(out[0], 45);

    s.round = 11;
    s.max_rounds = 2;
    EXPECT_EQ(collect_hold_times(&s, out), 1) << "never beyond max_rounds";
    s.max_rounds = 12;
    for (int i = 0; i < 12; i++) counter3_format(&s.hold_times[i], i + 1);
    EXPECT_EQ(collect_hold_times(&s, out), 12);
    EXPECT_EQ(out[11], 12);
}

// ---- Session controls ----

TEST_F(EngineTest, SkipThroughEveryPhase) {
    auto app = make_app(6, 2, 30, 4);
    session_start(app.get());
    BreathState *s = &app->session;
    for (int i = 0; i < 30; i++) frame_step(s);

    session_skip(app.get()); // countdown: breathing starts at once
    EXPECT_EQ(s->phase, PHASE_BREATHE);
    EXPECT_EQ(s->radius, s->min_radius);
    EXPECT_EQ(s->frame_count, 0);
    for (int i = 0; i < 500; i++) frame_step(s);

    session_skip(app.get()); // breathing: straight to the hold
    EXPECT_EQ(s->phase, PHASE_EXHALE_HOLD);
    EXPECT_EQ(text(s->counter), "000");
    EXPECT_EQ(s->radius, s->min_radius);
    for (int i = 0; i < 59; i++) frame_step(s);

    session_skip(app.get()); // hold within the first second: nothing recorded
    EXPECT_EQ(s->phase, PHASE_INHALE_HOLD);
    EXPECT_EQ(text(s->hold_times[0]), "000");
    for (int i = 0; i < 200; i++) frame_step(s);

    session_skip(app.get()); // recovery: straight to the release
    EXPECT_EQ(s->phase, PHASE_EXHALE);
    EXPECT_EQ(text(s->counter), "000");

    session_skip(app.get()); // release, not the last round: the next round's wait
    EXPECT_EQ(s->round, 1);
    EXPECT_EQ(s->phase, PHASE_PAUSE);
    EXPECT_EQ(s->pause_seconds, 4);
    EXPECT_EQ(run_phase(s, PHASE_PAUSE), 240);

    run_phase(s, PHASE_BREATHE);
    for (int i = 0; i < 130; i++) frame_step(s);
    session_skip(app.get()); // hold: the seconds so far are recorded
    EXPECT_EQ(text(s->hold_times[1]), "002");
    session_skip(app.get());
    ASSERT_EQ(s->phase, PHASE_EXHALE);

    // The last release saves at once and shows the results.
    session_skip(app.get());
    EXPECT_EQ(s->screen, SCREEN_RESULTS);
    EXPECT_EQ(app->session_saved, 1);
    EXPECT_TRUE(data_file_readable(app->session_path)) << app->session_path;
}

TEST_F(EngineTest, SkipWithZeroPauseBreathesAtOnce) {
    auto app = make_app(6, 3, 30, 0);
    session_start(app.get());
    BreathState *s = &app->session;
    session_skip(app.get());
    session_skip(app.get());
    session_skip(app.get());
    session_skip(app.get());
    ASSERT_EQ(s->phase, PHASE_EXHALE);
    session_skip(app.get());
    EXPECT_EQ(s->round, 1);
    EXPECT_EQ(s->phase, PHASE_BREATHE);
    EXPECT_EQ(s->pause_seconds, 0);
}

TEST_F(EngineTest, FailedSaveOnLastSkipKeepsTheResults) {
    // The data root cannot be created: it is a plain file.
    std::string blocker = dir_ + "/Velu";
    FILE *f = std::fopen(blocker.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    data_reset_root_for_test();

    auto app = make_app(6, 1, 30, 2);
    session_start(app.get());
    BreathState *s = &app->session;
    session_skip(app.get());
    session_skip(app.get());
    for (int i = 0; i < 300; i++) frame_step(s);
    session_skip(app.get());
    session_skip(app.get());
    ASSERT_EQ(s->phase, PHASE_EXHALE);
    session_skip(app.get());
    EXPECT_EQ(app->session_saved, 0);
    EXPECT_EQ(s->screen, SCREEN_RESULTS) << "the holds stay on screen for another try";
    EXPECT_EQ(text(s->hold_times[0]), "005");
}

TEST_F(EngineTest, StartAndRestartKeepTheUsersPause) {
    auto app = make_app(7, 3, 40, 9, 0, 5);
    BreathState *s = &app->session;
    app->paused = 1;
    app->session_saved = 1;
    std::strcpy(app->session_path, "/x/y");
    s->tick = 77;
    session_start(app.get());
    EXPECT_EQ(app->paused, 0);
    EXPECT_EQ(app->session_saved, 0);
    EXPECT_EQ(app->session_path[0], '\0');
    EXPECT_EQ(s->tick, 0);
    EXPECT_EQ(s->speed, 7);
    EXPECT_EQ(s->pace, 80);
    EXPECT_EQ(s->max_rounds, 3);
    EXPECT_EQ(text(s->max_breaths), "040");
    EXPECT_EQ(s->progressive, 0);
    EXPECT_EQ(s->start_speed, 5);
    EXPECT_EQ(s->pause_seconds, 3);
    EXPECT_EQ(app->session_pause_seconds, 9);

    // Into the second round, then restart: countdown again, pause kept aside, holds lost.
    run_round(app.get(), 600);
    ASSERT_EQ(s->round, 1);
    EXPECT_EQ(s->pause_seconds, 9);
    session_restart(app.get());
    EXPECT_EQ(s->round, 0);
    EXPECT_EQ(s->phase, PHASE_PAUSE);
    EXPECT_EQ(s->pause_seconds, 3);
    EXPECT_EQ(app->session_pause_seconds, 9);
    EXPECT_EQ(text(s->hold_times[0]), "000");
    EXPECT_EQ(run_phase(s, PHASE_PAUSE), 180);

    // Restart during the countdown itself must not lose the user's value.
    session_restart(app.get());
    session_restart(app.get());
    EXPECT_EQ(app->session_pause_seconds, 9);
    run_round(app.get(), 10);
    EXPECT_EQ(s->pause_seconds, 9);
}

TEST(BreathStep, UnknownPhaseAndFlatRangeDoNothing) {
    BreathState s;
    breath_reset(&s);
    s.phase = 7;
    BreathState before = s;
    breath_step(&s);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);

    breath_reset(&s);
    breath_restart(&s);
    s.max_radius = s.min_radius;
    before = s;
    breath_step(&s);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
}

// ---- Radius layouts ----

TEST(RadiusLayout, CircleLayoutFromTheFrame) {
    struct {
        int w, h, top, bottom, lo, hi;
    } rows[] = {
        {320, 560, 0, 84, 64, 128},  {320, 560, 48, 136, 64, 128}, {320, 560, 48, 152, 64, 128},
        {320, 560, 0, 240, 64, 128}, {320, 560, 0, 250, 61, 123},  {320, 300, 0, 84, 38, 76},
        {100, 100, 0, 84, 16, 24},   {0, 0, 0, 0, 16, 24},         {120, 600, 0, 0, 16, 28},
        {126, 600, 0, 0, 16, 31},    {128, 600, 0, 0, 16, 32},     {1920, 1080, 48, 152, 204, 408},
    };
    for (const auto &r : rows) {
        auto app = std::make_unique<AppState>();
        std::memset(app.get(), 0, sizeof(AppState));
        breath_reset(&app->session);
        g_frame_w = r.w;
        g_frame_h = r.h;
        circle_layout(app.get(), r.top, r.bottom);
        EXPECT_EQ(app->session.min_radius, r.lo) << r.w << "x" << r.h << " " << r.top << "+" << r.bottom;
        EXPECT_EQ(app->session.max_radius, r.hi) << r.w << "x" << r.h << " " << r.top << "+" << r.bottom;
    }
    g_frame_w = 320;
    g_frame_h = 560;
}

TEST(RadiusLayout, RangeKeepsTheRadiusInPlace) {
    struct {
        int min, max, radius, lo, hi;
        int want_lo, want_hi, want_radius;
    } rows[] = {
        {25, 50, 50, 20, 25, 20, 28, 28},   // too narrow: widened, the maximum follows
        {25, 50, 25, 64, 128, 64, 128, 64}, // the minimum stays the minimum
        {64, 128, 96, 32, 64, 32, 64, 48},  // middle keeps its place
        {64, 128, 80, 38, 76, 38, 76, 47},  // truncated: 0.25 * 38 + 38 = 47.5
        {25, 50, 40, 2, 30, 8, 30, 21},     // lo at least 8
        {30, 30, 30, 10, 40, 10, 40, 10},   // no old range: the new minimum
        {25, 50, 90, 10, 40, 10, 40, 40},   // out-of-range radius clamped
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        const auto &r = rows[i];
        BreathState s;
        breath_reset(&s);
        s.min_radius = r.min;
        s.max_radius = r.max;
        s.radius = r.radius;
        radius_range_set(&s, r.lo, r.hi);
        EXPECT_EQ(s.min_radius, r.want_lo) << "row " << i;
        EXPECT_EQ(s.max_radius, r.want_hi) << "row " << i;
        EXPECT_EQ(s.radius, r.want_radius) << "row " << i;
    }
}

TEST(RadiusLayout, PreviewFit) {
    kovra_set_scale(1.0f);
    struct {
        int available, limit, lo, hi;
    } rows[] = {
        {288, 132, 33, 66}, // the settings preview at the design size
        {100, 0, 30, 60},   // never below 60
        {1000, 0, 60, 120}, // never above 120
        {1000, 2000, 60, 120}, {150, 200, 37, 75},
    };
    for (const auto &r : rows) {
        BreathState s;
        breath_reset(&s);
        preview_radius_fit(&s, r.available, r.limit);
        EXPECT_EQ(s.min_radius, r.lo) << r.available << "/" << r.limit;
        EXPECT_EQ(s.max_radius, r.hi) << r.available << "/" << r.limit;
    }
}

TEST(SpeedPreview, BreathesAtTheChosenSpeedWithoutRamp) {
    auto app = make_app(9, 5, 20, 7, 1, 2);
    app->speed_preview.phase = PHASE_EXHALE_HOLD;
    speed_preview_reset(app.get());
    BreathState *p = &app->speed_preview;
    EXPECT_EQ(p->phase, PHASE_BREATHE);
    EXPECT_EQ(p->progressive, 0);
    EXPECT_EQ(p->speed, 9);
    EXPECT_EQ(p->pace, 68);
    EXPECT_EQ(text(p->max_breaths), "020");
    EXPECT_EQ(p->radius, p->min_radius);
    int w = 0;
    kovra_content_column(440, 16, nullptr, &w);
    BreathState fit;
    breath_reset(&fit);
    preview_radius_fit(&fit, w, kovra_scale(132));
    EXPECT_EQ(p->min_radius, fit.min_radius);
    EXPECT_EQ(p->max_radius, fit.max_radius);
    EXPECT_EQ(run_phase(p, PHASE_BREATHE), 20 * 2 * 68);
    EXPECT_EQ(app->session.phase, PHASE_PAUSE) << "the session record is untouched";
}
