// The in-memory zip as the program uses it: a stored usage report (a request address of about
// 1 KiB) packed with a password and read back, and a crash file (1 MiB of log-like text) packed
// without one. Beside them, 1 MiB with a password both ways.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "framework/common/buffer.h"
#include "framework/zip/zip_archive.h"

namespace {

constexpr char kPassword[] = "morvexdaln";

// Lines of words from a small vocabulary with numbers between them: it compresses about as well
// as the logs and addresses the program packs.
std::string log_like_text(size_t size) {
  static const char* const kWords[] = {"thread", "frame", "encoder", "sound", "queue", "wait", "push",
                                       "error",  "open",  "close",   "file",  "http",  "report", "id"};
  std::mt19937 random(1108);
  std::string text;
  text.reserve(size + 32);
  while (text.size() < size) {
    text += kWords[random() % std::size(kWords)];
    text += random() % 3 == 0 ? "=" + std::to_string(random() % 100000) : "";
    text += random() % 9 == 0 ? "\n" : " ";
  }
  text.resize(size);
  return text;
}

void BM_Zip(benchmark::State& state, const char* password) {
  const std::string input = log_like_text(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    qx::common::Buffer out;
    if (qx::utils::zip_buffer(input.data(), static_cast<uint32_t>(input.size()), out, password) != 0) {
      state.SkipWithError("zip_buffer failed");
      break;
    }
    benchmark::DoNotOptimize(out.read_ptr());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}
BENCHMARK_CAPTURE(BM_Zip, WithPassword, kPassword)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Zip, WithoutPassword, "")->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_UnzipWithPassword(benchmark::State& state) {
  const std::string input = log_like_text(static_cast<size_t>(state.range(0)));
  qx::common::Buffer archive;
  if (qx::utils::zip_buffer(input.data(), static_cast<uint32_t>(input.size()), archive, kPassword) != 0) {
    state.SkipWithError("zip_buffer failed");
    return;
  }
  for (auto _ : state) {
    qx::common::Buffer out;
    if (qx::utils::unzip_first(archive.read_ptr(), archive.size(), out, kPassword) != 0 || out.size() != input.size()) {
      state.SkipWithError("unzip_first failed");
      break;
    }
    benchmark::DoNotOptimize(out.read_ptr());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_UnzipWithPassword)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
