// Spoken guidance. Which phrase is due is decided from state changes alone,
// like the cue tones (cues.cpp), so a phrase is said once, on the frame its
// moment comes. The clips of one language are one compiled-in Ogg stream;
// decoding it takes longer than a frame may, so a worker thread does it and
// the frame that finds it finished cuts it into one Sound per phrase.
#include "session/voice.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "assets.h"
#include "session/cues.h"
#include "session/engine.h"

namespace {

struct Decode {
    std::thread worker;
    std::atomic<bool> done{false};
    bool running = false;
    char language[16] = {};
    Wave wave{};
};

Decode g_decode;
Sound g_clips[VOICE_PHRASE_COUNT];
char g_clips_language[16] = {}; // empty: no clips
int g_last_played = VOICE_NONE;
bool g_preview_pending = false;
const Sound *g_test_clips = nullptr;

const Sound *clips() { return g_test_clips ? g_test_clips : g_clips; }

void free_clips() {
    for (Sound &s : g_clips) {
        plat::unload_sound(s);
        s = Sound{};
    }
    g_clips_language[0] = '\0';
    g_last_played = VOICE_NONE;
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

bool voice_ready(const AppState *app) {
    if (g_test_clips) return true;
    return app && g_clips_language[0] && std::strcmp(g_clips_language, app->language) == 0;
}

void voice_prepare(AppState *app) {
    if (!app || g_test_clips || !app->audio_ready || !guidance_has_voice(app->guidance)) return;
    if (voice_ready(app) || g_decode.running) return;
    char path[64];
    std::snprintf(path, sizeof path, "assets/voice/%s.ogg", app->language);
    const AssetEntry *file = kovra_asset_find(path);
    if (!file || !file->data) {
        plat::trace_log(plat::LOG_WARNING, "VOICE: no clips for %s", app->language);
        std::snprintf(g_clips_language, sizeof g_clips_language, "%s", app->language); // nothing to wait for
        return;
    }
    std::snprintf(g_decode.language, sizeof g_decode.language, "%s", app->language);
    g_decode.done = false;
    g_decode.running = true;
    g_decode.worker = std::thread([file] {
        g_decode.wave = plat::load_wave_from_memory(".ogg", file->data, (int)file->size);
        g_decode.done = true;
    });
}

void voice_poll(AppState *app) {
    if (!app) return;
    if (g_decode.running && g_decode.done) {
        finish_decode();
        Wave whole = g_decode.wave;
        g_decode.wave = Wave{};
        if (whole.data && std::strcmp(g_decode.language, app->language) == 0) {
            free_clips();
            const unsigned frame_bytes = whole.channels * (whole.sampleSize / 8);
            int made = 0;
            for (int p = 0; p < VOICE_PHRASE_COUNT; p++) {
                int start = 0, frames = 0;
                if (!voice_clip_span(g_decode.language, p, (int)whole.sampleRate, &start, &frames)) continue;
                if ((unsigned)start >= whole.frameCount) continue;
                if ((unsigned)(start + frames) > whole.frameCount) frames = (int)(whole.frameCount - (unsigned)start);
                Wave part = whole;
                part.frameCount = (unsigned)frames;
                part.data = static_cast<unsigned char *>(whole.data) + (size_t)start * frame_bytes;
                g_clips[p] = plat::load_sound_from_wave(part);
                made += g_clips[p].frameCount > 0;
            }
            std::snprintf(g_clips_language, sizeof g_clips_language, "%s", g_decode.language);
            plat::trace_log(plat::LOG_INFO, "VOICE: %d clips ready for %s", made, g_clips_language);
        }
        plat::unload_wave(whole);
    }
    voice_prepare(app);
    if (g_preview_pending && voice_ready(app)) {
        g_preview_pending = false;
        voice_play(app, VOICE_RECOVERY);
    }
}

void voice_play(AppState *app, int phrase) {
    if (!app || phrase < 0 || phrase >= VOICE_PHRASE_COUNT || !voice_ready(app)) return;
    // One voice: a new phrase cuts the one still speaking.
    if (!g_test_clips && g_last_played != VOICE_NONE) plat::stop_sound(g_clips[g_last_played]);
    g_last_played = phrase;
    play_cue(app, clips()[phrase], 1.0f);
}

bool voice_busy(const AppState *app) {
    if (!app || g_test_clips) return false;
    if (g_last_played != VOICE_NONE && plat::is_sound_playing(g_clips[g_last_played])) return true;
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
    plat::unload_wave(g_decode.wave);
    g_decode.wave = Wave{};
    free_clips();
    g_preview_pending = false;
}

void voice_set_clips_for_test(const Sound *test_clips) {
    g_test_clips = test_clips;
    g_last_played = VOICE_NONE;
}
