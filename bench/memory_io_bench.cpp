// Appending 10 MiB to a memory stream in pieces of 1 B, 1 KiB and 16 KiB. The time must grow
// linearly with the total (checked by the fitted complexity across 1, 4 and 10 MiB).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <vector>

#include "framework/common/memory_io.h"

namespace {

// First-touch page faults are very slow on the build machines; glibc hands blocks over 32 MiB
// (and heap tops it trims) back to the system, so only the 10 MiB runs would pay them. Keeping
// freed memory in the process lets every size measure the stream alone.
const bool kKeepFreedMemory = mallopt(M_MMAP_THRESHOLD, 256 << 20) && mallopt(M_TRIM_THRESHOLD, 512 << 20);

template <int kPiece>
void BM_MemoryIoAppend(benchmark::State& state) {
  const int64_t total = state.range(0);
  const std::vector<uint8_t> piece(kPiece, 0x5A);
  for (auto _ : state) {
    qx::common::Memory_Io stream;
    for (int64_t written = 0; written < total; written += kPiece) stream.write(piece.data(), piece.size());
    benchmark::DoNotOptimize(stream.size());
  }
  state.SetBytesProcessed(state.iterations() * total);
  state.SetComplexityN(total);
}

BENCHMARK_TEMPLATE(BM_MemoryIoAppend, 1)->Arg(1 << 20)->Arg(4 << 20)->Arg(10 << 20)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_MemoryIoAppend, 1024)->Arg(1 << 20)->Arg(4 << 20)->Arg(10 << 20)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_MemoryIoAppend, 16384)->Arg(1 << 20)->Arg(4 << 20)->Arg(10 << 20)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
