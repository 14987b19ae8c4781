#include "tests/support/tone.h"

#include <algorithm>
#include <cmath>

namespace palvo::test {

double tone_share(const std::vector<int16_t>& interleaved, int channels, int sample_rate, double frequency) {
  if (channels <= 0 || sample_rate <= 0) return 0;
  const size_t frames = interleaved.size() / static_cast<size_t>(channels);
  if (frames == 0) return 0;
  const double omega = 2.0 * M_PI * frequency / sample_rate;
  const double coefficient = 2.0 * std::cos(omega);
  double s1 = 0, s2 = 0, energy = 0;
  for (size_t i = 0; i < frames; ++i) {
    const double x = interleaved[i * static_cast<size_t>(channels)];
    energy += x * x;
    const double s0 = x + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  if (energy <= 0) return 0;
  const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  // A sine of amplitude A over N samples gives power (A N / 2)^2 and energy A^2 N / 2.
  return power / (energy * static_cast<double>(frames) / 2.0);
}

std::vector<double> tone_shares(const std::vector<int16_t>& interleaved, int channels, int sample_rate,
                                double frequency, int window_frames) {
  std::vector<double> shares;
  const size_t step = static_cast<size_t>(window_frames) * static_cast<size_t>(channels);
  for (size_t first = 0; step > 0 && first + step <= interleaved.size(); first += step) {
    std::vector<int16_t> window(interleaved.begin() + static_cast<std::ptrdiff_t>(first),
                                interleaved.begin() + static_cast<std::ptrdiff_t>(first + step));
    if (std::all_of(window.begin(), window.end(), [](int16_t v) { return v == 0; })) continue;
    shares.push_back(tone_share(window, channels, sample_rate, frequency));
  }
  return shares;
}

double longest_absence(const std::vector<int16_t>& interleaved, int channels, int sample_rate, double frequency,
                       double least, int window_frames) {
  const size_t step = static_cast<size_t>(window_frames) * static_cast<size_t>(std::max(channels, 0));
  int run = 0, longest = 0;
  for (size_t first = 0; step > 0 && first + step <= interleaved.size(); first += step) {
    const std::vector<int16_t> window(interleaved.begin() + static_cast<std::ptrdiff_t>(first),
                                      interleaved.begin() + static_cast<std::ptrdiff_t>(first + step));
    run = tone_share(window, channels, sample_rate, frequency) < least ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return sample_rate > 0 ? static_cast<double>(longest) * window_frames / sample_rate : 0;
}

double average(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

double maximum(const std::vector<double>& values) {
  double top = 0;
  for (double v : values) top = std::max(top, v);
  return top;
}

std::vector<int16_t> to_s16(const std::vector<int32_t>& samples) {
  std::vector<int16_t> out;
  out.reserve(samples.size());
  for (int32_t s : samples) out.push_back(static_cast<int16_t>(s >> 16));
  return out;
}

}  // namespace palvo::test
