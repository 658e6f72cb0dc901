// A breath-hold table guided by the voice alone, as heard with eyes closed:
// run on the real frame function with SDL's disk audio driver, which writes
// every mixed frame to a file, and with the session clock taken from the
// audio device's own clock, so the table's rests and holds lie in the
// capture where a listener hears them. The phrases are then found in the
// capture by correlation: "ten seconds" must come ten seconds before each
// "hold", measured on the capture's timeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/audio_match.h"
#include "data/data.h"
#include "session/session_clock.h"
#include "session/voice.h"
#include "tables/table_plan.h"
#include "tables/tables_screen.h"
#include "ui/fixture/fixture.h"
#include "ui/fixture/prepared_settings.h"

namespace {

// Until the device has mixed `frame` frames (at most five seconds: a device
// that stopped fails the test by its missing sound, not by hanging).
void wait_for_audio(long long frame) {
    for (int ms = 0; ms < 5000 && plat::audio_frames_mixed() < frame; ms++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

double audio_clock() {
    const int rate = plat::audio_device_rate();
    return rate > 0 ? (double)plat::audio_frames_mixed() / rate : 0.0;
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

// The phrase's first 80 ms after its fade-in, as the device was given it.
std::vector<float> reference(int phrase, int rate, int *channels) {
    const std::vector<int16_t> clip = voice_device_pcm(phrase, channels);
    std::vector<float> ref;
    for (size_t i = (size_t)rate / 200; i < (size_t)(rate / 200 + rate * 80 / 1000) && i * *channels < clip.size(); i++)
        ref.push_back((float)clip[i * *channels]);
    return ref;
}

} // namespace

TEST(TablesVoice, TenSecondsIsSaidTenSecondsBeforeEachHold) {
    char dir_tmpl[] = "/tmp/velumo-tables-voice-XXXXXX";
    ASSERT_NE(mkdtemp(dir_tmpl), nullptr);
    const std::string capture_path = std::string(dir_tmpl) + "/capture.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture_path.c_str(), 1);
    ui::start_app();
    ui::write_settings(ui::PreparedSettings{});
    ui::restart_app();
    AppState *app = ui::app();
    app->guidance = GUIDANCE_VOICE;
    app->tables_safety_seen = TABLE_SAFETY_VERSION;
    for (int i = 0; i < 2000000 && !(app->audio_ready && voice_ready(app)); i++) ui::run_frames(1);
    ASSERT_TRUE(app->audio_ready) << "the disk driver gives a device";
    ASSERT_TRUE(voice_ready(app));
    const int rate = plat::audio_device_rate();
    ASSERT_GT(rate, 0);

    // Two steps of eleven seconds' rest and hold, based on a test of today.
    const char *test = "kind max\nbest 90\nfinished 1\nstep 120 120 0 90 stopped -\n";
    ASSERT_EQ(data_save_table(test, std::strlen(test), nullptr, 0), 1);
    table_set_short_plan("2x11");
    session_set_clock(audio_clock);
    tables_open(app);
    ui::click(160, 527); // Start
    ASSERT_EQ(tables_step_for_test(nullptr), 0);
    // Each frame waits for the device to have mixed its 1/60 s, as the
    // program's 60 frames a second would.
    long long next = plat::audio_frames_mixed();
    for (int i = 0; i < 60 * 80 && tables_step_for_test(nullptr) >= 0; i++) {
        next = std::max(next, plat::audio_frames_mixed()) + rate / 60;
        wait_for_audio(next);
        ui::run_frames(1);
    }
    EXPECT_LT(tables_step_for_test(nullptr), 0) << "the table ran to its end";
    wait_for_audio(plat::audio_frames_mixed() + rate); // the last words heard out
    int channels = 0;
    const std::vector<float> soon = reference(VOICE_TEN_SECONDS, rate, &channels);
    const std::vector<float> hold = reference(VOICE_TABLE_HOLD, rate, &channels);
    ASSERT_FALSE(soon.empty());
    ASSERT_FALSE(hold.empty());
    session_set_clock(nullptr);
    table_set_short_plan(nullptr);
    plat::close_audio_device();
    app->audio_ready = 0;
    const std::vector<int16_t> capture = read_capture(capture_path);
    ASSERT_FALSE(capture.empty());
    const long long frames = (long long)capture.size() / channels;

    // Each "ten seconds", then the "hold" after it: ten seconds apart within
    // the device's mixing step and a frame.
    long long from = 0;
    for (int step = 0; step < 2; step++) {
        SCOPED_TRACE(step);
        const AudioMatch warned = audio_find(capture, channels, soon, from, frames);
        ASSERT_GT(warned.score, 0.9) << "the ten-seconds phrase is said";
        const AudioMatch held = audio_find(capture, channels, hold, warned.at + 9 * rate, warned.at + 11 * rate);
        ASSERT_GT(held.score, 0.9) << "the hold is announced after it";
        const double apart = (double)(held.at - warned.at) / rate;
        EXPECT_NEAR(apart, 10.0, 0.06) << "seconds between the warning and the hold";
        std::printf("step %d: \"ten seconds\" at %.3f s, \"hold\" at %.3f s of the capture: %.3f s apart\n", step + 1,
                    (double)warned.at / rate, (double)held.at / rate, apart);
        from = held.at + rate;
    }
    // A third warning would match as the two did (above 0.9); a later phrase
    // that shares a word with it ("thirty seconds") comes to about 0.7.
    EXPECT_LT(audio_find(capture, channels, soon, from, frames).score, 0.85) << "said before each hold, no more";
    unsetenv("SDL_DISKAUDIOFILE");
    if (const char *keep = std::getenv("VELUMO_VOICE_CAPTURE")) std::rename(capture_path.c_str(), keep);
    std::remove(capture_path.c_str());
    rmdir(dir_tmpl);
}
