#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render_sound.h"
#include "engine/sound_capture.h"
#include "engine/capture_events.h"
#include "framework/common/named_event.h"
#include "tests/support/private_sound_server.h"
#include "tests/support/test_env.h"
#include "tests/support/timing.h"
#include "tests/support/tone.h"

namespace {

using namespace std::chrono_literals;
using palvo::test::kTimingIsMeasurable;

// Collects what a source delivers (s16 stereo at 44.1 kHz in these tests), with when each chunk
// was captured.
struct Sink {
  struct Chunk {
    int64_t time_ns;       // captured
    size_t bytes;
    int64_t delivered_ns;  // handed over
  };
  std::mutex lock;
  std::vector<uint8_t> bytes;
  std::vector<int> lengths;
  std::vector<Chunk> chunks;

  static bool on_data(const void* data, int length, int64_t capture_ns, void* user) {
    auto* self = static_cast<Sink*>(user);
    std::lock_guard<std::mutex> guard(self->lock);
    const auto* first = static_cast<const uint8_t*>(data);
    self->bytes.insert(self->bytes.end(), first, first + length);
    self->lengths.push_back(length);
    self->chunks.push_back(Chunk{capture_ns, static_cast<size_t>(length), qx::platform::steady_now_ns()});
    return true;
  }
  static int64_t end_of(const Chunk& chunk) {
    return qx::platform::time_after(chunk.time_ns, chunk.bytes, qx::platform::SampleFormat{2, 44100, 16});
  }
  // The capture time of the end of the last chunk.
  int64_t until() {
    std::lock_guard<std::mutex> guard(lock);
    return chunks.empty() ? INT64_MIN : end_of(chunks.back());
  }
  // Bytes of the sound captured in [from, to), of the chunks handed over in [handed_from, handed_to).
  size_t captured_between(int64_t from, int64_t to, int64_t handed_from = INT64_MIN, int64_t handed_to = INT64_MAX) {
    std::lock_guard<std::mutex> guard(lock);
    double total = 0;
    for (const Chunk& chunk : chunks) {
      if (chunk.delivered_ns < handed_from || chunk.delivered_ns >= handed_to) continue;
      const int64_t end = end_of(chunk);
      const int64_t overlap = std::min(end, to) - std::max(chunk.time_ns, from);
      if (overlap > 0 && end > chunk.time_ns)
        total += static_cast<double>(chunk.bytes) * static_cast<double>(overlap) / static_cast<double>(end - chunk.time_ns);
    }
    return static_cast<size_t>(total);
  }
  size_t size() {
    std::lock_guard<std::mutex> guard(lock);
    return bytes.size();
  }
  std::vector<int16_t> samples() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
  }
};

// How long the tests let a reader hand over the sound captured before a moment: a loaded machine
// may run it late.
constexpr int64_t kDrainDeadlineNs = 10000000000;

// The gate every reader waits at; set means recording runs.
struct Gate {
  EventHandle event = create_named_event(kCapturePauseEvent, true);
  Gate() { event->set(); }
};

TEST(SoundSources, ComputerSoundDeliversTheMonitorTone) {
  Gate gate;
  Sink sink;  // outlives the source, whose reader thread delivers into it
  CRenderSound source;
  ASSERT_EQ(source.open_default(), 0);
  unsigned channels = 0, rate = 0, bits = 0;
  source.get_format(channels, rate, bits);
  EXPECT_EQ(channels, 2u);
  EXPECT_EQ(rate, 44100u);
  EXPECT_EQ(bits, 16u);
  source.set_callback(&Sink::on_data, &sink);
  ASSERT_EQ(source.start(), 0);
  std::this_thread::sleep_for(300ms);
  const int64_t from = qx::platform::steady_now_ns();
  std::this_thread::sleep_for(1000ms);
  const int64_t to = qx::platform::steady_now_ns();
  // What was captured before a stop is handed over before the source stops, however late it came;
  // a second of it is a second of s16 stereo at 44.1 kHz.
  EXPECT_TRUE(source.drain(to, to + kDrainDeadlineNs));
  EXPECT_GE(sink.until(), to);
  const double per_second = static_cast<double>(sink.captured_between(from, to)) * 1e9 / static_cast<double>(to - from);
  if (kTimingIsMeasurable) {
    EXPECT_NEAR(per_second, 176400.0, 176400.0 * 0.08);
  }
  // Under the thread sanitizer the reader runs too late for a continuous tone: only what
  // must never be there is checked.
  std::vector<int16_t> samples = sink.samples();
  if (kTimingIsMeasurable) {
    EXPECT_GT(palvo::test::tone_share(samples, 2, 44100, 440), 0.8);
  }
  EXPECT_LT(palvo::test::tone_share(samples, 2, 44100, 1000), 0.05);
  EXPECT_EQ(source.stop(), 0);
  const size_t after_stop = sink.size();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(sink.size(), after_stop) << "nothing after stop";
  EXPECT_FALSE(source.lost());
}

