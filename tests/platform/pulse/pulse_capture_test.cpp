#include "platform/pulse/pulse_capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/failing_allocations.h"
#include "tests/support/test_env.h"
#include "tests/support/timing.h"
#include "tests/support/tone.h"

namespace qx::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Reads for `seconds` and returns the bytes delivered.
std::vector<uint8_t> record(PulseCapture& capture, double seconds) {
  std::vector<uint8_t> all;
  std::vector<CapturedChunk> chunks;
  const auto end = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (Clock::now() < end) {
    int n = capture.read(chunks, 50);
    EXPECT_GE(n, 0) << capture.error();
    if (n < 0) break;
    for (const CapturedChunk& chunk : chunks) all.insert(all.end(), chunk.bytes.begin(), chunk.bytes.end());
  }
  return all;
}

// Runs `command` through the shell and returns its first line of output.
std::string first_line(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char line[256];
    if (std::fgets(line, sizeof line, pipe) != nullptr) out = line;
    ::pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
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
  // Two seconds of capture time, however late a loaded machine reads them: everything captured
  // in them is waited for. A wrong width or channel count gives twice or half the bytes.
  const int64_t from = steady_now_ns();
  const int64_t to = from + 2000000000;
  std::vector<uint8_t> bytes;
  std::vector<CapturedChunk> chunks;
  int64_t captured_until = INT64_MIN;
  for (const auto give_up = Clock::now() + std::chrono::seconds(10); captured_until < to && Clock::now() < give_up;) {
    ASSERT_GE(capture.read(chunks, 50), 0) << capture.error();
    for (const CapturedChunk& chunk : chunks) {
      captured_until = time_after(chunk.time_ns, chunk.bytes.size(), capture.format());
      if (chunk.time_ns >= from && chunk.time_ns < to) bytes.insert(bytes.end(), chunk.bytes.begin(), chunk.bytes.end());
    }
  }
  const double rate = static_cast<double>(bytes.size()) / 2.0;
  EXPECT_NEAR(rate, 176400.0, 176400.0 * 0.1) << "bytes per second of s16 stereo at 44.1 kHz";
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
  std::vector<CapturedChunk> chunks;
  EXPECT_EQ(capture.read(chunks, 300), 0) << "a new stream starts corked";
  ASSERT_TRUE(capture.set_corked(false));
  EXPECT_GT(record(capture, 0.2).size(), 0u);
  ASSERT_TRUE(capture.set_corked(true));
  capture.flush();
  EXPECT_EQ(record(capture, 0.3).size(), 0u);
}

TEST(PulseCapture, ChunksAreWholeFramesStampedWhenCaptured) {
  PulseCapture capture;
  ASSERT_TRUE(capture.open(SoundSource::SinkMonitor, SampleFormat{})) << capture.error();
  // Slack for the server's own step between the uncork and its first sound.
  constexpr int64_t kSlackNs = 50000000;
  const int64_t uncorked = steady_now_ns();
  ASSERT_TRUE(capture.set_corked(false));
  std::vector<CapturedChunk> chunks;
  size_t total = 0;
  int64_t last_end = INT64_MIN;
  while (total < 44100 * 4) {  // one second of sound
    const int n = capture.read(chunks, 200);
    const int64_t handed_over = steady_now_ns();
    ASSERT_GE(n, 0) << capture.error();
    for (const CapturedChunk& chunk : chunks) {
      ASSERT_GT(chunk.bytes.size(), 0u);
      EXPECT_EQ(chunk.bytes.size() % 4, 0u) << "whole frames of s16 stereo";
      const int64_t end = time_after(chunk.time_ns, chunk.bytes.size(), capture.format());
      // Nothing is handed over before it was captured, nor captured before the stream ran.
      EXPECT_LE(end, handed_over);
      EXPECT_GE(chunk.time_ns, uncorked - kSlackNs);
      EXPECT_GE(end, last_end) << "chunks come in capture order";
      last_end = end;
      total += chunk.bytes.size();
    }
  }
}

