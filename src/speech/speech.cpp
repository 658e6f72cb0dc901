// The speech-dispatcher client. Only four functions of libspeechd are used,
// looked up by name once; their C declarations are repeated here so that the
// build needs neither the library nor its headers.
#include "speech/speech.h"

#include <cstdio>
#include <cstring>

#include "locale/locale.h"
#include "plat.h"

namespace {

// libspeechd's own values.
enum { SPD_MODE_SINGLE = 0 };
enum { SPD_IMPORTANT = 1, SPD_MESSAGE = 2, SPD_TEXT = 3 };

// The type stays incomplete because the code only hands the pointer back to the library and never
// looks inside it.
struct SpdConnection;
using SpdOpen = SpdConnection *(*)(const char *, const char *, const char *, int);
using SpdSay = int (*)(SpdConnection *, int, const char *);
using SpdCancel = int (*)(SpdConnection *);
using SpdClose = void (*)(SpdConnection *);
using SpdSetLanguage = int (*)(SpdConnection *, const char *);
using SpdSetVoice = int (*)(SpdConnection *, const char *);

// The one connection and the functions looked up for it. speech_stop puts every field back to
// these defaults, tried included, so the next call that needs speech looks the functions up and
// connects again.
struct Client {
    bool tried = false;
    SpdConnection *conn = nullptr;
    SpdSay say = nullptr;
    SpdCancel cancel = nullptr;
    SpdClose close = nullptr;
    SpdSetLanguage set_language = nullptr; // optional
    SpdSetVoice set_voice = nullptr;       // optional
    char voice[32] = {};                   // the one last asked for
    char language[16] = {};                // the one last asked for
};
Client g_client;
bool g_guidance = false;          // a practice with a voice is on
bool g_guidance_speaking = false; // and its voice or a cue is sounding
bool g_recording = false;
// Holds the phrases alone, while g_log also keeps the cancels and language changes in order
// between them.
std::vector<std::string> g_recorded;
std::vector<std::string> g_log;
// Interface phrases kept while the guidance speaks; the newest few (a
// burst of Tabs needs only its last ones).
constexpr size_t HELD_MAX = 8;
std::vector<std::string> g_held;
std::vector<std::string> g_announced;

// Sets tried before the lookup, so a failure is remembered as well: later calls return false at
// once instead of searching for the library again.
bool connect() {
    if (g_client.tried) return g_client.conn != nullptr;
    g_client.tried = true;
    auto open = reinterpret_cast<SpdOpen>(plat::optional_library_function(plat::LIBRARY_SPEECH, "spd_open"));
    g_client.say = reinterpret_cast<SpdSay>(plat::optional_library_function(plat::LIBRARY_SPEECH, "spd_say"));
    g_client.cancel = reinterpret_cast<SpdCancel>(plat::optional_library_function(plat::LIBRARY_SPEECH, "spd_cancel"));
    g_client.close = reinterpret_cast<SpdClose>(plat::optional_library_function(plat::LIBRARY_SPEECH, "spd_close"));
    g_client.set_language =
        reinterpret_cast<SpdSetLanguage>(plat::optional_library_function(plat::LIBRARY_SPEECH, "spd_set_language"));
    g_client.set_voice =
        reinterpret_cast<SpdSetVoice>(plat::optional_library_function(plat::LIBRARY_SPEECH, "spd_set_synthesis_voice"));
    // The two setters are not required here; their callers test the pointers and do nothing when
    // one is missing.
    if (!open || !g_client.say || !g_client.cancel || !g_client.close) return false;
    g_client.conn = open("velumo", "main", nullptr, SPD_MODE_SINGLE);
    if (!g_client.conn) plat::trace_log(plat::LOG_WARNING, "VELU: the speech server could not be reached");
    return g_client.conn != nullptr;
}

// Gives the locale key for a control's kind. The null for other kinds makes speech_describe return
// an empty string.
const char *kind_key(int kind) {
    switch (kind) {
    case KOVRA_KIND_BUTTON: return "speak_button";
    case KOVRA_KIND_CHECKBOX: return "speak_checkbox";
    case KOVRA_KIND_SWITCH: return "speak_switch";
    case KOVRA_KIND_SLIDER: return "speak_slider";
    case KOVRA_KIND_DROPDOWN: return "speak_dropdown";
    case KOVRA_KIND_TAB: return "speak_tab";
    case KOVRA_KIND_LINK: return "speak_link";
    case KOVRA_KIND_CHOICE: return "speak_choice";
    case KOVRA_KIND_FIELD: return "speak_field";
    default: return nullptr;
    }
}

} // namespace

