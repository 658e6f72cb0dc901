// Spoken guidance: short phrases in the interface language at each change of
// phase, and the hold's time every 30 seconds. The clips are compiled in, one
// Ogg stream per language (made at build time by tools/gen_voice); a
// language's stream is decoded on a worker thread when the voice is first
// wanted, never on the frame that draws the first picture.
#pragma once

#include <string>

#include <cstdint>
#include <vector>

#include "core/app_state.h"

// The phrases in the order the generator lays them out.
enum VoicePhrase {
    VOICE_NONE = -1,
    VOICE_ROUND_FIRST = 0, // the session's start: the greeting and round one
    VOICE_ROUND_LAST = 11, // round twelve
    VOICE_LAST_BREATH = 12,
    VOICE_HOLD = 13,
    VOICE_RECOVERY = 14,
    VOICE_LET_GO = 15,
    VOICE_SESSION_END = 16,
    VOICE_TIME_FIRST = 17, // 30 seconds held; each next one 30 seconds more
    VOICE_TIME_LAST = 26,  // five minutes
    // The breath-hold tables'.
    VOICE_TEN_SECONDS = 27,   // ten seconds before a hold
    VOICE_TABLE_HOLD = 28,    // a hold begins
    VOICE_TABLE_BREATHE = 29, // a hold ends
    VOICE_TABLE_CALM = 30,    // the max test's calm breathing before its hold
    VOICE_PHRASE_COUNT = 31,
};

constexpr int VOICE_CALLOUT_SECONDS = 30;
// A call-out held back by another cue is dropped when it would come this
// many seconds late: by then the time it tells is wrong.
constexpr int VOICE_CALLOUT_GRACE_SECONDS = 3;

// The phrase the change from `prev` to `now` calls for, VOICE_NONE when none.
// `prev.round` of -1 marks a session just (re)started.
int voice_phrase_due(const CueSnapshot &prev, const BreathState &now);
// During the exhale hold: the call-out due after `seconds` held when `made`
// marks have passed, or VOICE_NONE. `busy` (another cue is sounding) holds
// it back; *made moves on past a mark once it is said or too late to say.
int voice_callout_due(int seconds, int *made, bool busy);

// Where a phrase lies in the language's decoded stream at `rate` frames per
// second: first frame and count. False when the table has no such entry.
bool voice_clip_span(const char *language, int phrase, int rate, int *start, int *frames);

// Starts decoding the current language's clips when the guidance speaks and
// the audio device is open; nothing when they are ready or on their way.
void voice_prepare(AppState *app);
// Once per frame: takes a finished decode (making the clips playable and
// saying a phrase that waited for them), and applies the user's volume to
// the phrase speaking.
void voice_poll(AppState *app);
// True when the current language's clips can be played.
bool voice_ready(const AppState *app);
// Plays a phrase at the user's volume; a phrase still speaking fades out
// beside it. Before the clips are ready the phrase waits for them (a newer
// phrase or voice_stop drops it).
void voice_play(AppState *app, int phrase);
// A phrase's words in a language, put together as the built-in clip says
// them; "" for an unknown language or phrase. What the desktop's own voice
// is given to speak.
std::string voice_phrase_text(const char *language, int phrase);
// The desktop voice that reads a language right where the desktop's default
// for the language does not (Mandarin's tone digits); "" for the default.
std::string voice_system_voice(const char *language);
// Silences a phrase still speaking (a short fade, no click) and drops one
// waiting for the clips.
void voice_stop();
// The session ended early: the built-in voice and the desktop's fall silent.
void voice_silence();
// Something of the session is sounding: a phrase or a cue tone.
bool voice_busy(const AppState *app);
// A sample of the voice for the settings page; said as soon as the clips are
// ready when they are not yet.
void voice_preview(AppState *app);
// The phrase as the device plays it: 16-bit frames at the device's rate and
// channel count (count in *channels); empty when the clips are not ready.
std::vector<int16_t> voice_device_pcm(int phrase, int *channels);
// Frees the clips (waits for a decode under way).
void voice_release();

// Test hook: clips to play instead of decoded ones (null restores them).
// With it set the clips count as ready for every language.
void voice_set_clips_for_test(const Sound *clips);
