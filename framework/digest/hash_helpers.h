#pragma once
// Checksums and the string hash: CRC-32 (the zlib one), the CRC-32C table step and the ELF hash.

#include <cstdint>

namespace qx::utils {

// CRC-32 of ISO-HDLC / IEEE 802.3; 0 for null data or a length of 0 or less.
uint32_t crc32(const uint8_t* data, int length);
// Advances `crc` over the bytes with the CRC-32C (Castagnoli) table. The caller does any initial
// or final inversion.
uint32_t crc32c_update(uint32_t crc, const uint8_t* data, uint32_t length);
// ELF (PJW) hash of the bytes up to the NUL, each taken as a signed char whatever the
// platform's char; 31 bits. 0 for null.
uint32_t elf_hash(const char* text);

}  // namespace qx::utils
