// Reading the program aloud: the focused control, a screen's title as it is
// entered and a dialog's text as it opens, spoken through speech-dispatcher.
// Its client library is loaded at run time (plat::LIBRARY_SPEECH); without it
// nothing is spoken and the setting says so.
#pragma once

#include <string>
#include <vector>

#include "kovra.h"

// Who is talking. The guidance voice of a session comes first: while it is
// marked as speaking, the interface's phrases are dropped rather than
// talking over it.
enum SpeechPriority { SPEECH_INTERFACE = 0, SPEECH_GUIDANCE = 1 };

// The library loads and a connection to the speech server opens (tried once
// per run, on the first call).
bool speech_available();
// The client library is there (loaded, not yet connected): cheap enough to
// ask while drawing a settings page.
bool speech_installed();
// Says text, cutting off whatever the interface was saying. False when
// nothing was said (no speech, or guidance has the floor).
bool speech_say(const char *text, int priority);
// The language the server's voice should speak ("de", "ja"), as the
// interface is in; asked once per change.
void speech_set_language(const char *code);
// The guidance voice is speaking (true) or silent again (false).
void speech_set_guidance_active(bool active);
// The server's voice by name ("cmn-latn-pinyin"), for a language its
// default voice reads wrong; "" leaves the server's choice. Asked once per change.
void speech_set_voice(const char *name);
// Silences whatever is being said (the guidance of a session left early).
void speech_cancel();
bool speech_guidance_active();
void speech_stop();

// The words for a focused control: "Volume, slider, 60 percent".
std::string speech_describe(const KovraFocusInfo &info);

// Test hooks: while recording, phrases are kept instead of spoken (and the
// library is never touched).
void speech_record_for_test(bool on);
const std::vector<std::string> &speech_recorded();
void speech_clear_recorded();
