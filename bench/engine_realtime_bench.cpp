// A real-time recording of the synthetic desktop at 1920x1080 (PALVO_BENCH_SECONDS, default
// 60): frames pushed, queued and encoded, the queue's high-water mark, the jitter of the grab
// requests and how long stop takes.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <regex>

#include <benchmark/benchmark.h>

#include "bench/desktop_recording.h"
#include "platform/trace_sink.h"

static void BM_EngineRealTimeFullHd(benchmark::State& state) {
  const char* seconds_text = std::getenv("PALVO_BENCH_SECONDS");
  const double seconds = seconds_text != nullptr ? std::atof(seconds_text) : 60.0;
  const std::string out = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/engine_realtime_bench.mp4";
  std::mutex trace_lock;
  std::string trace;
  qx::platform::set_trace_hook([&](std::string_view line) {
    std::lock_guard<std::mutex> lock(trace_lock);
    trace.append(line);
  });
  for (auto _ : state) {
    DesktopRecording recording;
    recording.run(out, 1920, 1080, 0, seconds);
    CEncoder& encoder = *qx::common::Singleton<CEncoder>::instance();
    // The final flush line carries the clock's counters.
    std::smatch m;
    int queued = -1;
    {
      std::lock_guard<std::mutex> lock(trace_lock);
      const std::regex counters("vv_count is (\\d+)");
      for (auto it = std::sregex_iterator(trace.begin(), trace.end(), counters); it != std::sregex_iterator(); ++it)
        queued = std::stoi((*it)[1]);
    }
    double mean = 0, worst = 0, square = 0;
    for (double gap : recording.request_gaps_ms) mean += gap;
    if (!recording.request_gaps_ms.empty()) mean /= static_cast<double>(recording.request_gaps_ms.size());
    for (double gap : recording.request_gaps_ms) {
      square += (gap - 40.0) * (gap - 40.0);
      worst = std::max(worst, std::abs(gap - 40.0));
    }
    const double jitter = recording.request_gaps_ms.empty() ? 0 : std::sqrt(square / recording.request_gaps_ms.size());
    state.counters["pushed"] = recording.pushed;
    state.counters["queued"] = queued;
    state.counters["encoded"] = encoder.frame_count;
    state.counters["queue_high_water"] = encoder.queue_high_water;
    state.counters["request_gap_mean_ms"] = mean;
    state.counters["jitter_rms_ms"] = jitter;
    state.counters["jitter_worst_ms"] = worst;
    state.counters["stop_latency_ms"] = recording.stop_latency_ms;
  }
  qx::platform::set_trace_hook({});
  std::remove(out.c_str());
}
BENCHMARK(BM_EngineRealTimeFullHd)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
