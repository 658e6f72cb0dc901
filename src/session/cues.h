// Sound cues: the three compiled-in sounds and the per-frame decision which of
// them is due, made by comparing the session record with the snapshot taken
// after the previous decision. A missing device or sound is simply silent.
#pragma once

#include "core/app_state.h"

// Decodes "assets/sounds/<name>" from the compiled-in files; an empty Sound
// (no frames) when it is missing or cannot be decoded.
Sound load_sound_asset(const char *name);
// Plays the sound from its start at factor x the user's volume; silent
// without a device, without frames or at volume 0.
void play_cue(AppState *app, Sound sound, float factor);
// Copies screen, phase, direction, counter and round of the session into the snapshot.
void cue_snapshot(AppState *app);
// How long the circle's outline pulses after a cue (when the user wants it
// and the desktop does not ask for less motion).
constexpr int CUE_PULSE_FRAMES = 30;
void cue_pulse_start(AppState *app);
// Plays what the change since the last snapshot calls for, as the guidance
// setting has it (tones, voice, both or neither), then snapshots.
void cue_update(AppState *app);

// Test hook: when set, play_cue hands the sound and its final volume to this
// function instead of the audio device (null restores the device).
using CuePlayer = void (*)(Sound sound, float volume);
void cue_set_player_for_test(CuePlayer player);
