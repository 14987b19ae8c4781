#pragma once
// Big-endian (most significant byte first) encoding of unsigned integers, the byte order of every
// stream the framework writes.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qx::common {

inline uint16_t get_be16(const uint8_t* bytes) {
  return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

inline uint32_t get_be32(const uint8_t* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         uint32_t{bytes[3]};
}

inline uint64_t get_be64(const uint8_t* bytes) {
  return (uint64_t{get_be32(bytes)} << 32) | get_be32(bytes + 4);
}

// Each writer returns the pointer just past the bytes it wrote.
inline uint8_t* put_be16(uint8_t* out, uint16_t value) {
  out[0] = static_cast<uint8_t>(value >> 8);
  out[1] = static_cast<uint8_t>(value);
  return out + 2;
}

inline uint8_t* put_be32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
  return out + 4;
}

inline uint8_t* put_be64(uint8_t* out, uint64_t value) {
  return put_be32(put_be32(out, static_cast<uint32_t>(value >> 32)), static_cast<uint32_t>(value));
}

inline uint8_t* zero_fill(uint8_t* bytes, size_t n) {
  if (n != 0) std::memset(bytes, 0, n);
  return bytes + n;
}

}  // namespace qx::common
