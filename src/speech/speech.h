// Reading the program aloud: the focused control, a screen's title as it is
// entered and a dialog's text as it opens, spoken through speech-dispatcher.
// Its client library is loaded at run time (plat::LIBRARY_SPEECH); without it
// nothing is spoken and the setting says so.
#pragma once

#include <string>
#include <vector>

#include "kovra.h"

// Who is talking. The guidance voice of a session comes first: while it is
// speaking, the interface's phrases wait and are said in the pause after it,
// rather than talking over it or being lost.
enum SpeechPriority { SPEECH_INTERFACE = 0, SPEECH_GUIDANCE = 1 };

// The library loads and a connection to the speech server opens (tried once
// per run, on the first call).
bool speech_available();
// The client library is there (loaded, not yet connected): cheap enough to
// ask while drawing a settings page.
bool speech_installed();
// Says text. An interface phrase cuts off whatever the interface was saying
// (the user has moved on) unless `after` asks for it to follow the phrase
// before it (a dialog's text, then the control the dialog focuses). False
// when nothing was said or kept to be said (no speech).
bool speech_say(const char *text, int priority, bool after = false);
// The language the server's voice should speak ("de", "ja"), as the
// interface is in; asked once per change.
void speech_set_language(const char *code);
// A practice with a voice is on (true) or over (false): nothing the
// interface says may cut the guidance off.
void speech_set_guidance_active(bool active);
// The server's voice by name ("cmn-latn-pinyin"), for a language its
// default voice reads wrong; "" leaves the server's choice. Asked once per change.
void speech_set_voice(const char *name);
// Silences whatever is being said (the guidance of a session left early).
void speech_cancel();
bool speech_guidance_active();
// The guidance is sounding now (a phrase or a cue): the interface's phrases
// wait until it falls silent, then are said in order.
void speech_set_guidance_speaking(bool speaking);
void speech_stop();

// Texts that appeared or changed on screen this frame (a page turned, a
// notice, a figure changed by a key), told by the screens as they draw; the
// shell reads them aloud after the screen's title and dialog, before the
// focused control, when reading aloud is on.
void speech_announce(const char *text);
std::vector<std::string> speech_take_announcements();
// For a screen part drawn every frame: told once when the text it shows is
// new, changed, or shown again after a frame without it. `tick` is the
// application's frame count; *seen keeps the text and the tick between
// calls.
struct SpeechSeen {
    std::string text;
    int tick = -2;
};
void speech_announce_shown(SpeechSeen *seen, const std::string &text, int tick);

// The words for a focused control: "Volume, slider, 60 percent".
std::string speech_describe(const KovraFocusInfo &info);

// Test hooks: while recording, phrases are kept instead of spoken (and the
// library is never touched). The log keeps what the server would be told,
// in order: "CANCEL", "LANGUAGE de", "SAY <text>".
void speech_record_for_test(bool on);
const std::vector<std::string> &speech_recorded();
const std::vector<std::string> &speech_log();
void speech_clear_recorded();
