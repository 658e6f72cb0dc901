// Sound cues for the breathing session. Each frame compares the session with
// the snapshot the last frame left: a tone or phrase marks a change (phase,
// direction, breath count) and fires once, on the first frame of the change,
// so nothing replays after a pause. The hold's spoken callouts are the
// exception: told as the hold's seconds reach them, only while the voice is
// free. The guidance setting decides which of them sound.
#include "session/cues.h"

#include <cstdio>
#include <cstring>

#include "assets.h"
#include "session/engine.h"
#include "session/voice.h"

namespace {
CuePlayer g_test_player = nullptr;
} // namespace

void cue_set_player_for_test(CuePlayer player) { g_test_player = player; }

Sound load_sound_asset(const char *name) {
    Sound empty{};
    if (!name) return empty;
    char path[96];
    std::snprintf(path, sizeof path, "assets/sounds/%s", name);
    const AssetEntry *file = kovra_asset_find(path);
    if (!file || !file->data || file->size == 0) {
        plat::trace_log(plat::LOG_WARNING, "SESSION: no compiled-in sound %s; that cue stays silent", path);
        return empty;
    }
    Wave wave = plat::load_wave_from_memory(kovra_asset_extension(path), file->data, (int)file->size);
    if (!wave.data) {
        plat::trace_log(plat::LOG_WARNING, "SESSION: cannot decode the compiled-in sound %s", path);
        return empty;
    }
    Sound sound = plat::load_sound_from_wave(wave);
    plat::unload_wave(wave);
    return sound;
}

void play_cue(AppState *app, Sound sound, float factor) {
    if (!app || !app->audio_ready || sound.frameCount == 0 || app->sound_volume <= 0) return;
    float volume = factor * (float)app->sound_volume / 100.0f;
    if (volume < 0.0f) volume = 0.0f;
    if (volume > 1.0f) volume = 1.0f;
    if (g_test_player) {
        g_test_player(sound, volume);
        return;
    }
    plat::stop_sound(sound);
    plat::set_sound_volume(sound, volume);
    plat::play_sound(sound);
}

void cue_snapshot(AppState *app) {
    if (!app) return;
    const BreathState &s = app->session;
    app->cue_snapshot.screen = s.screen;
    app->cue_snapshot.phase = s.phase;
    app->cue_snapshot.direction = s.direction;
    std::memcpy(app->cue_snapshot.counter, s.counter.c, 3);
    app->cue_snapshot.counter[3] = '\0';
    app->cue_snapshot.round = s.round;
}

void cue_pulse_start(AppState *app) {
    if (app && app->cue_pulse && !app->reduce_motion) app->cue_pulse_frames = CUE_PULSE_FRAMES;
}

void cue_update(AppState *app) {
    if (!app) return;
    const BreathState &s = app->session;
    const CueSnapshot &prev = app->cue_snapshot;
    const bool tones = guidance_has_tones(app->guidance);
    const bool voice = guidance_has_voice(app->guidance);
    // A session left early takes its voice with it, at once.
    if (prev.screen == SCREEN_SESSION && s.screen != SCREEN_SESSION && s.screen != SCREEN_RESULTS) voice_silence();
    int phrase = app->paused ? VOICE_NONE : voice_phrase_due(prev, s);
    if (phrase != VOICE_NONE) {
        cue_pulse_start(app);
        if (voice) voice_play(app, phrase);
    }
    if (s.screen != SCREEN_SESSION || app->paused) {
        cue_snapshot(app);
        return;
    }
    bool phase_changed = prev.phase != s.phase;
    bool counter_changed = std::memcmp(prev.counter, s.counter.c, 3) != 0;

    if (s.phase == PHASE_BREATHE) {
        if (prev.screen != SCREEN_SESSION || phase_changed || prev.direction != s.direction) {
            int which = s.direction == 0 ? CUE_BREATH_IN : CUE_BREATH_OUT;
            cue_pulse_start(app);
            if (tones) play_cue(app, app->cue_sounds[which], 1.0f);
        }
        // The bell marks the start of the last breath of the round.
        if (counter_changed && counter3_parse(&s.counter) == counter3_parse(&s.max_breaths) - 1) {
            if (tones) play_cue(app, app->cue_sounds[CUE_BELL], 0.8f);
        }
    }
    if (s.phase == PHASE_EXHALE && phase_changed && prev.phase == PHASE_INHALE_HOLD) {
        if (tones) play_cue(app, app->cue_sounds[CUE_BREATH_OUT], 1.0f);
    }
    if (s.phase == PHASE_EXHALE_HOLD) {
        if (phase_changed) app->callouts_made = 0;
        // Told between the other cues, never over them.
        if (voice && app->hold_callouts && voice_ready(app)) {
            int call = voice_callout_due(counter3_parse(&s.counter), &app->callouts_made, voice_busy(app));
            if (call != VOICE_NONE) {
                cue_pulse_start(app);
                voice_play(app, call);
            }
        }
    }
    cue_snapshot(app);
}
