#pragma once
// The random source of the operation-sequence tests: reproducible per seed, and bytes that
// differ from one call to the next so a misplaced copy shows.

#include <cstdint>
#include <random>
#include <vector>

namespace palvo::test {

class RandomSteps {
 public:
  explicit RandomSteps(uint32_t seed) : random_(seed) {}

  // A number in [0, n), 0 when n is 0.
  uint32_t below(uint32_t n) { return n == 0 ? 0u : static_cast<uint32_t>(random_() % n); }

  std::vector<uint8_t> fresh_bytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (auto& byte : bytes) byte = ++next_byte_;
    return bytes;
  }

 private:
  std::mt19937 random_;
  uint8_t next_byte_ = 0;
};

}  // namespace palvo::test
