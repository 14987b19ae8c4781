#pragma once
// Measures tones in recorded sound: the relative power of one frequency (Goertzel) in the first
// channel of interleaved 16-bit samples.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace palvo::test {

// Share of the signal power that lies at `frequency`: close to 1 for a clean sine at that
// frequency, close to 0 when the frequency is absent.
double tone_share(const std::vector<int16_t>& interleaved, int channels, int sample_rate, double frequency);

// The share of `frequency` in each window of `window_frames` frames that holds any sound (silent
// windows are left out). A tone whose phase jumps (sound cut out of a recording) is measured per
// window, where it is continuous.
std::vector<double> tone_shares(const std::vector<int16_t>& interleaved, int channels, int sample_rate,
                                double frequency, int window_frames = 4410);
// The longest run of consecutive windows, in seconds, in which `frequency` has less than `least`
// of the power; a silent window counts as without it.
double longest_absence(const std::vector<int16_t>& interleaved, int channels, int sample_rate, double frequency,
                       double least, int window_frames = 4410);
double average(const std::vector<double>& values);
double maximum(const std::vector<double>& values);

// Interleaved samples of 32-bit data reduced to 16 bits (keeps the top half).
std::vector<int16_t> to_s16(const std::vector<int32_t>& samples);

}  // namespace palvo::test
