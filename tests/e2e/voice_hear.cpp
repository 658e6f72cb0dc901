// How clearly the built-in voice is heard: each phrase of one language, cut
// from the clips the build made (as the program ships them), is given to an
// offline recogniser (Debian's pocketsphinx with its US English model), and
// a phrase counts as identified when the words heard are nearer to its own
// words than to any other phrase's (word edit distance). Prints a line per
// phrase and the count; fails below the floor.
//
//   voice_hear <clips dir> <phrases.txt> <language> <floor>
// Exit 77 (skipped) when the recogniser or its model is not installed.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The recogniser is started without a sample rate option, so the raw files must already be at this
// rate when it reads them.
constexpr int kRecogniserRate = 16000;
constexpr const char *kRecogniser = "/usr/bin/pocketsphinx_batch";
// Serves both as a directory (holding mdef) and as a prefix: adding .lm.bin names the language
// model, and cutting at the last slash gives the dictionary's directory.
constexpr const char *kModel = "/usr/share/pocketsphinx/model/en-us/en-us";

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The result has one item more than there are separators, so "a||b" gives three items with an
// empty middle one, and an empty string gives one empty item rather than none.
std::vector<std::string> split(const std::string &s, char sep) {
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == sep)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// The phrases of a language in the program's order, as the generator puts
// them together.
std::vector<std::string> phrase_texts(const std::string &path, const std::string &language) {
    std::ifstream in(path);
    std::map<std::string, std::string> keys;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // The whole line must equal the bracketed name; any other section header ends the
            // wanted section.
            inside = line == "[" + language + "]";
            continue;
        }
        size_t eq = line.find('=');
        // Split at the first equals sign, so a value may contain more of them. Spaces around it
        // are kept, and a repeated key takes the later value.
        if (inside && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    std::vector<std::string> out;
    // Looking up a missing key yields an empty string here and below, so an absent phrase still
    // takes its place in the list and the later ones keep their positions.
    const std::string round = keys["round"];
    const size_t slot = round.find("{}");
    // Without the placeholder no round can be built; the empty list makes main stop with its
    // "disagree" message.
    if (slot == std::string::npos) return out;
    std::vector<std::string> rounds = split(keys["rounds"], '|');
    for (size_t i = 0; i < rounds.size(); i++) {
        // With round "Round {}", rounds "one|two" and begin "Start", this gives "Start Round one"
        // and then "Round two": the opening words share a clip with the first round only.
        std::string r = round.substr(0, slot) + rounds[i] + round.substr(slot + 2);
        out.push_back(i == 0 ? keys["begin"] + " " + r : r);
    }
    for (const char *k : {"last", "hold", "recover", "letgo", "end"}) out.push_back(keys[k]);
    for (const std::string &t : split(keys["times"], '|')) out.push_back(t);
    // The breath-hold tables' phrases, after the call-outs, as the clips are.
    for (const char *k : {"soon", "holdnow", "breathe", "calm"}) out.push_back(keys[k]);
    return out;
}

std::vector<std::string> words(const std::string &text) {
    std::vector<std::string> out;
    std::string w;
    // The added space ends the last word, which would otherwise never be pushed. Apostrophes stay
    // inside words and other punctuation parts them: "Don't breath-hold" gives don't, breath,
    // hold.
    for (char c : text + " ") {
        if (std::isalnum((unsigned char)c) || c == '\'') {
            w += (char)std::tolower((unsigned char)c);
        } else if (!w.empty()) {
            out.push_back(w);
            w.clear();
        }
    }
    return out;
}

