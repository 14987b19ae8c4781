// Throughput of the UTF-8 <-> wide conversions and of Base64.
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "framework/text/text_convert.h"

namespace {

// Mixed text: mostly ASCII with two-, three- and four-byte characters, as window titles and
// paths tend to be.
std::string mixed_utf8(size_t size) {
  static const char* const pieces[] = {"recording ", "caf\xC3\xA9 ", "\xE5\xBD\x95\xE5\x83\x8F", "\xF0\x9F\x8E\xA5", "/tmp/"};
  std::string text;
  std::mt19937 rng(7);
  while (text.size() < size) text += pieces[rng() % 5];
  text.resize(size);
  return text;
}

std::string random_bytes(size_t size) {
  std::string data(size, '\0');
  std::mt19937 rng(11);
  for (char& c : data) c = static_cast<char>(rng());
  return data;
}

void BM_Utf8ToWstring(benchmark::State& state) {
  const std::string text = mixed_utf8(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(qx::utils::utf8_to_wstring(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Utf8ToWstring)->Arg(64)->Arg(4 << 10)->Arg(1 << 20);

void BM_WstringToUtf8(benchmark::State& state) {
  const std::wstring text = qx::utils::utf8_to_wstring(mixed_utf8(static_cast<size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(qx::utils::wstring_to_utf8(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_WstringToUtf8)->Arg(64)->Arg(4 << 10)->Arg(1 << 20);

void BM_Base64Encode(benchmark::State& state) {
  const std::string data = random_bytes(1 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(qx::utils::base64_encode(data.data(), data.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Base64Encode);

template <std::string (*Decode)(const std::string&)>
void BM_Base64Decode(benchmark::State& state) {
  const std::string data = random_bytes(1 << 20);
  const std::string text = qx::utils::base64_encode(data.data(), data.size());
  for (auto _ : state) benchmark::DoNotOptimize(Decode(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK_TEMPLATE(BM_Base64Decode, qx::utils::base64_decode_strict);
BENCHMARK_TEMPLATE(BM_Base64Decode, qx::utils::base64_decode);

}  // namespace
