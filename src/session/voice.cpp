// Spoken guidance. Which phrase is due is decided from state changes alone,
// like the cue tones (cues.cpp), so a phrase is said once, on the frame its
// moment comes. The clips of one language are one compiled-in Ogg stream;
// decoding it takes longer than a frame may, so a worker thread does it, and
// the frame that finds it finished takes the result over. A phrase due
// before then is said as soon as the clips are ready: late, never lost.
#include "session/voice.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "assets.h"
#include "plat_fade.h"
#include "session/cues.h"
#include "session/engine.h"
#include "speech/speech.h"

namespace {

// The clips are kept mono at the device's rate, as SDL_mixer's decoder
// resampled them (with a proper low-pass: widening them again by straight
// lines left mirror images of the voice at 9-16 kHz); only the phrase about
// to be said is copied to the device's channels.

// A phrase giving way, or silenced, fades out over this long rather than
// stopping on a click; short enough to be heard as at once.
constexpr int kFadeMs = 25;
// Each phrase as played rises from and returns to silence over this long,
// whatever the lossy coding left at the cut.
constexpr int kEdgeMs = 5;

// A language's phrases as words, put together as the built-in clips say
// them: what the desktop's own voice is given.
struct Words {
    char language[16] = {}; // empty: not read yet
    std::string said[VOICE_PHRASE_COUNT];
    std::string system_voice; // the desktop voice that reads the language, when its default does not
};

struct Clips {
    char language[16] = {}; // empty: none
    Words words;            // read on the worker with the clips
    std::vector<int16_t> pcm;
    int start[VOICE_PHRASE_COUNT] = {};
    int frames[VOICE_PHRASE_COUNT] = {};
    int device_rate = 0;
    int device_channels = 0;
};

struct Decode {
    std::thread worker;
    std::atomic<bool> done{false};
    bool running = false;
    Clips result;
    // A run may end while a decode is under way: it is waited for, not abandoned.
    ~Decode() {
        if (worker.joinable()) worker.join();
    }
};

Decode g_decode;
Clips g_clips;
Sound g_speaking{};         // the phrase last played, in the device's format
int g_speaking_volume = -1; // the user's volume it plays at
// Phrases fading out after giving way: kept until they are silent.
Sound g_fading[4] = {};
bool g_preview_pending = false;
// A phrase due before the clips were ready, said when they are.
int g_pending = VOICE_NONE;
const Sound *g_test_clips = nullptr;

void release_faded() {
    for (Sound &f : g_fading)
        if (f.stream && !plat::is_sound_playing(f)) {
            plat::unload_sound(f);
            f = Sound{};
        }
}

// The phrase speaking fades out (kept until silent, on its own channel, so a
// next phrase can begin beside it at once).
void stop_speaking() {
    release_faded();
    if (!g_speaking.stream) return;
    Sound *slot = nullptr;
    for (Sound &f : g_fading)
        if (!f.stream) slot = &f;
    if (plat::is_sound_playing(g_speaking) && slot) {
        plat::fade_out_sound(g_speaking, kFadeMs);
        *slot = g_speaking;
    } else {
        plat::unload_sound(g_speaking);
    }
    g_speaking = Sound{};
    g_speaking_volume = -1;
}

void unload_all() {
    plat::unload_sound(g_speaking);
    g_speaking = Sound{};
    for (Sound &f : g_fading) {
        plat::unload_sound(f);
        f = Sound{};
    }
}

void finish_decode() {
    if (!g_decode.running) return;
    g_decode.worker.join();
    g_decode.running = false;
}

// The clip table's line of a language: "<code> <rate> <start>+<count> ...".
const char *table_line(const char *text, const char *language) {
    size_t n = std::strlen(language);
    for (const char *p = text; p && *p;) {
        if (std::strncmp(p, language, n) == 0 && p[n] == ' ') return p + n + 1;
        p = std::strchr(p, '\n');
        if (p) p++;
    }
    return nullptr;
}

// The language's words from the phrase file, which keeps "key=value" lines
// after "[code]"; empty strings for a language it does not have.
void read_words(const char *language, Words *out) {
    *out = Words{};
    std::snprintf(out->language, sizeof out->language, "%s", language);
    char *text = kovra_asset_text("tools/voice_phrases.txt");
    if (!text) return;
    const std::string section = std::string("[") + language + "]";
    std::string begin, round, rounds, times, last, hold, recover, letgo, end, soon, holdnow, breathe, calm;
    bool inside = false;
    for (char *line = text; line && *line;) {
        char *next = std::strchr(line, '\n');
        std::string l(line, next ? (size_t)(next - line) : std::strlen(line));
        line = next ? next + 1 : nullptr;
        if (!l.empty() && l[0] == '[') {
            inside = l == section;
            continue;
        }
        size_t eq = l.find('=');
        if (!inside || l.empty() || l[0] == '#' || eq == std::string::npos) continue;
        const std::string key = l.substr(0, eq), value = l.substr(eq + 1);
        if (key == "begin") begin = value;
        if (key == "round") round = value;
        if (key == "rounds") rounds = value;
        if (key == "times") times = value;
        if (key == "last") last = value;
        if (key == "hold") hold = value;
        if (key == "recover") recover = value;
        if (key == "letgo") letgo = value;
        if (key == "end") end = value;
        if (key == "system_voice") out->system_voice = value;
        if (key == "soon") soon = value;
        if (key == "holdnow") holdnow = value;
        if (key == "breathe") breathe = value;
        if (key == "calm") calm = value;
    }
    std::free(text);
    auto entry = [](const std::string &list, int i) {
        size_t at = 0;
        for (int k = 0; k < i && at != std::string::npos; k++) {
            at = list.find('|', at);
            if (at != std::string::npos) at++;
        }
        if (at == std::string::npos) return std::string();
        return list.substr(at, list.find('|', at) == std::string::npos ? std::string::npos : list.find('|', at) - at);
    };
    // Put together as the built-in clips were spoken (tools/gen_voice).
    for (int p = VOICE_ROUND_FIRST; p <= VOICE_ROUND_LAST; p++) {
        std::string r = round;
        size_t slot = r.find("{}");
        if (slot != std::string::npos)
            r = r.substr(0, slot) + entry(rounds, p - VOICE_ROUND_FIRST) + r.substr(slot + 2);
        out->said[p] = p == VOICE_ROUND_FIRST && !begin.empty() ? begin + " " + r : r;
    }
    out->said[VOICE_LAST_BREATH] = last;
    out->said[VOICE_HOLD] = hold;
    out->said[VOICE_RECOVERY] = recover;
    out->said[VOICE_LET_GO] = letgo;
    out->said[VOICE_SESSION_END] = end;
    for (int p = VOICE_TIME_FIRST; p <= VOICE_TIME_LAST; p++) out->said[p] = entry(times, p - VOICE_TIME_FIRST);
    out->said[VOICE_TEN_SECONDS] = soon;
    out->said[VOICE_TABLE_HOLD] = holdnow;
    out->said[VOICE_TABLE_BREATHE] = breathe;
    out->said[VOICE_TABLE_CALM] = calm;
}

// On the worker: the language's stream decoded (SDL_mixer gives the device's
// format), folded to mono.
void decode_language(const AssetEntry *file, Clips *out) {
    Wave whole = plat::load_wave_from_memory(".ogg", file->data, (int)file->size);
    if (!whole.data || whole.sampleSize != 16 || whole.channels == 0 || whole.sampleRate == 0) {
        plat::unload_wave(whole);
        return;
    }
    const auto *in = static_cast<const int16_t *>(whole.data);
    const int channels = (int)whole.channels;
    const size_t n = whole.frameCount;
    out->pcm.resize(n);
    for (size_t i = 0; i < n; i++) {
        int sum = 0;
        for (int c = 0; c < channels; c++) sum += in[i * channels + c];
        out->pcm[i] = (int16_t)(sum / channels);
    }
    for (int p = 0; p < VOICE_PHRASE_COUNT; p++) {
        int start = 0, frames = 0;
        if (!voice_clip_span(out->language, p, (int)whole.sampleRate, &start, &frames) || start < 0 ||
            (size_t)start >= n)
            continue;
        out->start[p] = start;
        out->frames[p] = (int)std::min((size_t)frames, n - (size_t)start);
    }
    out->device_rate = (int)whole.sampleRate;
    out->device_channels = channels;
    plat::unload_wave(whole);
    read_words(out->language, &out->words);
}

Words &spare_words() {
    static Words spare;
    return spare;
}

// The phrase in the device's channels, as a playable Sound.
Sound device_sound(int phrase) {
    int channels = 0;
    std::vector<int16_t> pcm = voice_device_pcm(phrase, &channels);
    if (pcm.empty()) return Sound{};
    Wave w{};
    w.frameCount = (unsigned)(pcm.size() / (size_t)channels);
    w.sampleRate = (unsigned)g_clips.device_rate;
    w.sampleSize = 16;
    w.channels = (unsigned)channels;
    w.data = pcm.data();
    return plat::load_sound_from_wave(w);
}

} // namespace

