// Build-time maker of the spoken guidance: every phrase of tools/voice_phrases.txt
// is rendered by espeak-ng in a calm variant (slower and a little lower than
// the synthesiser's default, in a clear voice), or by festival's HTS voice
// for a language that names one and when festival is there, trimmed with
// soft edges, resampled to 22.05 kHz mono, brought to the loudness of the
// cue sounds, and the phrases of one language are laid end to end, with
// silence between them, into one Ogg Vorbis stream: one file per language,
// decoded as a whole when a session needs it. clips.txt says where each
// phrase starts and how long it is.
//
// Usage: gen_voice <espeak-ng> <text2wave or -> <phrases.txt> <cue sounds dir> <output dir>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ogg_encode.h"
#include "tool_files.h"

namespace {

// The voice's rate: espeak-ng's own, so its output is kept as it is; words
// keep their sibilants (up to 11 kHz), which 16 kHz cut at 8.
constexpr int kRate = 22050;
// Vorbis quality: at -0.1 (its lowest) the encoder dropped all above 6.5 kHz.
constexpr float kQuality = 0.3f;
constexpr double kPi = 3.14159265358979323846;
constexpr int kRounds = 12;
constexpr int kTimes = 10;
// Silence between phrases: wide enough that cutting the decoded stream at
// the scaled positions never clips a phrase, whatever the device's rate.
constexpr int kGap = kRate / 4;

// The synthesiser's settings for calm speech: words per minute (its default
// is 175; a language may ask for more), pitch (default 50), and the pause
// between words in 10 ms units. The variant is a plain female voice: the
// breathy one made the words harder to tell apart.
constexpr const char *kVariant = "+f3";
constexpr int kWordsPerMinute = 135;
constexpr int kPitch = 45;
constexpr int kWordGap = 1;

struct Language {
    std::string code;
    std::map<std::string, std::string> keys;
};

std::vector<std::string> split(const std::string &s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

bool parse_phrases(const std::string &text, std::vector<Language> &out) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            out.push_back({line.substr(1, line.find(']') - 1), {}});
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos || out.empty()) return false;
        out.back().keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return !out.empty();
}

// The phrases of a language in the program's order (src/session/voice.h).
bool phrase_list(const Language &lang, std::vector<std::string> &out) {
    for (const char *k : {"voice", "begin", "round", "rounds", "last", "hold", "recover", "letgo", "end", "times"})
        if (!lang.keys.count(k)) {
            std::fprintf(stderr, "gen_voice: [%s] lacks %s\n", lang.code.c_str(), k);
            return false;
        }
    std::vector<std::string> rounds = split(lang.keys.at("rounds"), '|');
    std::vector<std::string> times = split(lang.keys.at("times"), '|');
    if (rounds.size() != kRounds || times.size() != kTimes) {
        std::fprintf(stderr, "gen_voice: [%s] needs %d rounds and %d times\n", lang.code.c_str(), kRounds, kTimes);
        return false;
    }
    const std::string &round = lang.keys.at("round");
    size_t slot = round.find("{}");
    if (slot == std::string::npos) return false;
    for (int i = 0; i < kRounds; i++) {
        std::string r = round.substr(0, slot) + rounds[size_t(i)] + round.substr(slot + 2);
        out.push_back(i == 0 ? lang.keys.at("begin") + " " + r : r);
    }
    for (const char *k : {"last", "hold", "recover", "letgo", "end"}) out.push_back(lang.keys.at(k));
    for (const std::string &t : times) out.push_back(t);
    // The breath-hold tables' phrases, after the call-outs.
    for (const char *k : {"soon", "holdnow", "breathe", "calm"}) {
        if (!lang.keys.count(k)) {
            std::fprintf(stderr, "gen_voice: [%s] lacks %s\n", lang.code.c_str(), k);
            return false;
        }
        out.push_back(lang.keys.at(k));
    }
    return true;
}

// One phrase being spoken: espeak-ng runs while the others of the language
// do (each spends most of its time idle at start and exit), and its 16-bit
// mono output is read back from the pipe.
// festival writes its sound to a file (it seeks back to fill in the header),
// read once it is done; espeak-ng writes to the pipe.
struct Speech {
    std::string text_path;
    std::string wav_path; // festival's output; empty for espeak-ng
    FILE *pipe = nullptr;
};

std::string temp_path() {
    char path[] = "/tmp/gen_voice_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return std::string();
    close(fd);
    return path;
}

// `festival_voice` non-empty: said by text2wave in that voice.
bool speak_start(const std::string &espeak, const std::string &text2wave, const std::string &festival_voice,
                 const std::string &voice, int words_per_minute, const std::string &text, Speech &sp) {
    sp.text_path = temp_path();
    if (sp.text_path.empty()) return false;
    FILE *f = std::fopen(sp.text_path.c_str(), "wb");
    if (!f) return false;
    bool wrote = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    wrote = std::fclose(f) == 0 && wrote;
    if (!wrote) return false;
    std::string cmd;
    if (!festival_voice.empty()) {
        sp.wav_path = temp_path();
        cmd = "'" + text2wave + "' -eval '(" + festival_voice + ")' -o '" + sp.wav_path + "' '" + sp.text_path +
              "' >/dev/null 2>&1";
    } else {
        cmd = "'" + espeak + "' -b 1 -v '" + voice + kVariant + "' -s " + std::to_string(words_per_minute) + " -p " +
              std::to_string(kPitch) + " -g " + std::to_string(kWordGap) + " --stdout -f '" + sp.text_path + "'";
    }
    sp.pipe = popen(cmd.c_str(), "r");
    return sp.pipe != nullptr;
}

