// When the voice starts and stops: a phrase due before the clips are
// decoded is said once they are (late, not never), and the desktop's own
// voice (speech-dispatcher, here a stand-in library that writes down every
// call) is told the voice that reads the language and is cancelled when the
// session is left early or the volume goes to 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/read_file.h"
#include "session/cues.h"
#include "session/engine.h"
#include "session/voice.h"
#include "speech/speech.h"
#include "ui/fixture/fixture.h"
#include "ui/fixture/prepared_settings.h"

namespace {

std::vector<unsigned> g_played; // frame counts of the sounds handed to the device

void record_play(Sound sound, float) { g_played.push_back(sound.frameCount); }

// Each test leaves no device open: the capture tests open theirs on SDL's
// disk driver.
void close_device() {
    plat::close_audio_device();
    if (ui::app()) ui::app()->audio_ready = 0;
}

void start_in(const char *language) {
    close_device();
    ui::start_app();
    ui::PreparedSettings settings;
    settings.language = language;
    ui::write_settings(settings);
    ui::restart_app();
}

TEST(VoiceLate, TheFirstPhraseIsSaidOnceTheClipsAreReady) {
    // After a language change the clips decode anew; a session started then
    // would lose its opening words.
    start_in("en");
    AppState *app = ui::app();
    app->guidance = GUIDANCE_VOICE;
    for (int i = 0; i < 1000000 && !(app->audio_ready && voice_ready(app)); i++) ui::run_frames(1);
    ASSERT_TRUE(app->audio_ready && voice_ready(app));
    std::snprintf(app->language, sizeof app->language, "%s", "de");
    ui::run_frames(1); // the German decode starts on this frame
    ASSERT_FALSE(voice_ready(app)) << "the session starts before the clips are ready";
    g_played.clear();
    cue_set_player_for_test(record_play);
    session_start(app);
    ui::run_frames(1);
    EXPECT_TRUE(g_played.empty()) << "nothing to say yet";
    // Paused, so that however long the decode takes no later phrase is due.
    app->paused = 1;
    for (int i = 0; i < 1000000 && !voice_ready(app); i++) ui::run_frames(1);
    ASSERT_TRUE(voice_ready(app));
    ui::run_frames(2);
    cue_set_player_for_test(nullptr);
    int channels = 0;
    const size_t opening = voice_device_pcm(VOICE_ROUND_FIRST, &channels).size();
    ASSERT_GT(channels, 0);
    ASSERT_EQ(g_played.size(), 1u) << "the opening phrase, once";
    EXPECT_EQ(g_played[0], opening / (size_t)channels) << "the German opening phrase";
    voice_stop();
    app->session.screen = SCREEN_HOME;
    ui::run_frames(1);
    close_device();
}

TEST(VoiceLate, APhraseWaitingForTheClipsIsDroppedWhenTheSessionIsLeft) {
    start_in("en");
    AppState *app = ui::app();
    app->guidance = GUIDANCE_VOICE;
    for (int i = 0; i < 1000000 && !app->audio_ready; i++) ui::run_frames(1);
    std::snprintf(app->language, sizeof app->language, "%s", "fr");
    ui::run_frames(1);
    ASSERT_FALSE(voice_ready(app));
    g_played.clear();
    cue_set_player_for_test(record_play);
    session_start(app);
    ui::run_frames(1);
    app_request(app, REQUEST_RESTART);
    ui::run_frames(1);
    std::snprintf(app->language, sizeof app->language, "%s", "fr");
    app->guidance = GUIDANCE_VOICE;
    for (int i = 0; i < 1000000 && !voice_ready(app); i++) ui::run_frames(1);
    ui::run_frames(2);
    cue_set_player_for_test(nullptr);
    EXPECT_TRUE(g_played.empty()) << "no phrase of a session already left";
    close_device();
}

std::vector<std::string> log_lines(const std::string &path) {
    std::vector<std::string> out;
    const std::string text = read_file(path);
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        out.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return out;
}

bool has_line_after(const std::vector<std::string> &lines, size_t from, const std::string &line) {
    for (size_t i = from; i < lines.size(); i++)
        if (lines[i] == line) return true;
    return false;
}

TEST(VoiceSystem, TheDesktopVoiceReadsChineseAndIsCancelledWhenLeftOrMuted) {
    char dir_tmpl[] = "/tmp/velumo-speechd-XXXXXX";
    ASSERT_NE(mkdtemp(dir_tmpl), nullptr);
    const std::string log = std::string(dir_tmpl) + "/calls.txt";
    setenv("VELUMO_FAKE_SPEECHD_LOG", log.c_str(), 1);
    speech_stop();
    plat::set_library_file_for_test(plat::LIBRARY_SPEECH, VELUMO_FAKE_SPEECHD);
    start_in("zh");
    AppState *app = ui::app();
    app->guidance = GUIDANCE_SYSTEM_VOICE;
    app->sound_volume = 80;
    ASSERT_TRUE(speech_available()) << "the stand-in loads";

    session_start(app);
    ui::run_frames(1);
    std::vector<std::string> lines = log_lines(log);
    EXPECT_TRUE(has_line_after(lines, 0, "SET LANGUAGE zh"));
    EXPECT_TRUE(has_line_after(lines, 0, "SET SYNTHESIS_VOICE cmn-latn-pinyin")) << "the voice that reads Chinese";
    EXPECT_TRUE(has_line_after(lines, 0, "SPEAK " + voice_phrase_text("zh", VOICE_ROUND_FIRST)));

    // Left early: the phrase is cancelled.
    size_t mark = lines.size();
    app_request(app, REQUEST_RESTART);
    ui::run_frames(1);
    ASSERT_EQ(app->session.screen, SCREEN_HOME);
    lines = log_lines(log);
    EXPECT_TRUE(has_line_after(lines, mark, "CANCEL")) << "the desktop's voice stops with the session";

    // The volume to 0 mid-phrase: cancelled as well.
    app->guidance = GUIDANCE_SYSTEM_VOICE;
    app->sound_volume = 80;
    ui::run_frames(1);
    session_start(app);
    ui::run_frames(1);
    mark = log_lines(log).size();
    app->sound_volume = 0;
    ui::run_frames(1);
    lines = log_lines(log);
    EXPECT_TRUE(has_line_after(lines, mark, "CANCEL")) << "silent at volume 0";

    app->session.screen = SCREEN_HOME;
    ui::run_frames(1);
    speech_stop();
    plat::set_library_file_for_test(plat::LIBRARY_SPEECH, nullptr);
    unsetenv("VELUMO_FAKE_SPEECHD_LOG");
    close_device();
    std::remove(log.c_str());
    rmdir(dir_tmpl);
}

} // namespace