int voice_phrase_due(const CueSnapshot &prev, const BreathState &now) {
    if (prev.screen == SCREEN_SESSION && now.screen == SCREEN_RESULTS) return VOICE_SESSION_END;
    if (now.screen != SCREEN_SESSION) return VOICE_NONE;
    if (prev.round != now.round && (now.phase == PHASE_PAUSE || now.phase == PHASE_BREATHE))
        return now.round >= 0 && now.round <= VOICE_ROUND_LAST - VOICE_ROUND_FIRST ? VOICE_ROUND_FIRST + now.round
                                                                                   : VOICE_NONE;
    const bool phase_changed = prev.phase != now.phase;
    if (phase_changed && now.phase == PHASE_EXHALE_HOLD) return VOICE_HOLD;
    if (phase_changed && now.phase == PHASE_INHALE_HOLD) return VOICE_RECOVERY;
    if (phase_changed && now.phase == PHASE_EXHALE && prev.phase == PHASE_INHALE_HOLD) return VOICE_LET_GO;
    // The same moment as the bell: the start of the round's last breath.
    if (now.phase == PHASE_BREATHE && std::memcmp(prev.counter, now.counter.c, 3) != 0 &&
        counter3_parse(&now.counter) == counter3_parse(&now.max_breaths) - 1)
        return VOICE_LAST_BREATH;
    return VOICE_NONE;
}

