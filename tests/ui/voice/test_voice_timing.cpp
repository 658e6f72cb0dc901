// The voice as it reaches the audio device: short sessions in each guidance
// mode run on the real frame function with SDL's disk audio driver, which
// writes every mixed frame to a file. The frames are held to the audio's own
// clock (a frame waits for the device to have mixed its 1/60 s), so the
// phases lie apart in the captured sound as they would for a listener. For
// each change of phase the test notes the audio clock on the frame the engine
// changed, then finds the phrase's clip in the capture by correlation: it
// must begin within 30 ms of that point, and only in the modes that speak.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "assets.h"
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

// One frame, after the device has mixed up to the frame's place in time; the
// phrase due on it, judged from the change the frame made.
void paced_frame(int guidance) {
    static long long next = 0;
    const int rate = plat::audio_device_rate();
    long long clock = plat::audio_frames_mixed();
    if (next < clock) next = clock;
    next += rate / 60;
    for (int spin = 0; spin < 20000000 && plat::audio_frames_mixed() < next; spin++) SDL_Delay(1);
    clock = plat::audio_frames_mixed();
    const BreathState before = ui::app()->session;
    const int callouts = ui::app()->callouts_made;
    ui::run_frames(1);
    const BreathState &now = ui::app()->session;
    int phrase = VOICE_NONE;
    if (before.screen == SCREEN_SESSION && now.screen == SCREEN_RESULTS)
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
    if (phrase != VOICE_NONE) g_moments.push_back(Moment{phrase, clock, guidance});
}

void paced_frames(int n, int guidance) {
    for (int i = 0; i < n; i++) paced_frame(guidance);
}

void skip(int guidance) {
    // The skip button's work, on the frame that follows.
    session_skip(ui::app());
    paced_frame(guidance);
}