bool speech_available() { return g_recording || connect(); }

bool speech_installed() {
    return g_recording || plat::optional_library_function(plat::LIBRARY_SPEECH, "spd_open") != nullptr;
}

namespace {

// Needs an open connection unless recording; say_now calls it only after connect has succeeded.
void cancel() {
    if (g_recording) {
        g_log.emplace_back("CANCEL");
        return;
    }
    g_client.cancel(g_client.conn);
}

bool say_now(const char *text, int priority, bool after) {
    if (!g_recording && !connect()) return false;
    // A new phrase cuts the one still being read, but the interface's never
    // cut the guidance: in a practice they queue.
    if (!after && (priority == SPEECH_GUIDANCE || !g_guidance)) cancel();
    if (g_recording) {
        g_recorded.emplace_back(text);
        g_log.emplace_back(std::string("SAY ") + text);
        return true;
    }
    return g_client.say(g_client.conn, priority == SPEECH_GUIDANCE ? SPD_IMPORTANT : SPD_TEXT, text) >= 0;
}

// Swaps the list out first, so g_held is already empty while the phrases are sent. They go with
// after set, because outside a practice each one would otherwise cancel the one before it and only
// the last would be heard.
void say_held() {
    std::vector<std::string> held;
    held.swap(g_held);
    for (const std::string &t : held) say_now(t.c_str(), SPEECH_INTERFACE, true);
}

} // namespace

bool speech_say(const char *text, int priority, bool after) {
    if (!text || !text[0]) return false;
    // Both flags are needed: in a silent stretch of a practice the phrase goes straight to
    // say_now, which queues it without a cancel.
    if (priority == SPEECH_INTERFACE && g_guidance && g_guidance_speaking) {
        // Checked before holding, so that the caller gets false when there is no speech rather
        // than true for a phrase that could not be said.
        if (!g_recording && !connect()) return false;
        // The oldest makes room: with 8 held, a ninth drops the first and 8 remain.
        if (g_held.size() >= HELD_MAX) g_held.erase(g_held.begin());
        g_held.emplace_back(text);
        return true;
    }
    return say_now(text, priority, after);
}

void speech_set_language(const char *code) {
    if (!code || !code[0]) return;
    if (std::strcmp(g_client.language, code) == 0) return;
    if (g_recording) {
        std::snprintf(g_client.language, sizeof g_client.language, "%s", code);
        g_log.emplace_back(std::string("LANGUAGE ") + code);
        return;
    }
    // Returns before the code is stored, so a language that could not be sent is not mistaken
    // later for one already set.
    if (!connect() || !g_client.set_language) return;
    std::snprintf(g_client.language, sizeof g_client.language, "%s", code);
    g_client.set_language(g_client.conn, code);
}

void speech_set_guidance_active(bool active) {
    // Only the change from off to on silences what the interface is still saying; a repeated true
    // must not cut the guidance itself. It tests conn rather than calling connect, since without a
    // connection nothing can be sounding.
    if (active && !g_guidance && !g_recording && g_client.conn) g_client.cancel(g_client.conn);
    g_guidance = active;
    if (!active) {
        g_guidance_speaking = false;
        say_held();
    }
}

