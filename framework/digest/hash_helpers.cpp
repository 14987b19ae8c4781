#include "framework/digest/hash_helpers.h"

#include <array>
#include <cstddef>

namespace qx::utils {
namespace {

constexpr std::array<uint32_t, 256> make_crc_table(uint32_t reflected_polynomial) {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ reflected_polynomial : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrc32Table = make_crc_table(0xEDB88320u);
constexpr std::array<uint32_t, 256> kCrc32cTable = make_crc_table(0x82F63B78u);

uint32_t crc_update(const std::array<uint32_t, 256>& table, uint32_t crc, const uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i) crc = (crc >> 8) ^ table[(crc ^ data[i]) & 0xFF];
  return crc;
}

}  // namespace

uint32_t crc32(const uint8_t* data, int length) {
  if (data == nullptr || length <= 0) return 0;
  return ~crc_update(kCrc32Table, 0xFFFFFFFFu, data, static_cast<size_t>(length));
}

uint32_t crc32c_update(uint32_t crc, const uint8_t* data, uint32_t length) {
  if (data == nullptr) return crc;
  return crc_update(kCrc32cTable, crc, data, length);
}

uint32_t elf_hash(const char* text) {
  if (text == nullptr) return 0;
  uint32_t h = 0;
  for (; *text != '\0'; ++text) {
    // Bytes from 0x80 up add a negative value: the stored hashes were made that way.
    const int32_t c = static_cast<signed char>(*text);
    h = (h << 4) + static_cast<uint32_t>(c);
    const uint32_t g = h & 0xF0000000u;
    if (g != 0) h = (h ^ (g >> 24)) & ~g;
  }
  return h & 0x7FFFFFFFu;
}

}  // namespace qx::utils
