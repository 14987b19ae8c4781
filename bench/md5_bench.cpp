// MD5 throughput on 10 MiB. With PALVO_BENCH_MD5_FILE set, the bytes of that file are hashed
// instead of random ones and the digest is shown as the label (md5_compare.sh uses both).
// Beside it the small inputs the program hashes most: a request address (the response cache's
// key) and a signed query with its key (HMAC-MD5).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "framework/digest/md5.h"
#include "framework/text/text_convert.h"

namespace {

std::vector<unsigned char> input_bytes() {
  if (const char* path = std::getenv("PALVO_BENCH_MD5_FILE")) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  std::vector<unsigned char> bytes(10 << 20);
  std::mt19937 random(1321);
  for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
  return bytes;
}

void BM_Md5(benchmark::State& state) {
  const std::vector<unsigned char> bytes = input_bytes();
  unsigned char digest[16];
  for (auto _ : state) {
    qx::utils::md5(bytes.data(), bytes.size(), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  state.SetLabel(qx::utils::to_hex(digest, 16));
}
BENCHMARK(BM_Md5)->Unit(benchmark::kMillisecond);

const std::string kAddress =
    "https://openapi.example.net/v2/videos/show.json?client_id=0123456789abcdef&video_id=XMTIzNDU2Nzg5MA&ext=user";

void BM_Md5OfAnAddress(benchmark::State& state) {
  unsigned char digest[16];
  for (auto _ : state) {
    qx::utils::md5(kAddress.data(), kAddress.size(), digest);
    benchmark::DoNotOptimize(digest);
  }
}
BENCHMARK(BM_Md5OfAnAddress);

void BM_HmacMd5OfASignedQuery(benchmark::State& state) {
  const std::string key = "0123456789abcdef0123456789abcdef";
  unsigned char digest[16];
  for (auto _ : state) {
    hmac_md5(kAddress.data(), kAddress.size(), key.data(), key.size(), digest);
    benchmark::DoNotOptimize(digest);
  }
}
BENCHMARK(BM_HmacMd5OfASignedQuery);

}  // namespace