// Levenshtein distance counted in whole words, keeping a single row of the table. For "hold your
// breath" against "hold breath" the row goes 0 1 2, 1 0 1, 2 1 1, 3 2 1, and the answer is its
// last cell, 1.
size_t edit_distance(const std::vector<std::string> &a, const std::vector<std::string> &b) {
    std::vector<size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), 0);
    for (size_t i = 1; i <= a.size(); i++) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); j++) {
            // The old value is saved before it is overwritten, because it is the diagonal
            // neighbour of the next column.
            size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

// Windowed-sinc resampling to the recogniser's rate, cut off below its
// Nyquist frequency.
std::vector<float> to_recogniser_rate(const std::vector<float> &in, int from) {
    const int half = 16;
    const double ratio = double(kRecogniserRate) / from;
    // In cycles per input sample. From 48000 Hz the ratio is 1/3 and the cutoff 0.15, which is
    // 7200 Hz, under the 8000 Hz limit of the output. When the rate goes up, the input's own limit
    // counts instead, hence the min with 1.
    const double cutoff = 0.45 * std::min(1.0, ratio);
    const double pi = 3.14159265358979323846;
    std::vector<float> out(size_t(double(in.size()) * ratio));
    for (size_t i = 0; i < out.size(); i++) {
        double pos = double(i) / ratio;
        long c = long(pos);
        double acc = 0;
        // These 32 input samples lie within 16 of the output position, just where the cosine
        // window falls to zero, so the sum has no hard edge.
        for (long k = c - half + 1; k <= c + half; k++) {
            // Samples beyond either end count as silence.
            if (k < 0 || k >= long(in.size())) continue;
            double x = pos - double(k);
            // At zero distance the formula would be 0/0, so its limit is used.
            double sinc = x == 0 ? 2 * cutoff : std::sin(2 * pi * cutoff * x) / (pi * x);
            double window = 0.5 + 0.5 * std::cos(pi * x / half);
            acc += in[size_t(k)] * sinc * window;
        }
        out[i] = float(acc);
    }
    return out;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: voice_hear <clips dir> <phrases.txt> <language> <floor>\n");
        return 2;
    }
    const std::string dir = argv[1], language = argv[3];
    const int floor = std::atoi(argv[4]);
    if (!exists(kRecogniser) || !exists(std::string(kModel) + "/mdef")) {
        std::printf(
            "voice_hear: skipped: the recogniser is not installed (Debian pocketsphinx and pocketsphinx-en-us)\n");
        return 77;
    }
    std::vector<std::string> texts = phrase_texts(argv[2], language);
    // Where each phrase lies in the language's stream.
    std::ifstream table(dir + "/clips.txt");
    std::string line;
    long rate = 0;
    std::vector<std::pair<long, long>> spans;
    while (std::getline(table, line)) {
        std::istringstream in(line);
        std::string code;
        in >> code;
        if (code != language) continue;
        in >> rate;
        std::string span;
        while (in >> span) {
            // A table line reads: language code, sample rate, then one first+count per phrase, in
            // samples. From "1200+800" the first atol stops at the plus and gives 1200, the second
            // gives 800.
            size_t plus = span.find('+');
            spans.emplace_back(std::atol(span.c_str()), std::atol(span.c_str() + plus + 1));
        }
    }
    // Phrases and clips are paired by position alone, so unequal counts would judge clips against
    // the wrong words. This also catches a language missing from either file, and a zero rate
    // before it is used as a divisor.
    if (texts.empty() || spans.size() != texts.size() || rate <= 0) {
        std::fprintf(stderr, "voice_hear: the phrases (%zu) and the clip table (%zu) of %s disagree\n", texts.size(),
                     spans.size(), language.c_str());
        return 1;
    }
    OggVorbis_File vf;
    if (ov_fopen((dir + "/" + language + ".ogg").c_str(), &vf) != 0) {
        std::fprintf(stderr, "voice_hear: cannot open the %s clips\n", language.c_str());
        return 1;
    }
    std::vector<float> stream;
    for (;;) {
        float **pcm;
        int section;
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        // Zero is the end of the stream and a negative value an error; both end the reading, and
        // the clamping of the spans below copes with a short stream.
        if (n <= 0) break;
        // Only the first channel is kept, so an index into the stream is a sample position
        // whatever the channel count. The buffer belongs to vorbisfile and is copied before the
        // next read.
        stream.insert(stream.end(), pcm[0], pcm[0] + n);
    }
    ov_clear(&vf);

    char work_template[] = "/tmp/velumo-voice-hear-XXXXXX";
    if (!mkdtemp(work_template)) return 1;
    const std::string work = work_template;
    std::ofstream control(work + "/phrases.ctl");
    for (size_t p = 0; p < spans.size(); p++) {
        // Both ends are clamped to what was decoded, so the iterators stay inside the stream; a
        // span wholly past the end becomes an empty clip.
        long first = std::min<long>(spans[p].first, long(stream.size()));
        long count = std::min<long>(spans[p].second, long(stream.size()) - first);
        std::vector<float> clip(stream.begin() + first, stream.begin() + first + count);
        // A little silence either side, as a recogniser expects of an utterance.
        clip.insert(clip.begin(), size_t(rate / 5), 0.0f);
        // A fifth of a second, 9600 zeros at 48000 Hz, added before resampling and therefore
        // counted at the clip's own rate.
        clip.insert(clip.end(), size_t(rate / 5), 0.0f);
        std::vector<float> heard = to_recogniser_rate(clip, int(rate));
        // Headerless 16-bit samples, matching -adchdr 0 below. The clamp matters because the
        // filter can overshoot full scale, which would not fit the integer.
        std::vector<int16_t> raw(heard.size());
        for (size_t i = 0; i < heard.size(); i++)
            raw[i] = int16_t(std::lround(std::clamp(heard[i], -1.0f, 1.0f) * 32767.0f));
        char name[32];
        // This id names the raw file, its line in the control file and the key of the result. It
        // must stay three characters long, as that is how many are read back from heard.txt.
        std::snprintf(name, sizeof name, "p%02zu", p);
        std::ofstream(work + "/" + name + ".raw", std::ios::binary)
            .write(reinterpret_cast<const char *>(raw.data()), std::streamsize(raw.size() * 2));
        control << name << "\n";
    }
    // Closed here so that the list is on disk before the recogniser starts; the raw files and the
    // grammar close as their streams go out of scope.
    control.close();
    // With VELUMO_HEAR_CHOICE set, the recogniser picks among the phrases
    // alone (a grammar of them) instead of hearing open English.
    std::string language_model = " -lm " + std::string(kModel) + ".lm.bin";
    if (std::getenv("VELUMO_HEAR_CHOICE")) {
        std::ofstream grammar(work + "/phrases.gram");
        grammar << "#JSGF V1.0;\ngrammar phrases;\npublic <phrase> = ";
        for (size_t p = 0; p < texts.size(); p++) {
            std::string joined;
            // Passing through words() drops punctuation that the grammar could take for syntax,
            // and leaves lower-case words parted by single spaces.
            for (const std::string &w : words(texts[p])) joined += (joined.empty() ? "" : " ") + w;
            grammar << (p ? " | " : "") << joined;
        }
        grammar << ";\n";
        language_model = " -jsgf " + work + "/phrases.gram";
    }
    // The recogniser builds each input path from -cepdir, a line of the control file and -cepext;
    // -adcin makes it read audio there instead of ready-made features.
    const std::string cmd = std::string(kRecogniser) + " -hmm " + kModel + language_model + " -dict " +
                            std::string(kModel).substr(0, std::string(kModel).rfind('/')) +
                            "/cmudict-en-us.dict -adcin yes -adchdr 0 -cepdir " + work + " -cepext .raw -ctl " + work +
                            "/phrases.ctl -hyp " + work + "/heard.txt -logfn /dev/null";
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "voice_hear: the recogniser failed: %s\n", cmd.c_str());
        return 1;
    }
    // "words (p07 -12345)" per phrase.
    std::map<std::string, std::string> heard;
    std::ifstream hyp(work + "/heard.txt");
    while (std::getline(hyp, line)) {
        // Searched from the end, where the id stands: "hold (p03 -2211)" gives the id p03 and the
        // text "hold ".
        size_t open = line.rfind('(');
        if (open == std::string::npos) continue;
        std::string id = line.substr(open + 1, 3);
        heard[id] = line.substr(0, open);
    }
    // The files go first, since rmdir removes only an empty directory. The grammar exists only in
    // the choice mode, and failing to remove it otherwise does no harm.
    for (size_t p = 0; p < spans.size(); p++) {
        char name[32];
        std::snprintf(name, sizeof name, "p%02zu", p);
        std::remove((work + "/" + name + ".raw").c_str());
    }
    std::remove((work + "/phrases.ctl").c_str());
    std::remove((work + "/heard.txt").c_str());
    std::remove((work + "/phrases.gram").c_str());
    rmdir(work.c_str());

    int identified = 0;
    for (size_t p = 0; p < texts.size(); p++) {
        char name[32];
        std::snprintf(name, sizeof name, "p%02zu", p);
        // A phrase with no result line is looked up as an empty string and so has no words.
        const std::vector<std::string> got = words(heard[name]);
        size_t own = edit_distance(got, words(texts[p]));
        bool nearest = true;
        // A tie counts as a miss: with 1 edit to its own words and 1 to another phrase's, the clip
        // could be either.
        for (size_t q = 0; q < texts.size(); q++)
            if (q != p && edit_distance(got, words(texts[q])) <= own) nearest = false;
        identified += nearest;
        std::printf("%-3s %-45s heard \"%s\"\n", nearest ? "ok" : "--", texts[p].c_str(), heard[name].c_str());
    }
    std::printf("voice_hear: %d of %zu %s phrases identified (floor %d)\n", identified, texts.size(), language.c_str(),
                floor);
    return identified >= floor ? 0 : 1;
}
