// Sound cues on SDL2_mixer. Each Sound owns one reserved mixer channel, so
// playing it again restarts it from the beginning while other sounds keep
// overlapping. Without an audio device every call is a silent no-op.
//
// SDL_mixer is loaded when the audio device is first opened, not at program
// start: with its decoders it brings in some twenty libraries whose loading
// used to delay the first picture.
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plat_fade.h"
#include "plat_internal.h"

namespace plat {

namespace {

// load_sound_from_wave allocates one per sound and hands it out through Sound::stream. Copies of a
// Sound share the same slot, so unload_sound must run once for all of them.
struct SoundSlot {
    Mix_Chunk *chunk;
    Uint8 *pcm; // owned copy the chunk points into
    int channel;
};

struct Audio {
    // True only from a successful init_audio_device until close_audio_device; the other fields
    // describe a device only during that time.
    bool ready;
    // Rate, format and channel count as read back from the open device, which may differ from what
    // init_audio_device asked for.
    int frequency;
    Uint16 format;
    // Output channels in a frame, 2 for stereo; unrelated to the mixer channels that channel_used
    // tracks.
    int channels;
    std::vector<bool> channel_used; // reserved channels handed to sounds
};

Audio g_audio{};

// This one list makes both the pointer fields of Mixer and the lookups in load_mixer, so a
// function added here gets both. Calls have to go through g_mix: naming a Mix_ function directly
// would tie the program to the library at link time. Mix_GetError needs no entry because it is a
// macro for SDL_GetError.
#define MIXER_FUNCTIONS(X)                                                                                             \
    X(Mix_AllocateChannels)                                                                                            \
    X(Mix_CloseAudio)                                                                                                  \
    X(Mix_FadeOutChannel)                                                                                              \
    X(Mix_FreeChunk)                                                                                                   \
    X(Mix_GetChunk)                                                                                                    \
    X(Mix_HaltChannel)                                                                                                 \
    X(Mix_Init)                                                                                                        \
    X(Mix_LoadWAV_RW)                                                                                                  \
    X(Mix_OpenAudio)                                                                                                   \
    X(Mix_PlayChannel)                                                                                                 \
    X(Mix_Playing)                                                                                                     \
    X(Mix_QuerySpec)                                                                                                   \
    X(Mix_QuickLoad_RAW)                                                                                               \
    X(Mix_Quit)                                                                                                        \
    X(Mix_ReserveChannels)                                                                                             \
    X(Mix_SetPostMix)                                                                                                  \
    X(Mix_VolumeChunk)

struct Mixer {
// decltype takes just the type from the header's declaration and never uses the function, so no
// link reference arises.
#define X(f) decltype(&::f) f = nullptr;
    MIXER_FUNCTIONS(X)
#undef X
};

// Stays loaded once loaded: every Sound made since holds its chunks.
Mixer g_mix;
bool g_mix_loaded = false;

bool load_mixer() {
    if (g_mix_loaded) return true;
    if (!optional_library(LIBRARY_MIXER)) {
        trace_log(LOG_WARNING, "AUDIO: no SDL_mixer; sounds stay silent");
        return false;
    }
    // Filled as a local and copied to g_mix only when every lookup succeeded, so g_mix never holds
    // a half-filled table. After the first missing function, && skips the remaining lookups.
    Mixer m;
    bool complete = true;
#define X(f)                                                                                                           \
    complete = complete && (m.f = reinterpret_cast<decltype(m.f)>(optional_library_function(LIBRARY_MIXER, #f)));
    MIXER_FUNCTIONS(X)
#undef X
    if (!complete) {
        trace_log(LOG_WARNING, "AUDIO: SDL_mixer is incomplete; sounds stay silent");
        return false;
    }
    g_mix = m;
    g_mix_loaded = true;
    return true;
}

int bytes_per_sample(Uint16 format) { return SDL_AUDIO_BITSIZE(format) / 8; }

// Returns the lowest free index, which is also the mixer channel number. With {true, false, true}
// it reuses 1; with three used entries it appends a fourth, returns 3 and raises the mixer's
// channel count to 4.
int take_channel() {
    auto &used = g_audio.channel_used;
    auto it = std::find(used.begin(), used.end(), false);
    int ch = static_cast<int>(it - used.begin());
    if (it == used.end()) {
        used.push_back(true);
        // Reserved channels are never picked by "any free channel" playback.
        g_mix.Mix_AllocateChannels(static_cast<int>(used.size()));
        g_mix.Mix_ReserveChannels(static_cast<int>(used.size()));
    } else {
        *it = true;
    }
    return ch;
}

SoundSlot *slot_of(Sound s) { return static_cast<SoundSlot *>(s.stream); }

// The audio clock: frames mixed since the device opened, counted on the
// mixing thread after each buffer.
std::atomic<long long> g_frames_mixed{0};
int g_frame_bytes = 4;

// len is in bytes: a 4096-byte buffer of 16-bit stereo adds 1024 frames. The counter is atomic
// because audio_frames_mixed may read it from another thread meanwhile.
void count_mixed(void *, Uint8 *, int len) { g_frames_mixed += len / g_frame_bytes; }

} // namespace

namespace detail {

// Makes the next load_mixer look the functions up again; the old pointers stay in g_mix until
// then.
void forget_mixer() { g_mix_loaded = false; }

} // namespace detail

// Does nothing while the device is open. A failure leaves ready false, so a later call tries
// again.
void init_audio_device() {
    if (g_audio.ready) return;
    if (!load_mixer()) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        trace_log(LOG_WARNING, "AUDIO: No audio device (%s); sounds stay silent", SDL_GetError());
        return;
    }
    g_mix.Mix_Init(MIX_INIT_OGG);
    if (g_mix.Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        trace_log(LOG_WARNING, "AUDIO: Could not open the audio device (%s); sounds stay silent", Mix_GetError());
        g_mix.Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    g_mix.Mix_QuerySpec(&g_audio.frequency, &g_audio.format, &g_audio.channels);
    // SDL_mixer opens with channels of its own; dropping them all matches the empty channel_used,
    // and take_channel then grows both in step.
    g_mix.Mix_AllocateChannels(0);
    g_audio.channel_used.clear();
    // Has to be set before count_mixed is installed, since that divides by it on the audio thread.
    // The lower bound of 1 rules out a division by zero.
    g_frame_bytes = std::max(1, bytes_per_sample(g_audio.format) * g_audio.channels);
    g_frames_mixed = 0;
    g_mix.Mix_SetPostMix(count_mixed, nullptr);
    g_audio.ready = true;
    trace_log(LOG_INFO, "AUDIO: Device open, %d Hz, %d channels", g_audio.frequency, g_audio.channels);
}

bool is_audio_device_ready() { return g_audio.ready; }

// The counter keeps its last value after closing, so ready decides whether it is reported; opening
// the device again restarts it at 0.
long long audio_frames_mixed() { return g_audio.ready ? g_frames_mixed.load() : 0; }

int audio_device_rate() { return g_audio.ready ? g_audio.frequency : 0; }

void close_audio_device() {
    if (!g_audio.ready) return;
    g_mix.Mix_HaltChannel(-1);
    g_mix.Mix_CloseAudio();
    g_mix.Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // Also forgets the channel assignments. g_mix stays filled, so unload_sound can still free
    // chunks after the device is closed.
    g_audio = Audio{};
}

// Gives an empty Wave, with null data, on failure or without a device. Otherwise the caller owns
// the samples and releases them with unload_wave.
Wave load_wave_from_memory(const char *file_type, const unsigned char *data, int size) {
    Wave w{};
    if (!g_audio.ready || !data || size <= 0) return w;
    SDL_RWops *rw = SDL_RWFromConstMem(data, size);
    if (!rw) return w;
    // Decoded straight into the device's format, so a Sound is a plain copy.
    // The stream is closed here: SDL_mixer leaves it open when it cannot
    // decode the data, although asked to close it.
    Mix_Chunk *chunk = g_mix.Mix_LoadWAV_RW(rw, 0);
    SDL_RWclose(rw);
    if (!chunk) {
        trace_log(LOG_WARNING, "AUDIO: Could not decode %s sound: %s", file_type ? file_type : "?", Mix_GetError());
        return w;
    }
    int frame_bytes = bytes_per_sample(g_audio.format) * g_audio.channels;
    // malloc(0) may return null, which would look like a failed allocation; one byte keeps an
    // empty sound apart from that.
    auto *pcm = static_cast<Uint8 *>(std::malloc(chunk->alen ? chunk->alen : 1));
    if (pcm && frame_bytes > 0) {
        std::memcpy(pcm, chunk->abuf, chunk->alen);
        w.data = pcm;
        // 176400 bytes of 16-bit stereo, at 4 bytes a frame, are 44100 frames.
        w.frameCount = chunk->alen / frame_bytes;
        w.sampleRate = static_cast<unsigned int>(g_audio.frequency);
        w.sampleSize = static_cast<unsigned int>(SDL_AUDIO_BITSIZE(g_audio.format));
        w.channels = static_cast<unsigned int>(g_audio.channels);
    } else {
        std::free(pcm);
    }
    g_mix.Mix_FreeChunk(chunk);
    return w;
}

void unload_wave(Wave wave) { std::free(wave.data); }

// Copies the samples, so the caller may unload the wave afterwards. Nothing is converted on the
// way to the mixer, so the wave must already have the device's format, as load_wave_from_memory
// produces it.
Sound load_sound_from_wave(Wave wave) {
    Sound s{};
    if (!g_audio.ready || !wave.data || wave.frameCount == 0) return s;
    Uint32 bytes = wave.frameCount * wave.channels * (wave.sampleSize / 8);
    auto *pcm = static_cast<Uint8 *>(std::malloc(bytes));
    if (!pcm) return s;
    std::memcpy(pcm, wave.data, bytes);
    Mix_Chunk *chunk = g_mix.Mix_QuickLoad_RAW(pcm, bytes);
    if (!chunk) {
        std::free(pcm);
        return s;
    }
    // The channel is taken last, so none of the early returns above can leave one marked as used
    // without a sound.
    auto *slot = new SoundSlot{chunk, pcm, take_channel()};
    s.stream = slot;
    s.frameCount = wave.frameCount;
    return s;
}

void unload_sound(Sound sound) {
    SoundSlot *slot = slot_of(sound);
    if (!slot) return;
    if (g_audio.ready) {
        // Halted first, so that the mixer is no longer reading the samples when they are freed
        // below.
        g_mix.Mix_HaltChannel(slot->channel);
        if (slot->channel < static_cast<int>(g_audio.channel_used.size())) g_audio.channel_used[slot->channel] = false;
    }
    g_mix.Mix_FreeChunk(slot->chunk);
    // A chunk made by Mix_QuickLoad_RAW does not own its buffer, so Mix_FreeChunk leaves the
    // samples for this call.
    std::free(slot->pcm);
    delete slot;
}

void play_sound(Sound sound) {
    SoundSlot *slot = slot_of(sound);
    if (!g_audio.ready || !slot) return;
    // Playing on the sound's own channel cuts its previous run short.
    g_mix.Mix_PlayChannel(slot->channel, slot->chunk, 0);
}

void stop_sound(Sound sound) {
    SoundSlot *slot = slot_of(sound);
    if (g_audio.ready && slot) g_mix.Mix_HaltChannel(slot->channel);
}

void fade_out_sound(Sound sound, int ms) {
    SoundSlot *slot = slot_of(sound);
    if (!g_audio.ready || !slot || !g_mix.Mix_Playing(slot->channel)) return;
    // With no time to fade over, the sound is cut at once.
    if (ms <= 0) {
        g_mix.Mix_HaltChannel(slot->channel);
        return;
    }
    g_mix.Mix_FadeOutChannel(slot->channel, ms);
}

bool is_sound_playing(Sound sound) {
    SoundSlot *slot = slot_of(sound);
    // A busy channel is not enough: the chunk on it must also be this sound's own.
    return g_audio.ready && slot && g_mix.Mix_Playing(slot->channel) &&
           g_mix.Mix_GetChunk(slot->channel) == slot->chunk;
}

void set_sound_volume(Sound sound, float volume) {
    SoundSlot *slot = slot_of(sound);
    if (!slot) return;
    if (!(volume >= 0.0f)) volume = 0.0f; // NaN too
    volume = std::min(volume, 1.0f);
    // The volume is kept in the chunk, so it also holds for later plays. 0.5 becomes 64 on the
    // mixer's scale of 0 to 128.
    g_mix.Mix_VolumeChunk(slot->chunk, static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)));
}

} // namespace plat
