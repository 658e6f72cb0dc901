// The built-in phrases as made: every language read by a voice of its own
// (no switch to English midway), every phrase short enough for its moment at
// every speed, and every phrase as played rising from and falling back to
// silence.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "assets.h"
#include "session/engine.h"
#include "session/voice.h"
#include "ui/fixture/fixture.h"
#include "ui/fixture/prepared_settings.h"

namespace {

const char *const kLanguages[] = {"en", "cs", "de", "es", "fr", "id", "ja", "ko", "pt", "zh"};

// Each language's keys from the compiled-in phrase file.
std::map<std::string, std::map<std::string, std::string>> phrase_file() {
    std::map<std::string, std::map<std::string, std::string>> out;
    char *text = kovra_asset_text("tools/voice_phrases.txt");
    if (!text) return out;
    std::string section;
    for (char *line = text; line && *line;) {
        char *next = std::strchr(line, '\n');
        std::string l(line, next ? (size_t)(next - line) : std::strlen(line));
        line = next ? next + 1 : nullptr;
        if (l.empty() || l[0] == '#') continue;
        if (l[0] == '[') {
            section = l.substr(1, l.find(']') - 1);
            continue;
        }
        size_t eq = l.find('=');
        if (eq != std::string::npos && !section.empty()) out[section][l.substr(0, eq)] = l.substr(eq + 1);
    }
    std::free(text);
    return out;
}

// espeak-ng marks a switch of language in its phoneme output as "(en)".
TEST(VoicePhrases, EachLanguageIsReadByAVoiceOfItsOwn) {
    if (std::system("command -v espeak-ng >/dev/null 2>&1") != 0) GTEST_SKIP() << "espeak-ng is not installed";
    auto file = phrase_file();
    ASSERT_EQ(file.size(), std::size(kLanguages));
    for (const char *code : kLanguages) {
        SCOPED_TRACE(code);
        const std::string voice = file[code]["voice"];
        ASSERT_FALSE(voice.empty());
        for (int p = 0; p < VOICE_PHRASE_COUNT; p++) {
            const std::string text = voice_phrase_text(code, p);
            char path[] = "/tmp/velumo-phrase-XXXXXX";
            int fd = mkstemp(path);
            ASSERT_GE(fd, 0);
            FILE *f = fdopen(fd, "w");
            std::fputs(text.c_str(), f);
            std::fclose(f);
            const std::string cmd = "espeak-ng -q -x -v '" + voice + "' -f '" + path + "' 2>/dev/null";
            FILE *pipe = popen(cmd.c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            std::string phonemes;
            char buf[512];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) phonemes.append(buf, n);
            pclose(pipe);
            std::remove(path);
            EXPECT_EQ(phonemes.find('('), std::string::npos) << "\"" << text << "\" switches language: " << phonemes;
        }
    }
    EXPECT_EQ(voice_system_voice("zh"), "cmn-latn-pinyin") << "the desktop's voice is asked for the same";
    EXPECT_EQ(voice_system_voice("de"), "") << "the desktop's default elsewhere";
}

// The time each phrase has before the next one is due, at a speed, in the
// shortest session the settings allow (15 breaths a round, no pause):
//   round phrases  until the round's last breath: 14 breaths
//   last breath    one breath, until the hold's phrase
//   hold           until the first call-out (which waits for quiet anyway)
//   recovery       the breath in and the 15-second hold
//   let go         one breath out, until the next round's phrase or the end's
//   call-outs      30 seconds apart
// The session's end has nothing after it.
double allowed_seconds(int phrase, int speed) {
    const double half = pace_frames(speed) / 60.0;
    if (phrase <= VOICE_ROUND_LAST) return 14 * 2 * half;
    switch (phrase) {
    case VOICE_LAST_BREATH: return 2 * half;
    case VOICE_HOLD: return VOICE_CALLOUT_SECONDS;
    case VOICE_RECOVERY: return half + 15;
    case VOICE_LET_GO: return half;
    case VOICE_SESSION_END: return 1e9;
    default: return VOICE_CALLOUT_SECONDS;
    }
}

const char *phrase_name(int p) {
    static const char *names[] = {"last breath", "hold", "recovery", "let go", "end"};
    if (p <= VOICE_ROUND_LAST) return "round";
    if (p <= VOICE_SESSION_END) return names[p - VOICE_LAST_BREATH];
    return "call-out";
}

TEST(VoicePhrases, EveryPhraseFitsItsMomentAtEverySpeed) {
    const int rate = 48000; // the clip table's lengths, in frames at this rate
    for (const char *code : kLanguages) {
        std::string table = std::string("[") + code + "] speed:";
        for (int speed = 1; speed <= 12; speed++) table += "  " + std::to_string(speed) + "     ";
        for (int p = 0; p < VOICE_PHRASE_COUNT; p++) {
            int start = 0, frames = 0;
            ASSERT_TRUE(voice_clip_span(code, p, rate, &start, &frames)) << code << " " << p;
            const double length = (double)frames / rate;
            char row[96];
            std::snprintf(row, sizeof row, "\n %-11s %2d %5.2f s:", phrase_name(p), p, length);
            table += row;
            for (int speed = 1; speed <= 12; speed++) {
                const double allowed = allowed_seconds(p, speed);
                std::snprintf(row, sizeof row, " %5.2f%s", allowed > 1e6 ? 0.0 : allowed,
                              length <= allowed ? "  " : " !");
                table += row;
                EXPECT_LE(length, allowed) << "[" << code << "] " << phrase_name(p) << " " << p << " at speed " << speed
                                           << ": " << length << " s for " << allowed << " s";
            }
        }
        std::printf("%s\n", table.c_str());
    }
}

// Decoded as the program plays them, in every language: no step at either
// end louder than -40 dBFS (a click).
TEST(VoicePhrases, EveryPhraseAsPlayedStartsAndEndsInSilence) {
    ui::start_app();
    ui::PreparedSettings settings;
    settings.language = "en";
    ui::write_settings(settings);
    ui::restart_app();
    AppState *app = ui::app();
    app->guidance = GUIDANCE_VOICE;
    const int step_limit = 328; // -40 dBFS of 16-bit full scale
    for (const char *code : kLanguages) {
        SCOPED_TRACE(code);
        std::snprintf(app->language, sizeof app->language, "%s", code);
        for (int i = 0; i < 1000000 && !(app->audio_ready && voice_ready(app)); i++) ui::run_frames(1);
        ASSERT_TRUE(app->audio_ready && voice_ready(app));
        for (int p = 0; p < VOICE_PHRASE_COUNT; p++) {
            int channels = 0;
            std::vector<int16_t> pcm = voice_device_pcm(p, &channels);
            ASSERT_GT(pcm.size(), (size_t)channels * 2) << p;
            EXPECT_LT(std::abs((int)pcm.front()), step_limit) << "phrase " << p << " starts on a step";
            EXPECT_LT(std::abs((int)pcm.back()), step_limit) << "phrase " << p << " ends on a step";
        }
    }
    plat::close_audio_device();
    app->audio_ready = 0;
}

} // namespace
