#include "platform/pulse/pulse_capture.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/timing.h"
#include "tests/support/tone.h"

namespace qx::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Reads for `seconds` and returns the bytes delivered.
std::vector<uint8_t> record(PulseCapture& capture, double seconds) {
  std::vector<uint8_t> all, chunk;
  const auto end = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (Clock::now() < end) {
    int n = capture.read(chunk, 65536, 50);
    EXPECT_GE(n, 0) << capture.error();
    if (n < 0) break;
    all.insert(all.end(), chunk.begin(), chunk.end());
  }
  return all;
}

std::vector<int16_t> samples16(const std::vector<uint8_t>& bytes, int bits) {
  if (bits == 16) {
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
  }
  std::vector<int32_t> wide(bytes.size() / 4);
  std::memcpy(wide.data(), bytes.data(), wide.size() * 4);
  return palvo::test::to_s16(wide);
}

struct SourceCase {
  const char* name;
  SoundSource source;
  SampleFormat wanted;
  double tone;
  double other_tone;
};

class PulseCaptureSources : public ::testing::TestWithParam<SourceCase> {};

TEST_P(PulseCaptureSources, DeliverTheirToneAtTheirRate) {
  const SourceCase& c = GetParam();
  PulseCapture capture;
  ASSERT_TRUE(capture.open(c.source, c.wanted)) << capture.error();
  EXPECT_EQ(capture.format().channels, 2);
  EXPECT_EQ(capture.format().sample_rate, 44100);
  EXPECT_EQ(capture.format().bits, 16);
  ASSERT_TRUE(capture.set_corked(false));
  record(capture, 0.3);  // let the stream settle
  // Two seconds, and bounds that a loaded machine's late reads keep within while a wrong width or
  // channel count (twice or half the bytes) falls outside.
  std::vector<uint8_t> bytes = record(capture, 2.0);
  const double rate = static_cast<double>(bytes.size()) / 2.0;
  // A sanitizer build under a full test run reads too late to measure the lower bound.
  if (!palvo::test::kAddressSanitizer && palvo::test::kTimingIsMeasurable) {
    EXPECT_GT(rate, 176400.0 * 0.7) << "bytes per second of s16 stereo at 44.1 kHz";
  }
  EXPECT_LT(rate, 176400.0 * 1.15) << "bytes per second of s16 stereo at 44.1 kHz";
  std::vector<int16_t> samples = samples16(bytes, capture.format().bits);
  EXPECT_GT(palvo::test::tone_share(samples, 2, 44100, c.tone), 0.8);
  EXPECT_LT(palvo::test::tone_share(samples, 2, 44100, c.other_tone), 0.05);
  EXPECT_EQ(capture.dropped_bytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, PulseCaptureSources,
    ::testing::Values(SourceCase{"monitor", SoundSource::SinkMonitor, SampleFormat{}, 440, 1000},
                      SourceCase{"microphone", SoundSource::DefaultSource, SampleFormat{2, 44100, 16}, 1000, 440}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

TEST(PulseCapture, CorkedStreamDeliversNothingAndFlushDropsTheBacklog) {
  PulseCapture capture;
  ASSERT_TRUE(capture.open(SoundSource::DefaultSource, SampleFormat{2, 44100, 16})) << capture.error();
  std::vector<uint8_t> chunk;
  EXPECT_EQ(capture.read(chunk, 65536, 300), 0) << "a new stream starts corked";
  ASSERT_TRUE(capture.set_corked(false));
  EXPECT_GT(record(capture, 0.2).size(), 0u);
  ASSERT_TRUE(capture.set_corked(true));
  capture.flush();
  EXPECT_EQ(record(capture, 0.3).size(), 0u);
}

TEST(PulseCapture, ReadsAreWholeFrames) {
  PulseCapture capture;
  ASSERT_TRUE(capture.open(SoundSource::SinkMonitor, SampleFormat{})) << capture.error();
  ASSERT_TRUE(capture.set_corked(false));
  std::vector<uint8_t> chunk;
  for (int i = 0; i < 20; ++i) {
    int n = capture.read(chunk, 1023, 100);  // not a multiple of the 4-byte frame
    ASSERT_GE(n, 0);
    EXPECT_EQ(n % 4, 0);
    EXPECT_LE(n, 1023);
  }
}

TEST(PulseCapture, NoServerFailsQuickly) {
  const std::string saved = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
  ::setenv("PULSE_SERVER", "unix:/nonexistent/native", 1);
  PulseCapture capture;
  const auto begin = Clock::now();
  EXPECT_FALSE(capture.open(SoundSource::SinkMonitor, SampleFormat{}, 3000));
  EXPECT_FALSE(capture.error().empty());
  EXPECT_LT(Clock::now() - begin, std::chrono::seconds(3));
  std::vector<uint8_t> chunk;
  EXPECT_EQ(capture.read(chunk, 4096, 10), -1);
  ::setenv("PULSE_SERVER", saved.c_str(), 1);
}

}  // namespace
}  // namespace qx::platform