int voice_callout_due(int seconds, int *made, bool busy) {
    if (!made) return VOICE_NONE;
    const int last = VOICE_TIME_LAST - VOICE_TIME_FIRST + 1;
    // Marks passed long ago (a stall, a pause, a skipped frame) are not said late.
    while (*made < last && seconds >= (*made + 1) * VOICE_CALLOUT_SECONDS + VOICE_CALLOUT_GRACE_SECONDS) (*made)++;
    if (*made >= last || seconds < (*made + 1) * VOICE_CALLOUT_SECONDS || busy) return VOICE_NONE;
    return VOICE_TIME_FIRST + (*made)++;
}

bool voice_clip_span(const char *language, int phrase, int rate, int *start, int *frames) {
    if (!language || phrase < 0 || phrase >= VOICE_PHRASE_COUNT || rate <= 0) return false;
    const AssetEntry *table = kovra_asset_find("assets/voice/clips.txt");
    if (!table) return false;
    char *text = kovra_asset_text("assets/voice/clips.txt");
    bool found = false;
    if (const char *p = text ? table_line(text, language) : nullptr) {
        char *end = nullptr;
        long source_rate = std::strtol(p, &end, 10);
        long first = 0, count = 0;
        int i = -1;
        for (p = end; source_rate > 0 && i < phrase; i++) {
            first = std::strtol(p, &end, 10);
            if (end == p || *end != '+') break;
            p = end + 1;
            count = std::strtol(p, &end, 10);
            if (end == p) break;
            p = end;
        }
        if (i == phrase && count > 0) {
            // Scaled to the decoded stream's rate; the silence between the
            // phrases absorbs a frame or two of rounding.
            *start = (int)(first * rate / source_rate);
            *frames = (int)(count * rate / source_rate);
            found = true;
        }
    }
    std::free(text);
    return found;
}

std::vector<int16_t> voice_device_pcm(int phrase, int *channels) {
    const Clips &c = g_clips;
    std::vector<int16_t> out;
    if (phrase < 0 || phrase >= VOICE_PHRASE_COUNT || c.frames[phrase] <= 0 || c.device_rate <= 0 ||
        c.device_channels <= 0)
        return out;
    const size_t frames = (size_t)c.frames[phrase];
    const int ch = c.device_channels;
    out.resize(frames * (size_t)ch);
    const int16_t *in = c.pcm.data() + c.start[phrase];
    const size_t edge = std::min(frames / 2, (size_t)(c.device_rate * kEdgeMs / 1000));
    for (size_t i = 0; i < frames; i++) {
        double v = in[i];
        // A raised-cosine rise and fall: no step at either end.
        size_t from_edge = std::min(i, frames - 1 - i);
        if (from_edge < edge) v *= 0.5 - 0.5 * std::cos(3.14159265358979323846 * (double)from_edge / (double)edge);
        for (int k = 0; k < ch; k++) out[i * ch + k] = (int16_t)std::lround(v);
    }
    if (channels) *channels = ch;
    return out;
}

bool voice_ready(const AppState *app) {
    if (g_test_clips) return true;
    return app && g_clips.language[0] && std::strcmp(g_clips.language, app->language) == 0;
}

void voice_prepare(AppState *app) {
    if (!app || g_test_clips || !app->audio_ready || !guidance_has_voice(app->guidance)) return;
    if (voice_ready(app) || g_decode.running) return;
    char path[64];
    std::snprintf(path, sizeof path, "assets/voice/%s.ogg", app->language);
    const AssetEntry *file = kovra_asset_find(path);
    if (!file || !file->data) {
        plat::trace_log(plat::LOG_WARNING, "VOICE: no clips for %s", app->language);
        g_clips = Clips{};
        std::snprintf(g_clips.language, sizeof g_clips.language, "%s", app->language); // nothing to wait for
        return;
    }
    g_decode.result = Clips{};
    std::snprintf(g_decode.result.language, sizeof g_decode.result.language, "%s", app->language);
    g_decode.done = false;
    g_decode.running = true;
    g_decode.worker = std::thread([file] {
        decode_language(file, &g_decode.result);
        plat::release_thread_state();
        g_decode.done = true;
    });
}

