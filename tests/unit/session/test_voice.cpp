// When the voice speaks: whole sessions stepped frame by frame as the session
// screen does it, in each guidance mode, with every phrase and tone that would
// reach the audio device recorded with the frame and the engine's state.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "plat.h"
#include "session/cues.h"
#include "session/engine.h"
#include "session/session_clock.h"
#include "session/voice.h"
#include "speech/speech.h"

namespace {

// Unlike g_frame, this is not reset by SetUp: the clock only moves forward, even when a test runs
// several sessions.
long long g_clock = 0;
double clock_seconds() { return (double)g_clock / 60.0; }

// Fake sounds: tones have frame counts 1..3, phrases 100 + their number.
constexpr unsigned kPhraseBase = 100;

// One sound as it was played, with the engine's state at that moment. A phase_before that differs
// from phase shows that the sound came on the very frame of the change.
struct Heard {
    long frame;
    int phrase; // VOICE_NONE for a tone
    int phase_before, phase, round, screen, counter;
};

std::vector<Heard> g_heard;
long g_frame = 0;
int g_phase_before = 0;
const AppState *g_app = nullptr;

// Tells phrases from tones by the frame count alone: 102 is phrase 2, while 2 is a tone. The
// volume is ignored. g_app must be set, as it is read without a check.
void hear(Sound sound, float) {
    const BreathState &s = g_app->session;
    int phrase = sound.frameCount >= kPhraseBase ? (int)(sound.frameCount - kPhraseBase) : VOICE_NONE;
    g_heard.push_back(Heard{g_frame, phrase, g_phase_before, s.phase, s.round, s.screen, counter3_parse(&s.counter)});
}

struct VoiceRun : ::testing::Test {
    std::unique_ptr<AppState> app = std::make_unique<AppState>();
    Sound clips[VOICE_PHRASE_COUNT];

