// Offline maker of the three cue sounds, synthesised in code and encoded as
// Ogg Vorbis (44.1 kHz mono): breath-in, a soft airy swell rising in pitch;
// breath-out, a soft falling one; bell, a warm chime of a few inharmonic
// partials dying away. Every sound starts and ends at silence (no clicks) and
// is normalised to a set peak, the bell loudest and the breaths well below it.
//
// Usage: make_sounds <output dir> [wav dir for uncompressed copies]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "ogg_encode.h"

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// Deterministic noise, so a rerun makes the same files.
struct Noise {
    uint32_t state = 0x9E3779B9u;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state / 4294967295.0) * 2.0 - 1.0;
    }
};

// A state-variable filter (trapezoidal form): stable while its cut-off moves,
// which the breath sweeps rely on.
struct Svf {
    double ic1 = 0, ic2 = 0;
    double band = 0, low = 0;
    void run(double in, double cutoff, double q) {
        double g = std::tan(kPi * cutoff / kRate);
        double k = 1.0 / q;
        double a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1, a3 = g * a2;
        double v3 = in - ic2;
        double v1 = a1 * ic1 + a2 * v3;
        double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        band = v1;
        low = v2;
    }
};

double smoothstep(double t) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return t * t * (3 - 2 * t);
}

// Breath: noise through a band-pass whose centre glides from f0 to f1 (on a
// logarithmic scale), a little low body and a thin high hiss for the air,
// shaped by the envelope.
std::vector<float> breath(double seconds, double f0, double f1, double (*envelope)(double)) {
    const int n = int(seconds * kRate);
    std::vector<float> out(static_cast<size_t>(n));
    Noise noise;
    Svf air, body, hiss;
    for (int i = 0; i < n; i++) {
        double t = double(i) / n;
        double fc = f0 * std::pow(f1 / f0, smoothstep(t));
        double x = noise.next();
        air.run(x, fc, 0.9);
        body.run(x, fc * 0.45, 0.7);
        hiss.run(x, fc * 2.5, 0.7);
        double high = x - hiss.low;
        out[size_t(i)] = float((air.band + 0.3 * body.low + 0.12 * high) * envelope(t));
    }
    return out;
}

// In-breath: a swell that grows through most of the sound, then lets go.
double inhale_envelope(double t) {
    if (t < 0.75) return std::pow(std::sin(0.5 * kPi * t / 0.75), 2.0);
    return std::pow(std::cos(0.5 * kPi * (t - 0.75) / 0.25), 2.0);
}

// Out-breath: a soft start, then a long falling sigh.
double exhale_envelope(double t) {
    if (t < 0.12) return std::pow(std::sin(0.5 * kPi * t / 0.12), 2.0);
    double u = (t - 0.12) / 0.88;
    return (1 - u) * (1 - u) * (1 - 0.3 * u);
}

std::vector<float> bell(double seconds) {
    struct Partial {
        double ratio, amplitude, decay; // decay: seconds to fall by 1/e
    };
    // A few inharmonic partials as in a small struck bell: the higher ones
    // fade first, leaving a warm hum.
    const Partial partials[] = {
        {0.5, 0.35, 1.10}, {1.0, 1.00, 0.80},  {1.19, 0.30, 0.55},
        {2.0, 0.45, 0.45}, {2.76, 0.25, 0.30}, {4.07, 0.12, 0.18},
    };
    const double f0 = 523.25;
    const int n = int(seconds * kRate);
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        double t = double(i) / kRate;
        double v = 0;
        for (const Partial &p : partials) {
            // Two slightly detuned copies beat slowly, as real bells shimmer.
            double f = f0 * p.ratio;
            double s = std::sin(2 * kPi * f * t) + 0.6 * std::sin(2 * kPi * (f + 0.9) * t + 1.0);
            v += p.amplitude * std::exp(-t / p.decay) * s;
        }
        double attack = smoothstep(t / 0.004);
        double tail = smoothstep((seconds - t) / 0.25);
        out[size_t(i)] = float(v * attack * tail);
    }
    return out;
}

void normalise(std::vector<float> &samples, double peak_db) {
    float peak = 0;
    for (float s : samples) peak = std::fmax(peak, std::fabs(s));
    if (peak <= 0) return;
    float gain = float(std::pow(10.0, peak_db / 20.0) / peak);
    for (float &s : samples) s *= gain;
}

bool write_ogg(const std::string &path, const std::vector<float> &samples) {
    std::string ogg;
    if (!encode_ogg_vorbis(samples, kRate, 0.6f, "velumo make_sounds", 0x56454c55, ogg)) return false;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(ogg.data(), 1, ogg.size(), f) == ogg.size();
    return std::fclose(f) == 0 && ok;
}

// 16-bit PCM WAV copy for listening and inspection.
bool write_wav(const std::string &path, const std::vector<float> &samples) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    uint32_t data_bytes = uint32_t(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + data_bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(data_bytes);
    for (float s : samples) {
        double v = std::fmax(-1.0, std::fmin(1.0, double(s)));
        u16(uint16_t(int16_t(std::lround(v * 32767))));
    }
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_sounds <output dir> [wav dir]\n");
        return 2;
    }
    struct Job {
        const char *name;
        std::vector<float> samples;
        double peak_db;
    };
    Job jobs[] = {
        {"breath-in", breath(0.62, 550, 2200, inhale_envelope), -10.0},
        {"breath-out", breath(0.70, 1900, 480, exhale_envelope), -10.0},
        {"bell", bell(2.2), -3.0},
    };
    for (Job &job : jobs) {
        normalise(job.samples, job.peak_db);
        std::string path = std::string(argv[1]) + "/" + job.name + ".ogg";
        if (!write_ogg(path, job.samples)) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", path.c_str());
            return 1;
        }
        if (argc > 2 && !write_wav(std::string(argv[2]) + "/" + job.name + ".wav", job.samples)) {
            std::fprintf(stderr, "make_sounds: cannot write the wav copy of %s\n", job.name);
            return 1;
        }
    }
    std::printf("make_sounds: breath-in.ogg, breath-out.ogg and bell.ogg written\n");
    return 0;
}
