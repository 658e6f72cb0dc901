// Finding a known clip in captured audio (SDL's disk driver writes what the
// device played as interleaved 16-bit frames). Used by the headless voice
// timing test and by the end-to-end tests' command-line finder, so both hold
// the program to the same measure.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

struct AudioMatch {
    long long at = -1; // capture frame where ref's first sample lies
    double score = 0;  // normalised correlation, 1 for the clip as played
};

// The normalised correlation of ref (mono) with the capture's left channel
// when ref's first sample lies at frame `lag`; 0 where the capture is silent.
// `stride` samples the product sparsely (for a coarse first look).
inline double audio_match_score(const std::vector<int16_t> &capture, int channels, const std::vector<float> &ref,
                                long long lag, int stride = 1) {
    double dot = 0, energy = 0, ref_energy = 0;
    for (size_t i = 0; i < ref.size(); i += (size_t)stride) {
        double c = capture[(size_t)(lag + (long long)i) * channels];
        dot += c * ref[i];
        energy += c * c;
        ref_energy += (double)ref[i] * ref[i];
    }
    if (energy <= 0 || ref_energy <= 0) return 0;
    return dot / std::sqrt(energy * ref_energy);
}

// Where ref lies in the capture over lags [from, to): the place of the best
// normalised correlation, and its value. The voice alone is found as it was
// played (1); tones sounding with it lower the value, but the place stays
// where the phrase begins.
inline AudioMatch audio_best_match(const std::vector<int16_t> &capture, int channels, const std::vector<float> &ref,
                                   long long from, long long to) {
    AudioMatch best;
    const long long frames = (long long)capture.size() / channels;
    for (long long lag = std::max(0LL, from); lag < to && lag + (long long)ref.size() <= frames; lag++) {
        double score = audio_match_score(capture, channels, ref, lag);
        if (score > best.score) best = AudioMatch{lag, score};
    }
    return best;
}

// The same over a wide span (seconds of audio): every fourth lag with every
// fourth sample first, then every lag near the best of those. Speech lies
// well below a quarter of the device's rate, so the coarse peak sits within
// a few frames of the true one.
inline AudioMatch audio_find(const std::vector<int16_t> &capture, int channels, const std::vector<float> &ref,
                             long long from, long long to) {
    constexpr int kStep = 4;
    AudioMatch coarse;
    const long long frames = (long long)capture.size() / channels;
    for (long long lag = std::max(0LL, from); lag < to && lag + (long long)ref.size() <= frames; lag += kStep) {
        double score = audio_match_score(capture, channels, ref, lag, kStep);
        if (score > coarse.score) coarse = AudioMatch{lag, score};
    }
    if (coarse.at < 0) return coarse;
    return audio_best_match(capture, channels, ref, std::max(from, coarse.at - 2 * kStep),
                            std::min(to, coarse.at + 2 * kStep + 1));
}
