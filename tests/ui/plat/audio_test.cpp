// Sounds on the dummy audio device: a wave decoded from memory becomes a
// sound on its own channel; playing again restarts it, other sounds overlap,
// and unloading gives the channel back. Without a device everything is silent.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "plat.h"

namespace {

// A mono 16-bit PCM WAV file of the given length, as bytes.
std::vector<unsigned char> make_wav(int sample_rate, int samples) {
    std::vector<unsigned char> b;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) b.push_back((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](uint16_t v) {
        for (int i = 0; i < 2; i++) b.push_back((v >> (8 * i)) & 0xFF);
    };
    auto tag = [&](const char *t) {
        for (int i = 0; i < 4; i++) b.push_back(static_cast<unsigned char>(t[i]));
    };
    tag("RIFF");
    u32(36 + samples * 2);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(sample_rate);
    u32(sample_rate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(samples * 2);
    for (int i = 0; i < samples; i++) u16(static_cast<uint16_t>((i % 50) * 400));
    return b;
}

TEST(Audio, SoundsPlayRestartOverlapAndStop) {
    plat::init_audio_device();
    ASSERT_TRUE(plat::is_audio_device_ready()) << "the dummy audio driver should open";
    std::vector<unsigned char> wav = make_wav(22050, 22050); // one second
    Wave w = plat::load_wave_from_memory(".wav", wav.data(), static_cast<int>(wav.size()));
    ASSERT_NE(w.data, nullptr);
    EXPECT_GT(w.frameCount, 40000u); // resampled to the device rate
    Sound a = plat::load_sound_from_wave(w);
    Sound b = plat::load_sound_from_wave(w);
    plat::unload_wave(w); // the sounds own their copies
    ASSERT_NE(a.stream, nullptr);
    ASSERT_NE(b.stream, nullptr);

    plat::set_sound_volume(a, 0.5f);
    plat::play_sound(a);
    plat::play_sound(b);
    EXPECT_TRUE(plat::is_sound_playing(a));
    EXPECT_TRUE(plat::is_sound_playing(b)); // overlapping, each on its own channel
    plat::play_sound(a);                    // restart, still one instance
    EXPECT_TRUE(plat::is_sound_playing(a));
    plat::stop_sound(a);
    EXPECT_FALSE(plat::is_sound_playing(a));
    EXPECT_TRUE(plat::is_sound_playing(b));

    plat::unload_sound(b);
    Wave again = plat::load_wave_from_memory(".wav", wav.data(), static_cast<int>(wav.size()));
    Sound c = plat::load_sound_from_wave(again);
    plat::unload_wave(again);
    plat::play_sound(c);
    EXPECT_TRUE(plat::is_sound_playing(c));
    EXPECT_FALSE(plat::is_sound_playing(a));
    plat::unload_sound(a);
    plat::unload_sound(c);

    // Garbage decodes to nothing and plays silently.
    const unsigned char junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    Wave bad = plat::load_wave_from_memory(".ogg", junk, sizeof junk);
    EXPECT_EQ(bad.data, nullptr);
    Sound none = plat::load_sound_from_wave(bad);
    plat::play_sound(none);
    EXPECT_FALSE(plat::is_sound_playing(none));
    plat::close_audio_device();
    EXPECT_FALSE(plat::is_audio_device_ready());
}

} // namespace
