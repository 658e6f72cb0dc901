// Cue decisions over whole rounds: the engine is stepped frame by frame as the
// session screen does it, and every cue that would reach the audio device is
// recorded with its frame, sound and volume.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/app_state.h"
#include "session/cues.h"
#include "session/engine.h"
#include "session/session_clock.h"

namespace {

// The hold is timed by the session clock: here it moves one frame at 60 per
// second with every frame the tests step.
long long g_clock_frames = 0;
double test_clock() { return (double)g_clock_frames / 60.0; }

enum { IN = 1, OUT = 2, BELL = 3 }; // the fake sounds' frame counts name them

struct Played {
    long frame;
    int cue;
    float volume;
    int counter; // breath count of the session when it played
};

std::vector<Played> g_played;
long g_frame = 0;
const AppState *g_app = nullptr;

void record(Sound sound, float volume) {
    g_played.push_back(
        Played{g_frame, (int)sound.frameCount, volume, g_app ? counter3_parse(&g_app->session.counter) : -1});
}

struct CueRun : ::testing::Test {
    std::unique_ptr<AppState> app = std::make_unique<AppState>();

    void SetUp() override {
        g_played.clear();
        g_frame = 0;
        g_app = app.get();
        session_set_clock(test_clock);
        cue_set_player_for_test(record);
        app->audio_ready = 1;
        app->sound_volume = 100;
        app->cue_sounds[CUE_BREATH_IN] = Sound{nullptr, IN};
        app->cue_sounds[CUE_BREATH_OUT] = Sound{nullptr, OUT};
        app->cue_sounds[CUE_BELL] = Sound{nullptr, BELL};
        breath_reset(&app->session);
    }
    void TearDown() override {
        cue_set_player_for_test(nullptr);
        session_set_clock(nullptr);
        g_app = nullptr;
    }

    void start(int breaths, int rounds, int pause) {
        breath_configure(&app->session, 12, rounds, breaths, pause);
        app->session.progressive = 0;
        session_start(app.get());
    }
    // One frame of the session screen while not paused.
    void frame() {
        g_frame++;
        g_clock_frames++;
        breath_step(&app->session);
        cue_update(app.get());
    }
    // Runs to the hold, holds `hold_frames`, ends it; returns the frames used.
    void run_to_hold_and_end(int hold_frames) {
        for (int i = 0; i < 100000 && app->session.phase != PHASE_EXHALE_HOLD; i++) frame();
        ASSERT_EQ(app->session.phase, PHASE_EXHALE_HOLD);
        for (int i = 0; i < hold_frames; i++) frame();
        g_frame++;
        breath_end_hold(app.get());
    }
    void run_to_end() {
        for (int i = 0; i < 100000 && app->session.screen == SCREEN_SESSION; i++) {
            if (app->session.phase == PHASE_EXHALE_HOLD) {
                g_frame++;
                breath_end_hold(app.get());
            }
            frame();
        }
    }
    int count(int cue) const {
        int n = 0;
        for (const Played &p : g_played) n += p.cue == cue;
        return n;
    }
};

TEST_F(CueRun, WholeRoundsPlayEveryBreathAndOneBellOnTheLastBreath) {
    struct Case {
        int breaths;
        int bell_at;
    } cases[] = {{30, 29}, {15, 14}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.breaths);
        SetUp();
        start(c.breaths, 2, 1);
        run_to_end();
        EXPECT_EQ(app->session.screen, SCREEN_RESULTS);
        // Per round: one breath-in and one breath-out per breath, the breath-in
        // of the recovery and the breath-out of the release.
        EXPECT_EQ(count(IN), 2 * (c.breaths + 1));
        EXPECT_EQ(count(OUT), 2 * (c.breaths + 1));
        ASSERT_EQ(count(BELL), 2);
        for (size_t i = 0; i < g_played.size(); i++) {
            if (g_played[i].cue != BELL) continue;
            EXPECT_EQ(g_played[i].counter, c.bell_at);
            EXPECT_FLOAT_EQ(g_played[i].volume, 0.8f);
            // The bell rings together with the breath-in of the last breath.
            ASSERT_GT(i, 0u);
            EXPECT_EQ(g_played[i - 1].cue, IN);
            EXPECT_EQ(g_played[i - 1].frame, g_played[i].frame);
        }
    }
}