bool speech_guidance_active() { return g_guidance; }

void speech_set_guidance_speaking(bool speaking) {
    g_guidance_speaking = speaking;
    // Calling this repeatedly with false is harmless, as the list is empty after the first time.
    if (!speaking) say_held();
}

void speech_set_voice(const char *name) {
    if (!name || g_recording || std::strcmp(g_client.voice, name) == 0) return;
    if (!name[0]) {
        g_client.voice[0] = '\0'; // the server's own choice returns with the next language set
        return;
    }
    if (!connect() || !g_client.set_voice) return;
    std::snprintf(g_client.voice, sizeof g_client.voice, "%s", name);
    g_client.set_voice(g_client.conn, name);
}

void speech_cancel() {
    if (!g_recording && g_client.conn) g_client.cancel(g_client.conn);
}

// The connection is closed before the reset drops its pointer and the close function with it. The
// guidance flags keep their values.
void speech_stop() {
    if (g_client.conn) g_client.close(g_client.conn);
    g_client = Client{};
    g_held.clear();
}

// At most 16 texts wait; further ones are dropped until speech_take_announcements empties the
// list.
void speech_announce(const char *text) {
    if (text && text[0] && g_announced.size() < 16) g_announced.emplace_back(text);
}

void speech_announce_shown(SpeechSeen *seen, const std::string &text, int tick) {
    if (!seen) return;
    // With tick 10, a last tick of 9 (drawn the frame before) or 10 (drawn twice in this frame)
    // counts as still shown, while 8 means a frame was missed and the text is told again. The
    // initial -2 makes a first call at tick 0 count as new.
    const bool again = seen->tick != tick - 1 && seen->tick != tick;
    if (again || seen->text != text) speech_announce(text.c_str());
    seen->text = text;
    seen->tick = tick;
}

std::vector<std::string> speech_take_announcements() {
    std::vector<std::string> out;
    out.swap(g_announced);
    return out;
}

std::string speech_describe(const KovraFocusInfo &info) {
    const char *kind = kind_key(info.kind);
    if (!kind) return std::string();
    std::string out = info.label ? info.label : "";
    // Puts the comma in only between parts, so a slider without a label starts with its kind and
    // an empty value leaves no trailing comma.
    auto part = [&out](const std::string &p) {
        if (p.empty()) return;
        if (!out.empty()) out += ", ";
        out += p;
    };
    part(locale_get(kind));
    const std::string value = info.value ? info.value : "";
    switch (info.kind) {
    case KOVRA_KIND_CHECKBOX: part(locale_get(info.number ? "speak_checked" : "speak_unchecked")); break;
    case KOVRA_KIND_SLIDER: {
        // "60%" is read as "60 percent", in the user's language.
        char number[24];
        std::snprintf(number, sizeof number, "%d", info.number);
        std::string said = number;
        // The figure spoken comes from info.number; the value text only decides whether the
        // percent word follows. Number 60 with value "60%" gives "60 percent", with value "60"
        // just "60".
        if (value.size() > 1 && value.back() == '%') said += std::string(" ") + locale_get("speak_percent");
        part(said);
        break;
    }
    case KOVRA_KIND_CHOICE:
    case KOVRA_KIND_TAB:
        // An unselected tab or choice adds nothing, unlike a checkbox, which names both states.
        if (info.number) part(locale_get("speak_selected"));
        break;
    default: part(value); break;
    }
    return out;
}

void speech_record_for_test(bool on) {
    g_recording = on;
    // Forgetting the language makes the next speech_set_language go through after switching either
    // way, instead of being skipped as a repeat.
    g_client.language[0] = '\0';
}

const std::vector<std::string> &speech_recorded() { return g_recorded; }

const std::vector<std::string> &speech_log() { return g_log; }

void speech_clear_recorded() {
    g_recorded.clear();
    g_log.clear();
    g_held.clear();
    g_announced.clear();
}