TEST(PulseCapture, AStreamStaysOnItsSourceWhenTheSourceGoes) {
  // A source of this test's own, so that the shared ones stay for the other tests.
  const std::string sink = "gone" + std::to_string(::getpid());
  const std::string module = first_line("pactl load-module module-null-sink sink_name=" + sink);
  ASSERT_FALSE(module.empty()) << "cannot add a sink to the test sound server";
  PulseCapture capture;
  ASSERT_TRUE(capture.open(SoundSource::DefaultSource, SampleFormat{2, 44100, 16}, 3000, sink + ".monitor"))
      << capture.error();
  EXPECT_EQ(capture.device(), sink + ".monitor");
  ASSERT_TRUE(capture.set_corked(false));
  // A new null sink may hold its first sound back for up to its idle 2 s.
  size_t before = 0;
  for (int i = 0; i < 50 && before == 0; ++i) before = record(capture, 0.1).size();
  EXPECT_GT(before, 0u);
  first_line("pactl unload-module " + module);
  const int64_t removed = steady_now_ns();
  // The stream fails instead of following the server's default source elsewhere.
  std::vector<CapturedChunk> chunks;
  int n = 0;
  for (int i = 0; i < 100 && (n = capture.read(chunks, 100)) >= 0; ++i)
    for (const CapturedChunk& chunk : chunks) EXPECT_LT(chunk.time_ns, removed) << "sound from another source";
  EXPECT_EQ(n, -1);
  EXPECT_TRUE(capture.failed());
  EXPECT_FALSE(capture.server_unreachable());
  EXPECT_EQ(capture.error(), "the device went away");
}

// A fault where libpulse calls back (memory running out as the sound is taken) is traced and
// fails the stream, as a source that went away does, instead of ending the program.
TEST(PulseCapture, AFaultOnTheServersThreadFailsTheStreamLoudly) {
  if (!palvo::test::FailingAllocations::available()) GTEST_SKIP() << "the sanitizer owns operator new";
  palvo::test::TraceCapture trace;
  PulseCapture capture;
  ASSERT_TRUE(capture.open(SoundSource::DefaultSource, SampleFormat{2, 44100, 16})) << capture.error();
  // libpulse's thread is the only other one here.
  palvo::test::AllocationFault fault;
  fault.thread = palvo::test::AllocationFault::Thread::others;
  palvo::test::FailingAllocations out_of_memory(fault);
  ASSERT_TRUE(capture.set_corked(false));
  std::vector<CapturedChunk> chunks;
  int n = 0;
  for (int i = 0; i < 100 && (n = capture.read(chunks, 100)) >= 0; ++i) {
  }
  EXPECT_EQ(out_of_memory.failed(), 1);
  EXPECT_EQ(n, -1);
  EXPECT_TRUE(capture.failed());
  EXPECT_NE(trace.text().find("PALVO::THREAD::PulseCapture failed: std::bad_alloc\n"), std::string::npos)
      << trace.text();
  EXPECT_EQ(capture.error(), "a fault on the sound server's thread: std::bad_alloc");
}

// Memory running out while a stream opens (here as it says why no server answers) fails the
// open with an exception, for its caller's guard, and leaves nothing locked or half open: the
// stream closes, and the next open records.
TEST(PulseCapture, AnOpenThatRunsOutOfMemoryLeavesNothingHalfOpen) {
  if (!palvo::test::FailingAllocations::available()) GTEST_SKIP() << "the sanitizer owns operator new";
  PulseCapture capture;
  bool opened = true;
  int failed = 0;
  {
    palvo::test::ScopedEnv saved("PULSE_SERVER");
    ::setenv("PULSE_SERVER", "unix:/nonexistent/native", 1);
    palvo::test::AllocationFault always;
    always.count = palvo::test::AllocationFault::kEvery;
    palvo::test::FailingAllocations out_of_memory(always);
    try {
      opened = capture.open(SoundSource::DefaultSource, SampleFormat{2, 44100, 16});
    } catch (const std::bad_alloc&) {
      opened = false;
    }
    failed = out_of_memory.failed();
  }
  EXPECT_GT(failed, 0);
  EXPECT_FALSE(opened);
  capture.close();
  ASSERT_TRUE(capture.open(SoundSource::DefaultSource, SampleFormat{2, 44100, 16})) << capture.error();
  ASSERT_TRUE(capture.set_corked(false));
  size_t bytes = 0;
  for (int i = 0; i < 50 && bytes == 0; ++i) bytes = record(capture, 0.1).size();
  EXPECT_GT(bytes, 0u);
}

TEST(PulseCapture, AFailedOpenTellsWhetherTheServerAnswered) {
  const struct {
    const char* name;
    const char* server;  // null: the test sound server
    const char* device;
    bool unreachable;
  } cases[] = {
      {"no server", "unix:/nonexistent/native", "", true},
      {"no such source", nullptr, "no-such-source", false},
  };
  const std::string saved = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::setenv("PULSE_SERVER", c.server != nullptr ? c.server : saved.c_str(), 1);
    PulseCapture capture;
    const auto begin = Clock::now();
    EXPECT_FALSE(capture.open(SoundSource::DefaultSource, SampleFormat{}, 3000, c.device));
    EXPECT_FALSE(capture.error().empty());
    EXPECT_EQ(capture.server_unreachable(), c.unreachable);
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(3));
    std::vector<CapturedChunk> chunks;
    EXPECT_EQ(capture.read(chunks, 10), -1);
  }
  ::setenv("PULSE_SERVER", saved.c_str(), 1);
}

}  // namespace
}  // namespace qx::platform