TEST_F(CueRun, CountdownAndHoldAreSilent) {
    start(15, 2, 2);
    for (int i = 0; i < 179; i++) frame();
    EXPECT_TRUE(g_played.empty()) << "the 3-second countdown plays nothing";
    frame();
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].cue, IN) << "breathing starts with a breath-in";

    run_to_hold_and_end(0);
    size_t before = g_played.size();
    // The hold itself has no cue; breath_end_hold plays the recovery breath-in.
    EXPECT_EQ(g_played.back().cue, IN);
    for (int i = 0; i < 100000 && app->session.phase != PHASE_EXHALE; i++) frame();
    ASSERT_EQ(g_played.size(), before + 1);
    EXPECT_EQ(g_played.back().cue, OUT) << "the release starts with a breath-out";
    // Release and the wait before round 2 are silent until breathing starts.
    before = g_played.size();
    while (app->session.phase != PHASE_BREATHE) frame();
    ASSERT_EQ(g_played.size(), before + 1);
    EXPECT_EQ(g_played.back().cue, IN);
}

TEST_F(CueRun, VolumeScalesEveryCue) {
    app->sound_volume = 40;
    start(15, 1, 0);
    run_to_end();
    ASSERT_FALSE(g_played.empty());
    for (const Played &p : g_played) EXPECT_FLOAT_EQ(p.volume, p.cue == BELL ? 0.32f : 0.4f) << "cue " << p.cue;
}

TEST_F(CueRun, SilentWithoutDeviceSoundOrVolume) {
    struct Case {
        const char *name;
        int audio_ready;
        int volume;
        bool drop_sounds;
    } cases[] = {{"no device", 0, 100, false},
                 {"volume 0", 1, 0, false},
                 {"negative volume", 1, -5, false},
                 {"sounds missing", 1, 100, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        app->audio_ready = c.audio_ready;
        app->sound_volume = c.volume;
        if (c.drop_sounds)
            for (Sound &s : app->cue_sounds) s = Sound{};
        start(15, 1, 0);
        run_to_end();
        EXPECT_EQ(app->session.screen, SCREEN_RESULTS);
        EXPECT_TRUE(g_played.empty());
    }
}

TEST_F(CueRun, SkipsPlayWhatTheNewPhaseStartsWith) {
    start(15, 2, 0);
    frame();
    // Countdown -> breathing: breath-in in the same frame.
    session_skip(app.get());
    cue_update(app.get());
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].cue, IN);

    // Breathing -> hold: nothing.
    for (int i = 0; i < 30; i++) frame();
    g_played.clear();
    session_skip(app.get());
    cue_update(app.get());
    EXPECT_EQ(app->session.phase, PHASE_EXHALE_HOLD);
    EXPECT_TRUE(g_played.empty());

    // Hold -> recovery: breath-in from breath_end_hold.
    for (int i = 0; i < 90; i++) frame();
    session_skip(app.get());
    cue_update(app.get());
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].cue, IN);
    EXPECT_EQ(app->session.hold_times[0].c[2], '1');

    // Recovery -> release: breath-out in the same frame.
    frame();
    g_played.clear();
    session_skip(app.get());
    cue_update(app.get());
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].cue, OUT);
}

TEST_F(CueRun, ResumingAPausedExhalePlaysNothing) {
    start(15, 1, 0);
    frame();
    // Into the first exhale, some frames deep.
    while (app->session.direction != 1) frame();
    for (int i = 0; i < 10; i++) frame();
    g_played.clear();
    app->paused = 1;
    for (int i = 0; i < 300; i++) cue_update(app.get()); // the screen skips the step while paused
    app->paused = 0;
    frame();
    EXPECT_TRUE(g_played.empty());
    EXPECT_EQ(app->session.direction, 1);
}

TEST_F(CueRun, NonSessionScreensOnlySnapshot) {
    start(15, 1, 0);
    app->session.screen = SCREEN_HOME;
    frame();
    EXPECT_TRUE(g_played.empty());
    EXPECT_EQ(app->cue_snapshot.phase, app->session.phase);
    EXPECT_STREQ(app->cue_snapshot.counter, app->session.counter.c);
    // Coming back to the session screen while breathing counts as a start.
    app->session.screen = SCREEN_SESSION;
    app->session.phase = PHASE_BREATHE;
    cue_update(app.get());
    ASSERT_EQ(g_played.size(), 1u);
}

} // namespace
