#pragma once
// MD5 (RFC 1321) and HMAC-MD5 (RFC 2104, 64-byte block). Results are the raw 16-byte digests;
// hex text is the caller's business.

#include <cstddef>
#include <cstdint>

// The context of RFC 1321's reference code. One thread at a time.
struct MD5_CTX {
  uint32_t state[4];
  uint32_t count[2];  // bits fed so far, low word first
  unsigned char buffer[64];
};

void MD5Init(MD5_CTX* context);
void MD5Update(MD5_CTX* context, const unsigned char* input, unsigned int length);
// Writes the digest and then overwrites the whole context with zero bytes.
void MD5Final(unsigned char digest[16], MD5_CTX* context);

// HMAC-MD5 of any text with any key (keys over 64 bytes are hashed first). Returns 16.
int hmac_md5(const void* text, size_t text_length, const void* key, size_t key_length,
             unsigned char digest[16]);

namespace qx::utils {

// Init, update and final in one call. Returns true.
bool md5(const void* bytes, size_t length, unsigned char digest[16]);

}  // namespace qx::utils