TEST(SoundSources, MicrophoneDeliversWholeUnitsOnlyAfterStart) {
  Gate gate;
  Sink sink;
  CSoundCapture source;
  ASSERT_EQ(source.open(2, 16, 44100, 0, ""), 0);
  EXPECT_EQ(source.unit_bytes(), 1024) << "a unit of 0 becomes 1024 bytes";
  EXPECT_EQ(source.buffer_bytes(), 10240);
  source.set_callback(&Sink::on_data, &sink);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(sink.size(), 0u) << "the stream is created at open and started by start";
  ASSERT_EQ(source.start(), 0);
  std::this_thread::sleep_for(1200ms);
  const int64_t stop_at = qx::platform::steady_now_ns();
  EXPECT_TRUE(source.drain(stop_at, stop_at + kDrainDeadlineNs));
  // Whole units only: up to one unit (256 frames) may wait for the rest of it.
  EXPECT_GE(sink.until(), stop_at - 256 * 1000000000LL / 44100);
  ASSERT_EQ(source.stop(), 0);
  {
    std::lock_guard<std::mutex> guard(sink.lock);
    ASSERT_FALSE(sink.lengths.empty());
    for (int length : sink.lengths) EXPECT_EQ(length % 1024, 0);
  }
  std::vector<int16_t> samples = sink.samples();
  if (kTimingIsMeasurable) {
    EXPECT_GT(samples.size() * 2, 150000u);
  }
  if (kTimingIsMeasurable) {
    EXPECT_GT(palvo::test::tone_share(samples, 2, 44100, 1000), 0.8);
  }
  EXPECT_LT(palvo::test::tone_share(samples, 2, 44100, 440), 0.05);
}

// Both kinds of source, each stamping what it hands over by when it was captured.
struct GateCase {
  const char* name;
  std::unique_ptr<CBaseSound> (*open)();
};

class SoundSourceGate : public ::testing::TestWithParam<GateCase> {};

TEST_P(SoundSourceGate, NothingIsDeliveredWhileTheGateIsClosed) {
  Gate gate;
  Sink sink;
  std::unique_ptr<CBaseSound> opened = GetParam().open();
  ASSERT_NE(opened, nullptr);
  CBaseSound& source = *opened;
  source.set_callback(&Sink::on_data, &sink);
  ASSERT_EQ(source.start(), 0);
  std::this_thread::sleep_for(300ms);
  // A chunk is a fragment of about 20 ms: the one under way at the pause or the resume may still
  // come or go.
  constexpr int64_t kFragmentNs = 25000000;
  gate.event->reset();
  const int64_t paused = qx::platform::steady_now_ns();
  std::this_thread::sleep_for(850ms);
  // Read before the gate opens: a test thread that ran late after opening it would count fresh
  // sound as handed over during the pause.
  const int64_t resumed = qx::platform::steady_now_ns();
  gate.event->set();
  // Fresh sound comes after the resume, however late a loaded machine runs the reader.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (sink.captured_between(resumed, INT64_MAX) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_GT(sink.captured_between(resumed, INT64_MAX), 0u);
  const int64_t drained_to = qx::platform::steady_now_ns();
  source.drain(drained_to, drained_to + kDrainDeadlineNs);
  // While the gate is closed nothing captured meanwhile is handed over (what a reader takes as
  // the pause begins was captured before it); after the resume only fresh sound comes, none of
  // the paused stretch, and it is stamped as captured after the resume, not counted on from the
  // sound before the pause.
  EXPECT_EQ(sink.captured_between(paused + 150000000, resumed, paused, resumed), 0u);
  EXPECT_EQ(sink.captured_between(INT64_MIN, resumed - kFragmentNs, resumed, INT64_MAX), 0u);
  source.stop();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SoundSourceGate,
    ::testing::Values(GateCase{"computer",
                               [] {
                                 auto source = std::make_unique<CRenderSound>();
                                 return std::unique_ptr<CBaseSound>(source->open_default() == 0 ? std::move(source) : nullptr);
                               }},
                      GateCase{"microphone",
                               [] {
                                 auto source = std::make_unique<CSoundCapture>();
                                 return std::unique_ptr<CBaseSound>(source->open(2, 16, 44100, 0, "") == 0 ? std::move(source)
                                                                                                         : nullptr);
                               }}),
    [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

TEST(SoundSources, WithoutASoundServerOpeningFailsQuicklyAndReleaseIsPrompt) {
  const std::string saved = std::getenv("PULSE_SERVER") != nullptr ? std::getenv("PULSE_SERVER") : "";
  ::setenv("PULSE_SERVER", "unix:/nonexistent/native", 1);
  const auto begin = std::chrono::steady_clock::now();
  CRenderSound desk;
  EXPECT_EQ(desk.open_default(), -1);
  CSoundCapture mic;
  EXPECT_EQ(mic.open(2, 16, 44100, 1024, ""), -1);
  EXPECT_EQ(mic.start(), -1);
  desk.release();
  mic.release();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
  // The tests after this one in the same process record from the test server again.
  ::setenv("PULSE_SERVER", saved.c_str(), 1);
}

// A source that goes away says why in the trace: its device removed, or the whole server gone.
TEST(SoundSources, ALostSourceTellsWhyItWasLost) {
  const struct {
    const char* name;
    bool (*take_away)(palvo::test::PrivateSoundServer& server);
    const char* reason;  // a regular expression
  } cases[] = {
      {"the microphone removed", [](palvo::test::PrivateSoundServer& s) { return s.remove_microphone(); },
       "the device went away"},
      {"the server killed",
       [](palvo::test::PrivateSoundServer& s) {
         s.kill();
         return true;
       },
       "the sound server went away: .+"},
  };
  palvo::test::SavedSoundServerChoice saved;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    palvo::test::TempDir folder;
    palvo::test::PrivateSoundServer server(folder.path());
    ::setenv("PULSE_SERVER", server.address().c_str(), 1);
    ASSERT_TRUE(server.start(true, false));
    Gate gate;
    palvo::test::TraceCapture trace;
    CSoundCapture source;
    ASSERT_EQ(source.open(2, 16, 44100, 0, ""), 0);
    ASSERT_EQ(source.start(), 0);
    ASSERT_TRUE(c.take_away(server));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!source.lost() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(source.lost());
    source.stop();
    source.release();
    const std::regex lost(std::string("PALVO::Encoder::sound source mic lost: ") + c.reason);
    const std::vector<std::string> lines = trace.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_match(l, lost); }))
        << trace.text();
  }
}

}  // namespace
