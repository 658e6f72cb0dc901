// The phrases of a language are decoded on a worker thread while frames go
// on (and again on a worker when the language changes); the frame thread
// takes them over only once the worker is done. Run under ThreadSanitizer
// too.
#include <gtest/gtest.h>

#include <cstdio>

#include "session/voice.h"
#include "ui/fixture/fixture.h"
#include "ui/fixture/prepared_settings.h"

namespace {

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

    std::snprintf(ui::app()->language, sizeof ui::app()->language, "%s", "ja");
    EXPECT_FALSE(voice_ready(ui::app())) << "the German phrases are not taken for Japanese";
    ASSERT_TRUE(run_until_ready(1000000)) << "the Japanese phrases were decoded";
    for (int p = 0; p < VOICE_PHRASE_COUNT; p++) EXPECT_FALSE(voice_device_pcm(p, &channels).empty()) << p;
}

} // namespace