    // Tests with several cases also call this at the top of their loop, so it must bring back the
    // whole state and not rely on a fresh fixture. Settings a case needs are therefore made after
    // it and before start().
    void SetUp() override {
        g_heard.clear();
        g_frame = 0;
        g_app = app.get();
        session_set_clock(clock_seconds);
        cue_set_player_for_test(hear);
        for (int i = 0; i < VOICE_PHRASE_COUNT; i++) clips[i] = Sound{nullptr, kPhraseBase + (unsigned)i};
        voice_set_clips_for_test(clips);
        *app = AppState{};
        app->audio_ready = 1;
        app->sound_volume = 100;
        app->hold_callouts = 1;
        for (int i = 0; i < CUE_COUNT; i++) app->cue_sounds[i] = Sound{nullptr, (unsigned)i + 1};
        breath_reset(&app->session);
    }
    void TearDown() override {
        voice_set_clips_for_test(nullptr);
        cue_set_player_for_test(nullptr);
        session_set_clock(nullptr);
        g_app = nullptr;
    }
    // 15 breaths put the last one at counter 14, which the tests below rely on. Progressive speed
    // is turned off after breath_configure and before session_start, so every round runs alike.
    void start(int guidance, int rounds) {
        app->guidance = guidance;
        breath_configure(&app->session, 12, rounds, 15, 1);
        app->session.progressive = 0;
        session_start(app.get());
    }
    void frame() {
        g_frame++;
        g_clock++;
        // Noted before the step, because the step may change the phase and cue_update then plays
        // the sounds for it.
        g_phase_before = app->session.phase;
        breath_step(&app->session);
        cue_update(app.get());
    }
    // Every hold lasts hold_seconds, ended as the BREATHE button does it.
    void run_to_end(int hold_seconds) {
        // The limit only stops a session that never ends; the callers that check for the results
        // screen then fail instead of hanging.
        for (int i = 0; i < 1000000 && app->session.screen == SCREEN_SESSION; i++) {
            // During a hold the counter shows whole seconds. It is looked at before the next step,
            // so the frame that reached the second has already had its cue_update, and a callout
            // due on it is heard.
            if (app->session.phase == PHASE_EXHALE_HOLD && counter3_parse(&app->session.counter) >= hold_seconds) {
                // Ending the hold takes a frame number of its own but no engine step and no clock
                // time. g_phase_before is set here too, since frame() is not called.
                g_frame++;
                g_phase_before = app->session.phase;
                breath_end_hold(app.get());
                cue_update(app.get());
                continue;
            }
            frame();
        }
    }
    std::vector<Heard> phrases() const {
        std::vector<Heard> out;
        for (const Heard &h : g_heard)
            if (h.phrase != VOICE_NONE) out.push_back(h);
        return out;
    }
    int tones() const { return (int)(g_heard.size() - phrases().size()); }
};

// A voiced session of three rounds says five phrases per round and one at the end, 16 in all. The
// holds last 5 seconds, so no time callout comes between them.
TEST_F(VoiceRun, EachModeSpeaksAtEveryChangeOfPhaseOrNotAtAll) {
    struct Case {
        int guidance;
        bool voice, tones;
    } cases[] = {{GUIDANCE_TONES, false, true},
                 {GUIDANCE_VOICE_AND_TONES, true, true},
                 {GUIDANCE_VOICE, true, false},
                 {GUIDANCE_SILENT, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.guidance);
        SetUp();
        start(c.guidance, 3);
        run_to_end(5);
        ASSERT_EQ(app->session.screen, SCREEN_RESULTS);
        EXPECT_EQ(tones() > 0, c.tones);
        std::vector<Heard> said = phrases();
        if (!c.voice) {
            EXPECT_TRUE(said.empty());
            continue;
        }
        std::vector<int> expected;
        for (int round = 0; round < 3; round++)
            for (int p : {VOICE_ROUND_FIRST + round, (int)VOICE_LAST_BREATH, (int)VOICE_HOLD, (int)VOICE_RECOVERY,
                          (int)VOICE_LET_GO})
                expected.push_back(p);
        expected.push_back(VOICE_SESSION_END);
        ASSERT_EQ(said.size(), expected.size());
        for (size_t i = 0; i < said.size(); i++) {
            const Heard &h = said[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(h.phrase, expected[i]);
            // Each on the frame the engine changed to its phase, not a frame later.
            switch (h.phrase) {
            case VOICE_LAST_BREATH:
                EXPECT_EQ(h.phase, PHASE_BREATHE);
                // Breaths are counted from 0, so the last of 15 reads 14.
                EXPECT_EQ(h.counter, 14);
                break;
            case VOICE_HOLD:
                EXPECT_EQ(h.phase_before, PHASE_BREATHE);
                EXPECT_EQ(h.phase, PHASE_EXHALE_HOLD);
                break;
            case VOICE_RECOVERY:
                EXPECT_EQ(h.phase_before, PHASE_EXHALE_HOLD);
                EXPECT_EQ(h.phase, PHASE_INHALE_HOLD);
                break;
            case VOICE_LET_GO:
                EXPECT_EQ(h.phase_before, PHASE_INHALE_HOLD);
                EXPECT_EQ(h.phase, PHASE_EXHALE);
                break;
            // The phase is not checked here, because by then the session has already moved to the
            // results screen.
            case VOICE_SESSION_END: EXPECT_EQ(h.screen, SCREEN_RESULTS); break;
            default:
                // The round phrases are numbered in sequence, so the distance from the first one
                // is the round, counted from 0.
                EXPECT_EQ(h.round, h.phrase - VOICE_ROUND_FIRST);
                EXPECT_EQ(h.phase, PHASE_PAUSE) << "said as the wait before the round begins";
                // Round one is said on the session's first frame.
                if (h.round == 0) {
                    // Frame 0 would mean that session_start had spoken by itself; the phrase has
                    // to come from the first cue_update.
                    EXPECT_EQ(h.frame, 1);
                }
                break;
            }
        }
    }
}

TEST_F(VoiceRun, HoldTimeIsToldEveryThirtySecondsWhenAsked) {
    for (int callouts : {1, 0}) {
        SCOPED_TRACE(callouts);
        SetUp();
        app->hold_callouts = callouts;
        start(GUIDANCE_VOICE, 1);
        // 95 seconds pass the marks at 30, 60 and 90 and stop short of 120, hence exactly three
        // callouts.
        run_to_end(95);
        std::vector<int> times;
        for (const Heard &h : phrases())
            if (h.phrase >= VOICE_TIME_FIRST) {
                times.push_back(h.phrase);
                // The third callout has offset 2 from the first, and (2 + 1) * 30 is 90 seconds.
                EXPECT_EQ(h.counter, (h.phrase - VOICE_TIME_FIRST + 1) * VOICE_CALLOUT_SECONDS)
                    << "told as the second is reached";
            }
        if (callouts)
            EXPECT_EQ(times, (std::vector<int>{VOICE_TIME_FIRST, VOICE_TIME_FIRST + 1, VOICE_TIME_FIRST + 2}));
        else
            EXPECT_TRUE(times.empty());
    }
}

// The made count is read and updated by the call: it is the number of marks already dealt with,
// told or dropped. At 30 seconds with a cue sounding it stays 0, so the mark can still be told up
// to 32; at 33 it becomes 1 with nothing said. At 92 with none made, marks one and two are passed
// over and the third, 2 seconds old, is told.
TEST(VoiceCallout, WaitsForQuietAndDropsWhatWouldBeLate) {
    struct Case {
        int seconds, made;
        bool busy;
        int due, made_after;
    } cases[] = {
        {29, 0, false, VOICE_NONE, 0},
        {30, 0, false, VOICE_TIME_FIRST, 1},
        {30, 0, true, VOICE_NONE, 0}, // held back while a cue sounds
        {32, 0, false, VOICE_TIME_FIRST, 1},
        {33, 0, false, VOICE_NONE, 1}, // too late to be true
        {61, 1, false, VOICE_TIME_FIRST + 1, 2},
        {300, 9, false, VOICE_TIME_LAST, 10},
        {330, 10, false, VOICE_NONE, 10},        // past five minutes nothing more
        {92, 0, false, VOICE_TIME_FIRST + 2, 3}, // after a stall: the latest mark only
        {95, 0, false, VOICE_NONE, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        // A copy, because the call writes to it and the case is const.
        int made = c.made;
        EXPECT_EQ(voice_callout_due(c.seconds, &made, c.busy), c.due);
        EXPECT_EQ(made, c.made_after);
    }
}

TEST_F(VoiceRun, ThePulseFollowsEveryCueInAnyModeUnlessMotionIsReduced) {
    struct Case {
        int guidance, pulse, reduce_motion;
        bool pulses;
    } cases[] = {{GUIDANCE_SILENT, 1, 0, true},
                 {GUIDANCE_VOICE_AND_TONES, 1, 0, true},
                 {GUIDANCE_VOICE_AND_TONES, 0, 0, false},
                 {GUIDANCE_SILENT, 1, 1, false}};
    for (const Case &c : cases) {
        // Packs the three settings into one number for the failure message: the last digit is
        // reduce_motion, the one before it the pulse.
        SCOPED_TRACE(c.guidance * 100 + c.pulse * 10 + c.reduce_motion);
        SetUp();
        app->cue_pulse = c.pulse;
        app->reduce_motion = c.reduce_motion;
        start(c.guidance, 1);
        frame();
        // The first round is announced on the first frame: a cue like any other.
        EXPECT_EQ(app->cue_pulse_frames > 0, c.pulses);
        // Cleared so that the next check can only see a pulse started by the first breath-in, not
        // what is left of the announcement's.
        app->cue_pulse_frames = 0;
        while (app->session.phase == PHASE_PAUSE) frame();
        EXPECT_EQ(app->cue_pulse_frames > 0, c.pulses) << "the first breath-in";
    }
}

// Each language's clips are checked as spans within one recording: every phrase must start after
// the end of the one before, and the first after 0.
TEST(VoiceClips, EveryInterfaceLanguageHasEveryPhrase) {
    for (const char *code : {"en", "cs", "de", "es", "fr", "id", "ja", "ko", "pt", "zh"}) {
        SCOPED_TRACE(code);
        int end = 0;
        for (int p = 0; p < VOICE_PHRASE_COUNT; p++) {
            int start = -1, frames = 0;
            ASSERT_TRUE(voice_clip_span(code, p, 16000, &start, &frames)) << p;
            // In order, apart, and long enough to be words (a fifth of a second).
            EXPECT_GT(start, end) << p;
            // At 16000 frames per second a fifth of a second is 3200 frames.
            EXPECT_GT(frames, 16000 / 5) << p;
            end = start + frames;
        }
        int start = 0, frames = 0;
        // The index one past the last phrase is refused, as is an unknown language below; neither
        // falls back to another clip.
        EXPECT_FALSE(voice_clip_span(code, VOICE_PHRASE_COUNT, 16000, &start, &frames));
        // The same phrases as words, for the desktop's own voice.
        for (int p = 0; p < VOICE_PHRASE_COUNT; p++) EXPECT_FALSE(voice_phrase_text(code, p).empty()) << p;
    }
    int start = 0, frames = 0;
    EXPECT_FALSE(voice_clip_span("xx", 0, 16000, &start, &frames));
    EXPECT_EQ(voice_phrase_text("xx", 0), "");
    // Only round one carries the opening words; round three begins directly with its number.
    EXPECT_EQ(voice_phrase_text("en", VOICE_ROUND_FIRST), "Let's begin. Round one. Breathe deeply, in, and out.");
    EXPECT_EQ(voice_phrase_text("en", VOICE_ROUND_FIRST + 2), "Round three. Breathe deeply, in, and out.");
    EXPECT_EQ(voice_phrase_text("en", VOICE_TIME_FIRST + 1), "One minute");
}

// The desktop's own voice: the phrases go as words, in the interface's
// language, to speech-dispatcher, and no clip plays; where the desktop has no
// speech (its library missing) the built-in clips speak instead. The tones
// stay either way.
TEST_F(VoiceRun, SystemVoiceSpeaksTheWordsOrFallsBackToTheClips) {
    std::vector<std::string> expected;
    for (int round = 0; round < 2; round++)
        for (int p : {VOICE_ROUND_FIRST + round, (int)VOICE_LAST_BREATH, (int)VOICE_HOLD, (int)VOICE_RECOVERY,
                      (int)VOICE_LET_GO})
            expected.push_back(voice_phrase_text("de", p));
    expected.push_back(voice_phrase_text("de", VOICE_SESSION_END));

    // Recording has to be on before the session starts, since the first phrase falls on its first
    // frame.
    speech_record_for_test(true);
    speech_clear_recorded();
    std::snprintf(app->language, sizeof app->language, "de");
    start(GUIDANCE_SYSTEM_VOICE, 2);
    run_to_end(5);
    // Turned off so that the second run really tries to reach the speech library.
    speech_record_for_test(false);
    ASSERT_EQ(app->session.screen, SCREEN_RESULTS);
    EXPECT_TRUE(phrases().empty()) << "no clip while the desktop speaks";
    EXPECT_GT(tones(), 0);
    // Compares the order as well as the words, so a phrase said twice or out of turn fails.
    EXPECT_EQ(speech_recorded(), expected);

    // A library name that does not exist makes loading fail, as on a desktop without speech.
    plat::set_library_file_for_test(plat::LIBRARY_SPEECH, "libvelumo-no-such-speech.so.0");
    speech_stop(); // forget the earlier connection attempt
    // Empties the recorded sounds of the first run and resets the app, language included, which is
    // why the language is set again.
    SetUp();
    std::snprintf(app->language, sizeof app->language, "de");
    start(GUIDANCE_SYSTEM_VOICE, 2);
    run_to_end(5);
    // Two rounds of five phrases and the closing one make 11.
    EXPECT_EQ(phrases().size(), expected.size()) << "the built-in clips instead";
    // Both are global: the real library name is put back and the failed attempt forgotten, so
    // later tests start afresh.
    plat::set_library_file_for_test(plat::LIBRARY_SPEECH, nullptr);
    speech_stop();
}

} // namespace
