// MP4 recordings of the synthetic desktop at 1920x1080 in real time, 20 s and 10 min long, at the
// recommended quality's 3.5 Mbit/s: how long the stop takes until the file is finished (the
// engine's stop, which drains the encoders, ends the file and reads its duration back), the
// file's size and the duration the engine read.
// With PULSE_SERVER set the recording has the computer's sound too.
// Run one length alone: --benchmark_filter=BM_Mp4StopToFile/20 (or /600).

#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/desktop_recording.h"

// What the recommended quality gives a 1920x1080 recording.
constexpr int kRecommendedFullHdBitRate = 3500000;

static void BM_Mp4StopToFile(benchmark::State& state) {
  const double seconds = static_cast<double>(state.range(0));
  const std::string out =
      std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/engine_mp4_stop_bench.mp4";
  const bool with_sound = std::getenv("PULSE_SERVER") != nullptr;
  for (auto _ : state) {
    std::remove(out.c_str());
    DesktopRecording recording;
    recording.bit_rate = kRecommendedFullHdBitRate;
    if (with_sound) recording.audio = stereo_sound(SOUND_COMPUTER);
    recording.run(out, 1920, 1080, 0, seconds);
    const CEncoder& encoder = *qx::common::Singleton<CEncoder>::instance();
    state.counters["stop_ms"] = recording.stop_latency_ms;
    state.counters["bytes"] = file_bytes(out);
    state.counters["duration_s"] = static_cast<double>(encoder.duration) / 1e6;
    state.counters["frames"] = encoder.frame_count;
    state.counters["sound"] = with_sound ? 1 : 0;
  }
  std::remove(out.c_str());
}
BENCHMARK(BM_Mp4StopToFile)->Arg(20)->Arg(600)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
