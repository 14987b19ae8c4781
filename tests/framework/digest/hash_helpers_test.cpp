#include "framework/digest/hash_helpers.h"

#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qx::utils {
namespace {

std::vector<uint8_t> iota_bytes(size_t n) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), 0);
  return v;
}

// Expected values from independent references (zlib's crc32, a bitwise CRC-32C, RFC 3720's
// iSCSI vectors for 32 zero and 32 0xFF bytes).
TEST(HashHelpers, CrcVectors) {
  struct Case {
    std::vector<uint8_t> data;
    uint32_t crc32;
    uint32_t crc32c;
  };
  const auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  const Case cases[] = {
      {text("123456789"), 0xCBF43926, 0xE3069283},
      {text("a"), 0xE8B7BE43, 0xC1D04330},
      {text("The quick brown fox jumps over the lazy dog"), 0x414FA339, 0x22620404},
      {iota_bytes(256), 0x29058C73, 0x9C44184B},
      {std::vector<uint8_t>(32, 0x00), 0x190A55AD, 0x8A9136AA},
      {std::vector<uint8_t>(32, 0xFF), 0xFF6CAB0B, 0x62A8AB43},
  };
  for (const Case& c : cases) {
    const auto n = static_cast<uint32_t>(c.data.size());
    EXPECT_EQ(crc32(c.data.data(), static_cast<int>(n)), c.crc32);
    EXPECT_EQ(~crc32c_update(0xFFFFFFFF, c.data.data(), n), c.crc32c);
    // The table step carries over between pieces, without any inversion of its own.
    const uint32_t half = n / 2;
    EXPECT_EQ(crc32c_update(crc32c_update(0xFFFFFFFF, c.data.data(), half), c.data.data() + half, n - half),
              crc32c_update(0xFFFFFFFF, c.data.data(), n));
  }
  EXPECT_EQ(crc32c_update(0x12345678, nullptr, 0), 0x12345678u);
  EXPECT_EQ(crc32c_update(0, iota_bytes(1).data(), 1), 0u) << "no pre-inversion: 0 stays 0 over a 0 byte";
  EXPECT_EQ(crc32(nullptr, 5), 0u);
  EXPECT_EQ(crc32(iota_bytes(1).data(), 0), 0u);
}

// Expected values from an independent reference that takes each byte as a signed char.
TEST(HashHelpers, ElfHash) {
  struct Case {
    const char* text;
    uint32_t hash;
  };
  const Case cases[] = {
      {"", 0x0},
      {"a", 0x61},
      {"printf", 0x077905A6},
      {"exit", 0x0006CF04},
      {"main", 0x000737FE},
      {"abcdefghijklmnopqrstuvwxyz0123456789", 0x067D7F09},
      // Bytes from 0x80 up add negative values (an unsigned reading would give 0x00CE10D9).
      {"\xC3\xA9t\xC3\xA9", 0x0F23FE29},
      {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 0x01111EFF},
  };
  for (const Case& c : cases) EXPECT_EQ(elf_hash(c.text), c.hash) << c.text;
  EXPECT_EQ(elf_hash(nullptr), 0u);
}

}  // namespace
}  // namespace qx::utils
