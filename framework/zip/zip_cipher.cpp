#include "framework/zip/zip_cipher.h"

#include <sys/random.h>
#include <zlib.h>

#include <random>

namespace qx::utils {

namespace {

uint32_t crc_step(uint32_t crc, uint8_t byte) {
  static const z_crc_t* const table = get_crc_table();
  return static_cast<uint32_t>(table[(crc ^ byte) & 0xFF]) ^ (crc >> 8);
}

}  // namespace

Zip_Cipher::Zip_Cipher(const std::string& password) : m_keys{0x12345678u, 0x23456789u, 0x34567890u} {
  for (char c : password) update(static_cast<uint8_t>(c));
}

uint8_t Zip_Cipher::key_byte() const {
  const uint32_t t = (m_keys[2] | 2u) & 0xFFFFu;
  return static_cast<uint8_t>((t * (t ^ 1u)) >> 8);
}

void Zip_Cipher::update(uint8_t plain) {
  m_keys[0] = crc_step(m_keys[0], plain);
  m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFFu)) * 134775813u + 1u;
  m_keys[2] = crc_step(m_keys[2], static_cast<uint8_t>(m_keys[1] >> 24));
}

void Zip_Cipher::encrypt(uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const uint8_t plain = data[i];
    data[i] = plain ^ key_byte();
    update(plain);
  }
}

void Zip_Cipher::decrypt(uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    data[i] ^= key_byte();
    update(data[i]);
  }
}

std::array<uint8_t, Zip_Cipher::kHeaderSize> Zip_Cipher::make_header(uint32_t crc) {
  std::array<uint8_t, kHeaderSize> header{};
  if (getrandom(header.data(), kHeaderSize - 2, 0) != static_cast<ssize_t>(kHeaderSize - 2)) {
    std::random_device device;
    for (size_t i = 0; i < kHeaderSize - 2; ++i) header[i] = static_cast<uint8_t>(device());
  }
  header[kHeaderSize - 2] = static_cast<uint8_t>(crc >> 16);
  header[kHeaderSize - 1] = static_cast<uint8_t>(crc >> 24);
  encrypt(header.data(), header.size());
  return header;
}

bool Zip_Cipher::open_header(uint8_t* header, uint8_t check) {
  decrypt(header, kHeaderSize);
  return header[kHeaderSize - 1] == check;
}

}  // namespace qx::utils
