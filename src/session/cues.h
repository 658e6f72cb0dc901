// The short sounds that mark the breathing: breath-in, breath-out and the bell
// of a round's last breath, decided by comparing the session with the state
// the cue logic saw on the previous frame.
#pragma once

#include "app/app_state.h"

// A cue sound from the compiled-in files ("breath-in.ogg", ...); empty when missing.
Sound load_sound_asset(const char *name);
// Plays a cue at factor x the volume setting; silent without audio or at volume 0.
void play_cue(AppState *app, Sound sound, float factor);
// Copies the session's screen, phase, direction and counter into cue_snapshot.
void cue_snapshot(AppState *app);
// Plays the cues for the change since the last snapshot, then takes a new one.
void cue_update(AppState *app);