// Through a pipe the header cannot give the length, so everything after the
// data chunk's header is the sound.
bool speak_finish(Speech &sp, std::vector<float> &out, int &rate) {
    std::string wav;
    if (sp.pipe) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, sp.pipe)) > 0) wav.append(buf, n);
        if (pclose(sp.pipe) != 0) wav.clear();
        sp.pipe = nullptr;
        if (!sp.wav_path.empty()) {
            wav.clear();
            if (!read_file(sp.wav_path.c_str(), wav)) wav.clear();
        }
    }
    if (!sp.text_path.empty()) unlink(sp.text_path.c_str());
    if (!sp.wav_path.empty()) unlink(sp.wav_path.c_str());
    if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0) return false;
    std::memcpy(&rate, wav.data() + 24, 4);
    size_t pos = 12;
    while (pos + 8 <= wav.size() && wav.compare(pos, 4, "data") != 0) {
        uint32_t len;
        std::memcpy(&len, wav.data() + pos + 4, 4);
        pos += 8 + len;
    }
    if (pos + 8 > wav.size()) return false;
    size_t end = wav.size();
    if (!sp.wav_path.empty()) { // a file's header does give the length
        uint32_t len;
        std::memcpy(&len, wav.data() + pos + 4, 4);
        end = std::min(end, pos + 8 + len);
    }
    for (size_t i = pos + 8; i + 1 < end; i += 2) {
        int16_t s;
        std::memcpy(&s, wav.data() + i, 2);
        out.push_back(float(s) / 32768.0f);
    }
    return !out.empty();
}

// Windowed-sinc resampling, cut off below the new Nyquist frequency; the
// filter is tabulated per phase (the rates are whole numbers, so the phases
// repeat), which keeps a language's build to a second or two.
std::vector<float> resample(const std::vector<float> &in, int from) {
    const int half = 24;
    const double cutoff = 0.45 * std::min(1.0, double(kRate) / from);
    const long g = std::gcd(long(from), long(kRate));
    const long up = kRate / g, down = from / g; // output i sits at input i * down / up
    std::vector<float> table(size_t(up) * 2 * half);
    for (long ph = 0; ph < up; ph++)
        for (int t = 0; t < 2 * half; t++) {
            double x = double(t - half + 1) - double(ph) / double(up);
            double sinc = x == 0 ? 2 * cutoff : std::sin(2 * kPi * cutoff * x) / (kPi * x);
            double window = 0.5 + 0.5 * std::cos(kPi * x / half);
            table[size_t(ph * 2 * half + t)] = float(sinc * window);
        }
    size_t n = size_t(long(in.size()) * up / down);
    std::vector<float> out(n);
    for (size_t i = 0; i < n; i++) {
        long pos = long(i) * down;
        long c = pos / up, ph = pos % up;
        const float *taps = &table[size_t(ph * 2 * half)];
        double acc = 0;
        for (int t = 0; t < 2 * half; t++) {
            long k = c - half + 1 + t;
            if (k >= 0 && k < long(in.size())) acc += in[size_t(k)] * taps[t];
        }
        out[i] = float(acc);
    }
    return out;
}

// Drops the synthesiser's leading and trailing silence (a phrase must be
// heard the moment it is played), with raised-cosine fades (5 ms in, 20 ms
// out) so that neither end is a step.
void trim(std::vector<float> &s) {
    const float threshold = 0.01f;
    size_t first = 0, last = s.size();
    while (first < s.size() && std::fabs(s[first]) < threshold) first++;
    while (last > first && std::fabs(s[last - 1]) < threshold) last--;
    size_t lead = kRate / 200, tail = kRate / 20;
    first = first > lead ? first - lead : 0;
    last = std::min(s.size(), last + tail);
    s = std::vector<float>(s.begin() + long(first), s.begin() + long(last));
    auto fade = [&s](size_t n, bool at_end) {
        n = std::min(n, s.size() / 2);
        for (size_t i = 0; i < n; i++) {
            float g = float(0.5 - 0.5 * std::cos(kPi * double(i) / double(n)));
            s[at_end ? s.size() - 1 - i : i] *= g;
        }
    };
    fade(size_t(kRate / 200), false);
    fade(size_t(kRate / 50), true);
}

// Loudness as heard: the mean power of the 50 ms stretches that are not
// near silence (within 30 dB of the loudest), as a root mean square.
double active_rms(const std::vector<float> &s, int rate) {
    size_t w = size_t(rate / 20);
    std::vector<double> powers;
    for (size_t i = 0; i + w <= s.size(); i += w) {
        double p = 0;
        for (size_t j = i; j < i + w; j++) p += double(s[j]) * s[j];
        powers.push_back(p / double(w));
    }
    if (powers.empty()) return 0;
    double top = *std::max_element(powers.begin(), powers.end());
    double sum = 0;
    int n = 0;
    for (double p : powers)
        if (p >= top * 1e-3) {
            sum += p;
            n++;
        }
    return n ? std::sqrt(sum / n) : 0;
}

