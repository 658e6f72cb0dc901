// Finds the guidance's phrases in audio the program played through SDL's disk
// driver, for the end-to-end voice test: the shell knows when each phrase was
// due (the capture's length around the moment), this tool where each one
// really begins and how surely it is that phrase.
//
// Usage: voice_find CAPTURE RATE CHANNELS VOICE_DIR LANGUAGE REF_MS PHRASE:FROM:TO...
//
// CAPTURE holds 16-bit frames of CHANNELS at RATE. VOICE_DIR is the build's
// generated clips (<language>.ogg and clips.txt). For each PHRASE (its number
// in the program's order) the phrase's first REF_MS milliseconds, widened to
// the device's rate (by straight lines: the program's decoder resamples with
// a proper low-pass, which differs from this only above the voice's
// strongest tones, so the phrase is still found surely), are looked for with their
// start in frames [FROM, TO). One line each: "PHRASE AT SCORE", AT being
// the frame the phrase starts at (-1 when the capture ends first).
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/audio_match.h"

namespace {

std::vector<int16_t> read_capture(const std::string &path) {
    std::vector<int16_t> out;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out.resize(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); i++)
        out[i] = (int16_t)((uint8_t)bytes[2 * i] | ((uint8_t)bytes[2 * i + 1] << 8));
    return out;
}

// The language's whole stream, mono at its own rate.
bool decode(const std::string &path, std::vector<float> &out, int &rate) {
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return false;
    rate = (int)ov_info(&vf, -1)->rate;
    for (;;) {
        float **pcm;
        int section;
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n <= 0) break;
        out.insert(out.end(), pcm[0], pcm[0] + n);
    }
    ov_clear(&vf);
    return !out.empty();
}

// The phrase spans of a language from clips.txt: "<code> <rate> <start>+<count> ...".
bool spans(const std::string &path, const std::string &language, std::vector<std::pair<long, long>> &out, long &rate) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string code;
        if (!(words >> code) || code != language) continue;
        words >> rate;
        std::string span;
        while (words >> span) {
            size_t plus = span.find('+');
            if (plus == std::string::npos) return false;
            out.emplace_back(std::stol(span.substr(0, plus)), std::stol(span.substr(plus + 1)));
        }
        return rate > 0 && !out.empty();
    }
    return false;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 8) {
        std::fprintf(stderr, "usage: voice_find CAPTURE RATE CHANNELS VOICE_DIR LANGUAGE REF_MS PHRASE:FROM:TO...\n");
        return 2;
    }
    const std::vector<int16_t> capture = read_capture(argv[1]);
    const int rate = std::atoi(argv[2]), channels = std::atoi(argv[3]);
    const std::string dir = argv[4], language = argv[5];
    const int ref_ms = std::atoi(argv[6]);
    std::vector<float> stream;
    int stream_rate = 0;
    std::vector<std::pair<long, long>> table;
    long table_rate = 0;
    if (rate <= 0 || channels <= 0 || ref_ms <= 0 || !decode(dir + "/" + language + ".ogg", stream, stream_rate) ||
        !spans(dir + "/clips.txt", language, table, table_rate)) {
        std::fprintf(stderr, "voice_find: cannot read the capture's format or the %s clips in %s\n", language.c_str(),
                     dir.c_str());
        return 2;
    }
    for (int a = 7; a < argc; a++) {
        int phrase = -1;
        long long from = 0, to = 0;
        if (std::sscanf(argv[a], "%d:%lld:%lld", &phrase, &from, &to) != 3 || phrase < 0 ||
            phrase >= (int)table.size()) {
            std::fprintf(stderr, "voice_find: cannot read %s\n", argv[a]);
            return 2;
        }
        // Widened by straight lines between samples, as the program widens a
        // phrase for the device; its first 5 ms (the fade-in) left out.
        const double first = (double)table[(size_t)phrase].first * stream_rate / table_rate;
        const double count = (double)table[(size_t)phrase].second * stream_rate / table_rate;
        const double step = (double)stream_rate / rate;
        const long lead = rate / 200;
        std::vector<float> ref;
        for (long i = lead; i < lead + (long)rate * ref_ms / 1000 && (double)i * step < count - 1; i++) {
            double pos = first + (double)i * step;
            size_t k = (size_t)pos;
            if (k + 1 >= stream.size()) break;
            double t = pos - (double)k;
            ref.push_back((float)(stream[k] + (stream[k + 1] - stream[k]) * t));
        }
        AudioMatch m = audio_find(capture, channels, ref, from + lead, to + lead);
        std::printf("%d %lld %.3f\n", phrase, m.at < 0 ? -1 : m.at - lead, m.score);
    }
    return 0;
}
