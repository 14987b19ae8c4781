#pragma once
// The traditional zip encryption: a byte stream cipher keyed by a password. It is weak; it is
// here because stored archives and the peers that read them use it. The zip library has its own,
// but the build of it that Debian 12 ships reads zlib's CRC table (32-bit entries) as 64-bit
// words: what it encrypts no other reader opens, and it opens nothing that they encrypt.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qx::utils {

class Zip_Cipher {
 public:
  // The header in front of an encrypted entry's data.
  static constexpr size_t kHeaderSize = 12;

  explicit Zip_Cipher(const std::string& password);

  void encrypt(uint8_t* data, size_t size);
  void decrypt(uint8_t* data, size_t size);

  // A fresh encrypted header: random bytes, then the two high bytes of the entry's CRC, of
  // which readers check the last.
  std::array<uint8_t, kHeaderSize> make_header(uint32_t crc);

  // Decrypts a header in place; true when its last byte equals `check`.
  bool open_header(uint8_t* header, uint8_t check);

 private:
  uint8_t key_byte() const;
  void update(uint8_t plain);

  uint32_t m_keys[3];
};

}  // namespace qx::utils
