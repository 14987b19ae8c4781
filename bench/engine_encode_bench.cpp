// 250 frames of the synthetic desktop at 1920x1080 through the engine (real time, 10 s): the
// engine's CPU seconds (the producer's own painting left out), wall time and file size. With
// PALVO_BENCH_RAW set, the pushed YUV frames are also written there for the ffmpeg command.

#include <cstdlib>
#include <fstream>

#include <benchmark/benchmark.h>

#include "bench/desktop_recording.h"

static void BM_Engine250FramesFullHd(benchmark::State& state) {
  const char* raw_path = std::getenv("PALVO_BENCH_RAW");
  const std::string out = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/engine_encode_bench.flv";
  for (auto _ : state) {
    std::ofstream raw;
    if (raw_path != nullptr) raw.open(raw_path, std::ios::binary | std::ios::trunc);
    DesktopRecording recording;
    const double cpu_start = process_cpu_seconds();
    const auto wall_start = std::chrono::steady_clock::now();
    recording.run(out, 1920, 1080, 250, 0, [&](const AVFrame* frame) {
      if (raw.is_open()) write_yuv420p(raw, frame);
    });
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    state.counters["engine_cpu_s"] = process_cpu_seconds() - cpu_start - recording.producer_cpu_s;
    state.counters["wall_s"] = wall;
    state.counters["bytes"] = file_bytes(out);
    state.counters["frames"] = qx::common::Singleton<CEncoder>::instance()->frame_count;
  }
  std::remove(out.c_str());
}
BENCHMARK(BM_Engine250FramesFullHd)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
