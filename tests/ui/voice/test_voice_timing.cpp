// The voice as it reaches the audio device: short sessions in each guidance
// mode run on the real frame function with SDL's disk audio driver, which
// writes every mixed frame to a file. The frames are held to the audio's own
// clock (a frame waits for the device to have mixed its 1/60 s), so the
// phases lie apart in the captured sound as they would for a listener. For
// each change of phase the test notes the audio clock on the frame the engine
// changed, then finds the phrase's clip in the capture by correlation: it
// must begin within 30 ms of that point, and only in the modes that speak.
// The audio clock counts the frames the mixer made; the capture begins with
// the silence SDL wrote while the device opened (a buffer or several on a
// busy machine), so the clock is placed on the capture's own timeline by a
// marker played before the sessions and found in the capture.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "assets.h"
#include "common/audio_match.h"
#include "session/cues.h"
#include "session/engine.h"
#include "session/voice.h"
#include "ui/fixture/fixture.h"
#include "ui/fixture/prepared_settings.h"
#include "ui/session/session_driver.h"

namespace {

struct Moment {
    int phrase;
    long long clock; // device frames mixed before the frame that changed phase
    int guidance;
};

std::vector<Moment> g_moments;

// Until the device has mixed `frame` frames (at most five seconds: a device
// that stopped fails the test by its missing sound, not by hanging).
void wait_for_audio(long long frame) {
    for (int ms = 0; ms < 5000 && plat::audio_frames_mixed() < frame; ms++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// One frame; when it changed phase, the phrase due then is noted with the
// audio clock when its sounds were played, and the next frame waits until the device
// is 100 ms (260 under the tones) further on: room for the phrase to be recognised before a next
// one could cut it. With `paced` the frame first waits for the device to
// reach the frame's own place in time, as the program's 60 frames a second
// would (where the audio's length matters: a call-out waits for quiet).
constexpr int kGapMs = 100;
constexpr int kGapUnderTonesMs = 260;
constexpr int kRefMs = 60, kRefUnderTonesMs = 200;

// The audio clock when the frame's first sound was handed to the device: the
// frame's work before the engine's step (drawing) may take a while on a busy
// machine, and the phase changes in that step, just before the cues play.
long long g_play_clock = -1;

void play_and_note_clock(Sound sound, float volume) {
    if (g_play_clock < 0) g_play_clock = plat::audio_frames_mixed();
    plat::stop_sound(sound);
    plat::set_sound_volume(sound, volume);
    plat::play_sound(sound);
}

void frame(int guidance, bool paced = false, void (*action)() = nullptr) {
    static long long next = 0;
    const int rate = plat::audio_device_rate();
    if (paced) {
        next = std::max(next, plat::audio_frames_mixed()) + rate / 60;
        wait_for_audio(next);
    }
    long long clock = plat::audio_frames_mixed();
    g_play_clock = -1;
    const BreathState before = ui::app()->session;
    const int callouts = ui::app()->callouts_made;
    if (action) action();
    ui::run_frames(1);
    const BreathState &now = ui::app()->session;
    int phrase = VOICE_NONE;
    if (before.screen != SCREEN_SESSION && now.screen == SCREEN_SESSION)
        phrase = VOICE_ROUND_FIRST;
    else if (before.screen == SCREEN_SESSION && now.screen == SCREEN_RESULTS)
        phrase = VOICE_SESSION_END;
    else if (now.phase == PHASE_EXHALE_HOLD && ui::app()->callouts_made > callouts)
        phrase = VOICE_TIME_FIRST + callouts;
    else if (before.phase != now.phase && now.phase == PHASE_EXHALE_HOLD)
        phrase = VOICE_HOLD;
    else if (before.phase != now.phase && now.phase == PHASE_INHALE_HOLD)
        phrase = VOICE_RECOVERY;
    else if (before.phase == PHASE_INHALE_HOLD && now.phase == PHASE_EXHALE)
        phrase = VOICE_LET_GO;
    else if (before.round != now.round)
        phrase = VOICE_ROUND_FIRST + now.round;
    else if (now.phase == PHASE_BREATHE && counter3_parse(&now.counter) == 14 && counter3_parse(&before.counter) == 13)
        phrase = VOICE_LAST_BREATH;
    if (phrase == VOICE_NONE) return;
    if (g_play_clock >= 0) clock = g_play_clock;
    g_moments.push_back(Moment{phrase, clock, guidance});
    // Under the tones a phrase is recognised by a longer piece of it.
    int gap = guidance == GUIDANCE_VOICE_AND_TONES ? kGapUnderTonesMs : kGapMs;
    // Listening by hand: VELUMO_VOICE_GAP_MS lets each phrase be heard out.
    if (const char *g = std::getenv("VELUMO_VOICE_GAP_MS")) gap = std::max(gap, std::atoi(g));
    if (guidance_has_voice(guidance)) wait_for_audio(clock + (long long)rate * gap / 1000);
}

// The skip button's work, then the frame that follows it.
void skip(int guidance) {
    frame(guidance, false, [] { session_skip(ui::app()); });
}

// A session of two rounds with every kind of phrase, walked quickly: skips
// where the engine would wait, and one breath before the last.
void short_session(int guidance) {
    AppState *app = ui::app();
    BreathState &s = app->session;
    // Nothing of the last session sounds on into this one (a phrase stopped
    // fades out over 25 ms).
    voice_stop();
    for (const Sound &tone : app->cue_sounds) plat::stop_sound(tone);
    wait_for_audio(plat::audio_frames_mixed() + plat::audio_device_rate() / 20);
    app->guidance = guidance;
    s.screen = SCREEN_HOME;
    frame(guidance, false, [] { session_start(ui::app()); }); // round one, on the session's first frame
    skip(guidance);                                           // to breathing
    counter3_format(&s.counter, 13);
    s.direction = 1;
    s.step = 0;
    for (int i = 0; i < 400 && counter3_parse(&s.counter) != 14; i++) frame(guidance);
    skip(guidance); // to the hold
    if (guidance == GUIDANCE_VOICE) {
        // Thirty seconds later: the call-out, once "hold" has been said.
        ui::advance_clock(30.0);
        for (int i = 0; i < 600 && app->callouts_made == 0; i++) frame(guidance, true);
        EXPECT_EQ(app->callouts_made, 1) << "the call-out waits for quiet, then comes";
    }
    skip(guidance); // recovery breath
    skip(guidance); // let go
    for (int i = 0; i < 400 && s.round == 0; i++) frame(guidance);
    skip(guidance); // to breathing
    skip(guidance); // to the hold
    skip(guidance); // recovery breath
    skip(guidance); // let go
    for (int i = 0; i < 400 && s.screen == SCREEN_SESSION; i++) frame(guidance);
    EXPECT_NE(s.screen, SCREEN_SESSION);
}

// A marker on the audio clock: a short full-scale burst, played at a known
// clock reading (no buffer mixed between the readings before and after it).
struct Marker {
    Sound sound{};
    std::vector<int16_t> pcm;
    long long clock = -1;
};

void play_marker(Marker *m) {
    const int rate = plat::audio_device_rate();
    int channels = 2;
    m->pcm.assign((size_t)(rate / 200) * channels, 20000);
    Wave w{};
    w.frameCount = (unsigned)(rate / 200);
    w.sampleRate = (unsigned)rate;
    w.sampleSize = 16;
    w.channels = (unsigned)channels;
    w.data = m->pcm.data();
    m->sound = plat::load_sound_from_wave(w);
    for (int tries = 0; tries < 100 && m->clock < 0; tries++) {
        long long before = plat::audio_frames_mixed();
        plat::set_sound_volume(m->sound, 1.0f);
        plat::play_sound(m->sound);
        if (plat::audio_frames_mixed() == before) {
            m->clock = before;
        } else {
            plat::stop_sound(m->sound);
            wait_for_audio(plat::audio_frames_mixed() + rate / 20); // let the half-heard burst pass
        }
    }
    wait_for_audio(plat::audio_frames_mixed() + rate / 20);
}

// Capture frames ahead of the clock: where the marker lies in the capture
// less where the clock said it was played. -1 when it is not found.
long long capture_offset(const std::vector<int16_t> &capture, int channels, const Marker &m) {
    if (m.clock < 0) return -1;
    for (size_t i = 0; i + 1 < capture.size(); i += (size_t)channels)
        if (capture[i] > 15000) return (long long)(i / (size_t)channels) - m.clock;
    return -1;
}

// The loudest sample of the capture's frames [from, to).
int peak(const std::vector<int16_t> &capture, int channels, long long from, long long to) {
    int top = 0;
    for (long long f = std::max(0LL, from); f < to && (size_t)(f * channels) < capture.size(); f++)
        top = std::max(top, std::abs((int)capture[(size_t)(f * channels)]));
    return top;
}

std::vector<int16_t> read_capture(const std::string &path) {
    std::vector<int16_t> out;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    int16_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, sizeof buf[0], 4096, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

// For listening by hand: VELUMO_VOICE_LANGUAGE picks the language (English
// by default), VELUMO_VOICE_CAPTURE names a place to keep the capture (16-bit
// stereo at the device's rate) and VELUMO_VOICE_GAP_MS spaces the phrases.
const char *test_language() {
    const char *code = std::getenv("VELUMO_VOICE_LANGUAGE");
    return code && code[0] ? code : "en";
}

TEST(VoiceTiming, EachPhraseStartsWithinThirtyMillisecondsOfItsPhase) {
    char dir_tmpl[] = "/tmp/velumo-voice-XXXXXX";
    ASSERT_NE(mkdtemp(dir_tmpl), nullptr);
    const std::string capture_path = std::string(dir_tmpl) + "/capture.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture_path.c_str(), 1);
    plat::close_audio_device(); // one another test left open writes elsewhere
    if (ui::app()) ui::app()->audio_ready = 0;
    ui::start_app();
    ui::PreparedSettings settings;
    settings.speed = 12;
    settings.rounds = 2;
    settings.breaths = 15;
    settings.pause = 1;
    settings.progressive = 0;
    settings.language = test_language();
    ui::write_settings(settings);
    ui::restart_app();
    ui::app()->guidance = GUIDANCE_VOICE;
    cue_set_player_for_test(play_and_note_clock);
    // The device opens and the clips decode beside the first frames.
    for (int i = 0; i < 2000000 && !(ui::app()->audio_ready && voice_ready(ui::app())); i++) ui::run_frames(1);
    ASSERT_TRUE(ui::app()->audio_ready) << "the disk driver gives a device";
    ASSERT_TRUE(voice_ready(ui::app()));
    const int rate = plat::audio_device_rate();
    ASSERT_GT(rate, 0);
    Marker marker;
    play_marker(&marker);
    ASSERT_GE(marker.clock, 0) << "the marker was played between two buffers";

    // English runs every mode; each other language (one run each, chosen by
    // VELUMO_VOICE_LANGUAGE) the voice alone, which is what a listener with
    // closed eyes follows, and where every clip is found exactly.
    const bool every_mode = std::string(test_language()) == "en";
    std::vector<int> modes = {GUIDANCE_VOICE};
    if (every_mode) modes = {GUIDANCE_VOICE_AND_TONES, GUIDANCE_VOICE, GUIDANCE_TONES, GUIDANCE_SILENT};
    for (int guidance : modes) {
        SCOPED_TRACE(guidance);
        short_session(guidance);
    }
    const long long settle = plat::audio_frames_mixed() + rate / 10;
    wait_for_audio(settle);
    // The phrases as the device was given them, for the correlation.
    std::vector<std::vector<int16_t>> played(VOICE_PHRASE_COUNT);
    int channels = 0;
    for (int p = 0; p < VOICE_PHRASE_COUNT; p++) played[p] = voice_device_pcm(p, &channels);
    ASSERT_GT(channels, 0);
    cue_set_player_for_test(nullptr);
    plat::close_audio_device();
    ui::app()->audio_ready = 0;
    std::vector<int16_t> capture = read_capture(capture_path);
    ASSERT_FALSE(capture.empty());
    plat::unload_sound(marker.sound);
    // The phases' clock readings on the capture's own timeline.
    const long long offset = capture_offset(capture, channels, marker);
    ASSERT_GE(offset, 0) << "the marker is in the capture";
    for (Moment &m : g_moments) m.clock += offset;

    int spoken = 0;
    const long long limit = rate * 30 / 1000;
    // The clip is recognised from 30 ms into it on: before then the phrase it
    // took over from may still be fading out.
    const long long lead = rate * 30 / 1000;
    for (const Moment &m : g_moments) {
        SCOPED_TRACE("guidance " + std::to_string(m.guidance) + " phrase " + std::to_string(m.phrase));
        // The clip's beginning, after its fade-in.
        const std::vector<int16_t> &clip = played[m.phrase];
        const int ref_ms = m.guidance == GUIDANCE_VOICE_AND_TONES ? kRefUnderTonesMs : kRefMs;
        std::vector<float> ref;
        for (size_t i = (size_t)lead; i < (size_t)(lead + rate * ref_ms / 1000) && i * channels < clip.size(); i++)
            ref.push_back((float)clip[i * channels]);
        if (m.guidance == GUIDANCE_VOICE) {
            // Alone, the clip is found as it was played, from 100 ms before
            // its moment to 200 ms after.
            AudioMatch match = audio_best_match(capture, channels, ref, m.clock - rate / 10, m.clock + rate / 5);
            EXPECT_GT(match.score, 0.9) << "the clip near its moment";
            long long delay = match.at - lead - m.clock;
            // A frame or two either way is the rounding of the clip's place.
            EXPECT_GE(delay, -2) << "not before its moment";
            EXPECT_LE(delay, limit) << "delay " << delay * 1000 / rate << " ms";
            spoken++;
        } else if (m.guidance == GUIDANCE_VOICE_AND_TONES) {
            // Under the tones (the bell of the last breath is as loud as the
            // voice) it is looked for only where it must begin.
            AudioMatch match = audio_best_match(capture, channels, ref, m.clock + lead - 2, m.clock + lead + limit + 3);
            EXPECT_GT(match.score, 0.3) << "the clip at its moment";
            long long delay = match.at - lead - m.clock;
            // A frame or two either way is the rounding of the clip's place.
            EXPECT_GE(delay, -2) << "not before its moment";
            EXPECT_LE(delay, limit) << "delay " << delay * 1000 / rate << " ms";
            spoken++;
        } else {
            AudioMatch match = audio_best_match(capture, channels, ref, m.clock + lead - 2, m.clock + lead + limit + 3);
            EXPECT_LT(match.score, 0.6) << "no voice in this mode";
        }
    }
    EXPECT_EQ(spoken, (every_mode ? 2 : 1) * 10 + 1) << "every phrase of the voice sessions was looked for";
    unsetenv("SDL_DISKAUDIOFILE");
    if (const char *keep = std::getenv("VELUMO_VOICE_CAPTURE")) std::rename(capture_path.c_str(), keep);
    std::remove(capture_path.c_str());
    rmdir(dir_tmpl);
}

// Leaving a session early silences its phrase at once (a fade of a few
// milliseconds, no click), and the volume moved to 0 silences the phrase
// speaking: both heard in the capture, from the clock reading of the frame
// that did it, on the capture's timeline.
TEST(VoiceCapture, LeavingEarlyAndVolumeZeroSilenceThePhraseSpeaking) {
    char dir_tmpl[] = "/tmp/velumo-voice-XXXXXX";
    ASSERT_NE(mkdtemp(dir_tmpl), nullptr);
    const std::string capture_path = std::string(dir_tmpl) + "/capture.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture_path.c_str(), 1);
    plat::close_audio_device(); // one another test left open writes elsewhere
    if (ui::app()) ui::app()->audio_ready = 0;
    ui::start_app();
    ui::PreparedSettings settings;
    settings.language = "en";
    ui::write_settings(settings);
    ui::restart_app();
    AppState *app = ui::app();
    app->guidance = GUIDANCE_VOICE;
    for (int i = 0; i < 2000000 && !(app->audio_ready && voice_ready(app)); i++) ui::run_frames(1);
    ASSERT_TRUE(app->audio_ready && voice_ready(app));
    const int rate = plat::audio_device_rate();
    Marker marker;
    play_marker(&marker);
    ASSERT_GE(marker.clock, 0);

    // The opening phrase (some five seconds) is cut one second in by the way
    // the leave dialog ends a session.
    app->sound_volume = 100;
    frame(GUIDANCE_VOICE, false, [] { session_start(ui::app()); });
    wait_for_audio(plat::audio_frames_mixed() + rate);
    app_request(app, REQUEST_RESTART);
    ui::run_frames(1);
    ASSERT_EQ(app->session.screen, SCREEN_HOME);
    const long long left = plat::audio_frames_mixed();
    wait_for_audio(left + rate);

    // Again, with the volume moved to 0 half a second in.
    app->guidance = GUIDANCE_VOICE;
    frame(GUIDANCE_VOICE, false, [] { session_start(ui::app()); });
    wait_for_audio(plat::audio_frames_mixed() + rate / 2);
    app->sound_volume = 0;
    ui::run_frames(1);
    const long long muted = plat::audio_frames_mixed();
    wait_for_audio(muted + rate);
    app->session.screen = SCREEN_HOME;
    ui::run_frames(1);

    int channels = 0;
    (void)voice_device_pcm(VOICE_ROUND_FIRST, &channels);
    ASSERT_GT(channels, 0);
    plat::close_audio_device();
    app->audio_ready = 0;
    std::vector<int16_t> capture = read_capture(capture_path);
    plat::unload_sound(marker.sound);
    const long long offset = capture_offset(capture, channels, marker);
    ASSERT_GE(offset, 0) << "the marker is in the capture";
    // Loud before; silent once the fade (25 ms) is over, for the second the
    // rest of the phrase would have taken.
    const int fade = rate * 30 / 1000;
    EXPECT_GT(peak(capture, channels, left + offset - rate / 2, left + offset), 3000) << "the phrase was speaking";
    EXPECT_LT(peak(capture, channels, left + offset + fade, left + offset + rate), 33)
        << "nothing of the phrase over the home screen";
    EXPECT_GT(peak(capture, channels, muted + offset - rate / 4, muted + offset), 3000) << "the phrase was speaking";
    EXPECT_LT(peak(capture, channels, muted + offset, muted + offset + rate), 33) << "silent at volume 0";
    unsetenv("SDL_DISKAUDIOFILE");
    std::remove(capture_path.c_str());
    rmdir(dir_tmpl);
}

// The phrases of a language are decoded on a worker thread while frames go
// on (and again on a worker when the language changes); the frame thread
// takes them over only once the worker is done. Also run under
// ThreadSanitizer. Defined after the timing test, which needs the disk
// driver for the device it opens first.
bool run_until_ready(int limit) {
    for (int i = 0; i < limit && !(ui::app()->audio_ready && voice_ready(ui::app())); i++) ui::run_frames(1);
    return ui::app()->audio_ready && voice_ready(ui::app());
}

TEST(VoiceDecode, PhrasesDecodeBesideTheFramesAndAgainForANewLanguage) {
    ui::start_app();
    ui::PreparedSettings settings;
    settings.language = "de";
    ui::write_settings(settings);
    ui::restart_app();
    ui::app()->guidance = GUIDANCE_VOICE_AND_TONES;
    ASSERT_TRUE(run_until_ready(1000000)) << "the German phrases were decoded";
    int channels = 0;
    for (int p = 0; p < VOICE_PHRASE_COUNT; p++) EXPECT_FALSE(voice_device_pcm(p, &channels).empty()) << p;
    // The words kept beside the German clips are German, and another
    // language asked for meanwhile gets its own.
    EXPECT_EQ(voice_phrase_text("de", VOICE_HOLD), "Und halten. Entspann dich.");
    EXPECT_EQ(voice_phrase_text("en", VOICE_HOLD), "And hold. Relax.");

    std::snprintf(ui::app()->language, sizeof ui::app()->language, "%s", "ja");
    EXPECT_FALSE(voice_ready(ui::app())) << "the German phrases are not taken for Japanese";
    ASSERT_TRUE(run_until_ready(1000000)) << "the Japanese phrases were decoded";
    for (int p = 0; p < VOICE_PHRASE_COUNT; p++) EXPECT_FALSE(voice_device_pcm(p, &channels).empty()) << p;
    EXPECT_EQ(voice_phrase_text("ja", VOICE_LET_GO), "はいて。");
    EXPECT_EQ(voice_phrase_text("de", VOICE_HOLD), "Und halten. Entspann dich.");
    plat::close_audio_device();
    ui::app()->audio_ready = 0;
}

} // namespace
