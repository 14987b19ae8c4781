#pragma once
// MD5 (RFC 1321) and HMAC-MD5 (RFC 2104, 64-byte block), computed by OpenSSL. Results are the raw
// 16-byte digests; hex text is the caller's business. OpenSSL fails these only when memory runs
// out, which comes back as std::bad_alloc.

#include <cstddef>
#include <cstdint>

struct evp_md_ctx_st;

// A running digest: MD5Init starts it, MD5Final ends it and frees what MD5Init took, so every
// MD5Init needs its MD5Final. One thread at a time.
struct MD5_CTX {
  evp_md_ctx_st* digest;
};

void MD5Init(MD5_CTX* context);
void MD5Update(MD5_CTX* context, const unsigned char* input, unsigned int length);
// Writes the digest and then overwrites the whole context with zero bytes.
void MD5Final(unsigned char digest[16], MD5_CTX* context);

// HMAC-MD5 of any text with any key (keys over 64 bytes are hashed first). Returns 16. Each thread
// keeps the last key it signed with (at most 64 bytes) until it ends, when it is wiped.
int hmac_md5(const void* text, size_t text_length, const void* key, size_t key_length,
             unsigned char digest[16]);

namespace qx::utils {

// Init, update and final in one call. Returns true.
bool md5(const void* bytes, size_t length, unsigned char digest[16]);

// A running MD5 that owns its context: whatever ends its use (finish, a throw on the way), the
// context is freed.
class Md5Digest {
 public:
  Md5Digest() { MD5Init(&context_); }
  ~Md5Digest();
  Md5Digest(const Md5Digest&) = delete;
  Md5Digest& operator=(const Md5Digest&) = delete;

  void update(const void* bytes, size_t length);
  // Once: writes the digest.
  void finish(unsigned char digest[16]) { MD5Final(digest, &context_); }

 private:
  MD5_CTX context_{};
};

}  // namespace qx::utils