void voice_poll(AppState *app) {
    if (!app) return;
    if (g_decode.running && g_decode.done) {
        finish_decode();
        if (!g_decode.result.pcm.empty() && std::strcmp(g_decode.result.language, app->language) == 0) {
            unload_all();
            g_clips = std::move(g_decode.result);
            plat::trace_log(plat::LOG_INFO, "VOICE: clips ready for %s", g_clips.language);
        }
        g_decode.result = Clips{};
    }
    voice_prepare(app);
    release_faded();
    // The volume moved meanwhile applies to the phrase already speaking;
    // at 0 the desktop's voice is silenced too.
    if (g_speaking.stream && g_speaking_volume != app->sound_volume) {
        g_speaking_volume = app->sound_volume;
        plat::set_sound_volume(g_speaking, (float)std::clamp(app->sound_volume, 0, 100) / 100.0f);
    }
    static int volume_seen = -1;
    if (volume_seen > 0 && app->sound_volume <= 0 && app->guidance == GUIDANCE_SYSTEM_VOICE) speech_cancel();
    volume_seen = app->sound_volume;
    if (g_pending != VOICE_NONE && voice_ready(app)) {
        const int phrase = g_pending;
        g_pending = VOICE_NONE;
        voice_play(app, phrase);
    }
    if (g_preview_pending && voice_ready(app)) {
        g_preview_pending = false;
        voice_play(app, VOICE_RECOVERY);
    }
}

std::string voice_phrase_text(const char *language, int phrase) {
    if (!language || phrase < 0 || phrase >= VOICE_PHRASE_COUNT) return std::string();
    if (std::strcmp(g_clips.words.language, language) == 0) return g_clips.words.said[phrase];
    // Before the clips are decoded (or without a device to decode them for),
    // the words are read once for the language and kept.
    Words &spare = spare_words();
    if (std::strcmp(spare.language, language) != 0) read_words(language, &spare);
    return spare.said[phrase];
}

void voice_play(AppState *app, int phrase) {
    if (!app || phrase < 0 || phrase >= VOICE_PHRASE_COUNT) return;
    // The desktop's own voice when the user chose it and the desktop has one;
    // the built-in clips otherwise.
    if (app->guidance == GUIDANCE_SYSTEM_VOICE && app->sound_volume > 0 && speech_available()) {
        const std::string text = voice_phrase_text(app->language, phrase);
        speech_set_language(app->language);
        speech_set_voice(voice_system_voice(app->language).c_str());
        if (speech_say(text.c_str(), SPEECH_GUIDANCE)) return;
    }
    // One voice: a new phrase takes over from the one still speaking.
    g_pending = VOICE_NONE;
    if (!voice_ready(app)) {
        g_pending = phrase;
        return;
    }
    if (g_test_clips) {
        play_cue(app, g_test_clips[phrase], 1.0f);
        return;
    }
    stop_speaking();
    if (!app->audio_ready || app->sound_volume <= 0) return;
    g_speaking = device_sound(phrase);
    g_speaking_volume = app->sound_volume;
    play_cue(app, g_speaking, 1.0f);
}

std::string voice_system_voice(const char *language) {
    if (!language) return std::string();
    if (std::strcmp(g_clips.words.language, language) == 0) return g_clips.words.system_voice;
    voice_phrase_text(language, VOICE_HOLD); // reads the language's words
    return spare_words().system_voice;
}

void voice_stop() {
    g_pending = VOICE_NONE;
    stop_speaking();
}

void voice_silence() {
    voice_stop();
    speech_cancel();
}

bool voice_busy(const AppState *app) {
    if (!app || g_test_clips) return false;
    if (plat::is_sound_playing(g_speaking)) return true;
    for (const Sound &f : g_fading)
        if (plat::is_sound_playing(f)) return true;
    for (const Sound &s : app->cue_sounds)
        if (plat::is_sound_playing(s)) return true;
    return false;
}

void voice_preview(AppState *app) {
    if (!app || !guidance_has_voice(app->guidance)) return;
    if (voice_ready(app)) {
        voice_play(app, VOICE_RECOVERY);
        return;
    }
    g_preview_pending = true;
    voice_prepare(app);
}

void voice_release() {
    finish_decode();
    g_decode.result = Clips{};
    unload_all();
    g_clips = Clips{};
    g_preview_pending = false;
    g_pending = VOICE_NONE;
}

void voice_set_clips_for_test(const Sound *test_clips) { g_test_clips = test_clips; }