// A session of two rounds with every kind of phrase, walked quickly: skips
// where the engine would wait, and one breath before the last.
void short_session(int guidance) {
    AppState *app = ui::app();
    app->guidance = guidance;
    app->session.screen = SCREEN_HOME;
    session_start(app);
    const int gap = 14; // frames between moments: room to recognise each phrase
    // The first frame of the session announces round one.
    g_moments.push_back(Moment{VOICE_ROUND_FIRST, plat::audio_frames_mixed(), guidance});
    ui::run_frames(1);
    paced_frames(gap, guidance);
    skip(guidance); // to breathing
    BreathState &s = app->session;
    counter3_format(&s.counter, 13);
    s.direction = 1;
    s.step = 0;
    for (int i = 0; i < 400 && counter3_parse(&s.counter) != 14; i++) paced_frame(guidance);
    paced_frames(gap, guidance);
    skip(guidance); // to the hold
    if (guidance_has_voice(guidance)) {
        // Thirty seconds later: the call-out, once "hold" has been said.
        ui::advance_clock(30.0);
        for (int i = 0; i < 600 && app->callouts_made == 0; i++) paced_frame(guidance);
        EXPECT_EQ(app->callouts_made, 1) << "the call-out waits for quiet, then comes";
    }
    paced_frames(gap, guidance);
    skip(guidance); // recovery breath
    paced_frames(gap, guidance);
    skip(guidance); // let go
    for (int i = 0; i < 400 && s.round == 0; i++) paced_frame(guidance);
    paced_frames(gap, guidance);
    skip(guidance); // to breathing
    paced_frames(gap, guidance);
    skip(guidance); // to the hold
    paced_frames(gap, guidance);
    skip(guidance);
    paced_frames(gap, guidance);
    skip(guidance);
    for (int i = 0; i < 400 && s.screen == SCREEN_SESSION; i++) paced_frame(guidance);
    paced_frames(gap, guidance);
    ASSERT_EQ(s.screen, SCREEN_RESULTS);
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

// The best normalised correlation of ref (mono) with the capture's left
// channel over frames [from, to); its place in *at.
double best_match(const std::vector<int16_t> &capture, int channels, const std::vector<float> &ref, long long from,
                  long long to, long long *at) {
    double ref_energy = 0;
    for (float v : ref) ref_energy += (double)v * v;
    double best = 0;
    const long long frames = (long long)capture.size() / channels;
    for (long long lag = std::max(0LL, from); lag < to && lag + (long long)ref.size() <= frames; lag++) {
        double dot = 0, energy = 0;
        for (size_t i = 0; i < ref.size(); i++) {
            double c = capture[(size_t)(lag + (long long)i) * channels];
            dot += c * ref[i];
            energy += c * c;
        }
        if (energy <= 0 || ref_energy <= 0) continue;
        double score = dot / std::sqrt(energy * ref_energy);
        if (score > best) {
            best = score;
            *at = lag;
        }
    }
    return best;
}

// For listening by hand: VELUMO_VOICE_LANGUAGE picks the language (English
// by default) and VELUMO_VOICE_CAPTURE names a place to keep the capture.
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
    // The device opens and the clips decode beside the first frames.
    for (int i = 0; i < 2000000 && !(ui::app()->audio_ready && voice_ready(ui::app())); i++) ui::run_frames(1);
    ASSERT_TRUE(ui::app()->audio_ready) << "the disk driver gives a device";
    ASSERT_TRUE(voice_ready(ui::app()));
    const int rate = plat::audio_device_rate();
    ASSERT_GT(rate, 0);

    for (int guidance : {GUIDANCE_VOICE_AND_TONES, GUIDANCE_VOICE, GUIDANCE_TONES, GUIDANCE_SILENT}) {
        SCOPED_TRACE(guidance);
        short_session(guidance);
    }
    // The clips as they were decoded for the device, for the correlation.
    const std::string ogg_path = std::string("assets/voice/") + test_language() + ".ogg";
    const AssetEntry *ogg = kovra_asset_find(ogg_path.c_str());
    ASSERT_NE(ogg, nullptr);
    Wave whole = plat::load_wave_from_memory(".ogg", ogg->data, (int)ogg->size);
    ASSERT_NE(whole.data, nullptr);
    const int channels = (int)whole.channels;
    const long long settle = plat::audio_frames_mixed() + rate / 10;
    for (int i = 0; i < 2000000 && plat::audio_frames_mixed() < settle; i++) SDL_Delay(1);
    plat::close_audio_device();
    ui::app()->audio_ready = 0;
    std::vector<int16_t> capture = read_capture(capture_path);
    ASSERT_FALSE(capture.empty());

    int spoken = 0;
    const long long limit = rate * 30 / 1000;
    for (const Moment &m : g_moments) {
        SCOPED_TRACE("guidance " + std::to_string(m.guidance) + " phrase " + std::to_string(m.phrase));
        int start = 0, frames = 0;
        ASSERT_TRUE(voice_clip_span(test_language(), m.phrase, rate, &start, &frames));
        // The clip's first 60 ms, after its fade-in.
        std::vector<float> ref;
        for (int i = rate / 200; i < rate / 200 + rate * 60 / 1000 && i < frames; i++)
            ref.push_back((float)static_cast<int16_t *>(whole.data)[(size_t)(start + i) * channels]);
        long long at = -1;
        double score = best_match(capture, channels, ref, m.clock - rate / 10, m.clock + rate / 5, &at);
        if (guidance_has_voice(m.guidance)) {
            ASSERT_GT(score, 0.8) << "the clip is in the capture near its moment";
            long long delay = at - rate / 200 - m.clock;
            EXPECT_GE(delay, 0) << "not before its moment";
            EXPECT_LE(delay, limit) << "delay " << delay * 1000 / rate << " ms";
            spoken++;
        } else {
            EXPECT_LT(score, 0.5) << "no voice in this mode";
        }
    }
    EXPECT_GE(spoken, 2 * 11) << "every phrase of both voice sessions was looked for";
    plat::unload_wave(whole);
    unsetenv("SDL_DISKAUDIOFILE");
    if (const char *keep = std::getenv("VELUMO_VOICE_CAPTURE")) std::rename(capture_path.c_str(), keep);
    std::remove(capture_path.c_str());
    rmdir(dir_tmpl);
}

} // namespace