bool decode_ogg(const std::string &path, std::vector<float> &out, int &rate) {
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return false;
    vorbis_info *vi = ov_info(&vf, -1);
    rate = int(vi->rate);
    int channels = vi->channels;
    for (;;) {
        float **pcm;
        int section;
        long n = ov_read_float(&vf, &pcm, 1024, &section);
        if (n <= 0) break;
        for (long i = 0; i < n; i++) out.push_back(pcm[0][i]);
    }
    ov_clear(&vf);
    return channels > 0 && !out.empty();
}

bool write_whole(const std::string &path, const std::string &bytes) {
    std::string tmp = path + ".tmp";
    FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    return ok && std::rename(tmp.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: gen_voice <espeak-ng> <text2wave or -> <phrases.txt> <cue sounds dir> <output dir>\n");
        return 2;
    }
    const std::string espeak = argv[1], text2wave = std::string(argv[2]) == "-" ? "" : argv[2], out_dir = argv[5];
    const std::string phrases_path = argv[3], sounds_dir = argv[4];
    std::string text;
    std::vector<Language> languages;
    if (!read_file(phrases_path, text) || !parse_phrases(text, languages)) {
        std::fprintf(stderr, "gen_voice: cannot read the phrases in %s\n", phrases_path.c_str());
        return 1;
    }

    // The voice is as loud as the loudest cue as it is played (the bell at
    // 0.8 of the volume), so no sound of a session stands out from the rest.
    double target = 0;
    for (auto [name, factor] : {std::pair{"breath-in.ogg", 1.0}, {"breath-out.ogg", 1.0}, {"bell.ogg", 0.8}}) {
        std::vector<float> cue;
        int rate = 0;
        if (!decode_ogg(sounds_dir + "/" + name, cue, rate)) {
            std::fprintf(stderr, "gen_voice: cannot decode the cue %s\n", name);
            return 1;
        }
        target = std::max(target, factor * active_rms(cue, rate));
    }
    const double peak_limit = std::pow(10.0, -1.0 / 20.0);

    std::string index = "# Generated by tools/gen_voice: language, sample rate, then start+length of each phrase\n";
    for (const Language &lang : languages) {
        std::vector<std::string> phrases;
        if (!phrase_list(lang, phrases)) return 1;
        std::vector<float> stream(kGap / 4, 0.0f);
        index += lang.code + " " + std::to_string(kRate);
        std::vector<Speech> speech(phrases.size());
        // festival's voice where the language names one and festival is
        // there; espeak-ng's otherwise.
        const std::string festival_voice =
            lang.keys.count("festival") && !text2wave.empty() ? lang.keys.at("festival") : std::string();
        const int words_per_minute =
            lang.keys.count("rate") ? std::atoi(lang.keys.at("rate").c_str()) : kWordsPerMinute;
        for (size_t i = 0; i < phrases.size(); i++)
            speak_start(espeak, text2wave, festival_voice, lang.keys.at("voice"), words_per_minute, phrases[i],
                        speech[i]);
        for (size_t i = 0; i < phrases.size(); i++) {
            std::vector<float> raw;
            int rate = 0;
            if (!speak_finish(speech[i], raw, rate) || rate <= 0) {
                std::fprintf(stderr, "gen_voice: espeak-ng could not say [%s] %s\n", lang.code.c_str(),
                             phrases[i].c_str());
                for (size_t j = i + 1; j < phrases.size(); j++) speak_finish(speech[j], raw, rate);
                return 1;
            }
            std::vector<float> clip = rate == kRate ? raw : resample(raw, rate);
            trim(clip);
            double rms = active_rms(clip, kRate);
            float peak = 0;
            for (float s : clip) peak = std::max(peak, std::fabs(s));
            double gain = rms > 0 ? target / rms : 1.0;
            if (peak * gain > peak_limit) gain = peak_limit / peak;
            for (float &s : clip) s = float(s * gain);
            index += " " + std::to_string(stream.size()) + "+" + std::to_string(clip.size());
            stream.insert(stream.end(), clip.begin(), clip.end());
            stream.insert(stream.end(), kGap, 0.0f);
        }
        index += "\n";
        std::string ogg;
        if (!encode_ogg_vorbis(stream, kRate, kQuality, "velumo gen_voice", 0x564f4943, ogg) ||
            !write_whole(out_dir + "/" + lang.code + ".ogg", ogg)) {
            std::fprintf(stderr, "gen_voice: cannot write %s/%s.ogg\n", out_dir.c_str(), lang.code.c_str());
            return 1;
        }
    }
    if (!write_whole(out_dir + "/clips.txt", index)) {
        std::fprintf(stderr, "gen_voice: cannot write %s/clips.txt\n", out_dir.c_str());
        return 1;
    }
    return 0;
}
