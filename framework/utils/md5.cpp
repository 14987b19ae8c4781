#include "framework/utils/md5.h"

#include <string.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr size_t kBlock = 64;

inline uint32_t load_le32(const unsigned char* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline void store_le32(unsigned char* p, uint32_t value) {
  p[0] = static_cast<unsigned char>(value);
  p[1] = static_cast<unsigned char>(value >> 8);
  p[2] = static_cast<unsigned char>(value >> 16);
  p[3] = static_cast<unsigned char>(value >> 24);
}

inline uint32_t rotate_left(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The four auxiliary functions of RFC 1321, section 3.4.
inline uint32_t f(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
inline uint32_t g(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
inline uint32_t h(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t i(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

#define MD5_STEP(fn, a, b, c, d, word, shift, constant) \
  a += fn(b, c, d) + (word) + (constant);               \
  a = rotate_left(a, shift) + b;

void transform(uint32_t state[4], const unsigned char block[kBlock]) {
  uint32_t x[16];
  for (int k = 0; k < 16; ++k) x[k] = load_le32(block + 4 * k);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

  MD5_STEP(f, a, b, c, d, x[0], 7, 0xd76aa478)
  MD5_STEP(f, d, a, b, c, x[1], 12, 0xe8c7b756)
  MD5_STEP(f, c, d, a, b, x[2], 17, 0x242070db)
  MD5_STEP(f, b, c, d, a, x[3], 22, 0xc1bdceee)
  MD5_STEP(f, a, b, c, d, x[4], 7, 0xf57c0faf)
  MD5_STEP(f, d, a, b, c, x[5], 12, 0x4787c62a)
  MD5_STEP(f, c, d, a, b, x[6], 17, 0xa8304613)
  MD5_STEP(f, b, c, d, a, x[7], 22, 0xfd469501)
  MD5_STEP(f, a, b, c, d, x[8], 7, 0x698098d8)
  MD5_STEP(f, d, a, b, c, x[9], 12, 0x8b44f7af)
  MD5_STEP(f, c, d, a, b, x[10], 17, 0xffff5bb1)
  MD5_STEP(f, b, c, d, a, x[11], 22, 0x895cd7be)
  MD5_STEP(f, a, b, c, d, x[12], 7, 0x6b901122)
  MD5_STEP(f, d, a, b, c, x[13], 12, 0xfd987193)
  MD5_STEP(f, c, d, a, b, x[14], 17, 0xa679438e)
  MD5_STEP(f, b, c, d, a, x[15], 22, 0x49b40821)

  MD5_STEP(g, a, b, c, d, x[1], 5, 0xf61e2562)
  MD5_STEP(g, d, a, b, c, x[6], 9, 0xc040b340)
  MD5_STEP(g, c, d, a, b, x[11], 14, 0x265e5a51)
  MD5_STEP(g, b, c, d, a, x[0], 20, 0xe9b6c7aa)
  MD5_STEP(g, a, b, c, d, x[5], 5, 0xd62f105d)
  MD5_STEP(g, d, a, b, c, x[10], 9, 0x02441453)
  MD5_STEP(g, c, d, a, b, x[15], 14, 0xd8a1e681)
  MD5_STEP(g, b, c, d, a, x[4], 20, 0xe7d3fbc8)
  MD5_STEP(g, a, b, c, d, x[9], 5, 0x21e1cde6)
  MD5_STEP(g, d, a, b, c, x[14], 9, 0xc33707d6)
  MD5_STEP(g, c, d, a, b, x[3], 14, 0xf4d50d87)
  MD5_STEP(g, b, c, d, a, x[8], 20, 0x455a14ed)
  MD5_STEP(g, a, b, c, d, x[13], 5, 0xa9e3e905)
  MD5_STEP(g, d, a, b, c, x[2], 9, 0xfcefa3f8)
  MD5_STEP(g, c, d, a, b, x[7], 14, 0x676f02d9)
  MD5_STEP(g, b, c, d, a, x[12], 20, 0x8d2a4c8a)

  MD5_STEP(h, a, b, c, d, x[5], 4, 0xfffa3942)
  MD5_STEP(h, d, a, b, c, x[8], 11, 0x8771f681)
  MD5_STEP(h, c, d, a, b, x[11], 16, 0x6d9d6122)
  MD5_STEP(h, b, c, d, a, x[14], 23, 0xfde5380c)
  MD5_STEP(h, a, b, c, d, x[1], 4, 0xa4beea44)
  MD5_STEP(h, d, a, b, c, x[4], 11, 0x4bdecfa9)
  MD5_STEP(h, c, d, a, b, x[7], 16, 0xf6bb4b60)
  MD5_STEP(h, b, c, d, a, x[10], 23, 0xbebfbc70)
  MD5_STEP(h, a, b, c, d, x[13], 4, 0x289b7ec6)
  MD5_STEP(h, d, a, b, c, x[0], 11, 0xeaa127fa)
  MD5_STEP(h, c, d, a, b, x[3], 16, 0xd4ef3085)
  MD5_STEP(h, b, c, d, a, x[6], 23, 0x04881d05)
  MD5_STEP(h, a, b, c, d, x[9], 4, 0xd9d4d039)
  MD5_STEP(h, d, a, b, c, x[12], 11, 0xe6db99e5)
  MD5_STEP(h, c, d, a, b, x[15], 16, 0x1fa27cf8)
  MD5_STEP(h, b, c, d, a, x[2], 23, 0xc4ac5665)

  MD5_STEP(i, a, b, c, d, x[0], 6, 0xf4292244)
  MD5_STEP(i, d, a, b, c, x[7], 10, 0x432aff97)
  MD5_STEP(i, c, d, a, b, x[14], 15, 0xab9423a7)
  MD5_STEP(i, b, c, d, a, x[5], 21, 0xfc93a039)
  MD5_STEP(i, a, b, c, d, x[12], 6, 0x655b59c3)
  MD5_STEP(i, d, a, b, c, x[3], 10, 0x8f0ccc92)
  MD5_STEP(i, c, d, a, b, x[10], 15, 0xffeff47d)
  MD5_STEP(i, b, c, d, a, x[1], 21, 0x85845dd1)
  MD5_STEP(i, a, b, c, d, x[8], 6, 0x6fa87e4f)
  MD5_STEP(i, d, a, b, c, x[15], 10, 0xfe2ce6e0)
  MD5_STEP(i, c, d, a, b, x[6], 15, 0xa3014314)
  MD5_STEP(i, b, c, d, a, x[13], 21, 0x4e0811a1)
  MD5_STEP(i, a, b, c, d, x[4], 6, 0xf7537e82)
  MD5_STEP(i, d, a, b, c, x[11], 10, 0xbd3af235)
  MD5_STEP(i, c, d, a, b, x[2], 15, 0x2ad7d2bb)
  MD5_STEP(i, b, c, d, a, x[9], 21, 0xeb86d391)

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

#undef MD5_STEP

// Feeds any length, in pieces that the RFC's unsigned length can carry.
void update_all(MD5_CTX* context, const void* bytes, size_t length) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  while (length > 0) {
    const auto piece = static_cast<unsigned int>(std::min<size_t>(length, std::numeric_limits<unsigned int>::max()));
    MD5Update(context, p, piece);
    p += piece;
    length -= piece;
  }
}

}  // namespace

void MD5Init(MD5_CTX* context) {
  context->count[0] = context->count[1] = 0;
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
}

void MD5Update(MD5_CTX* context, const unsigned char* input, unsigned int length) {
  size_t index = (context->count[0] >> 3) & 0x3F;
  const uint32_t added_bits = length << 3;
  context->count[0] += added_bits;
  if (context->count[0] < added_bits) ++context->count[1];
  context->count[1] += length >> 29;

  size_t taken = 0;
  const size_t free_in_block = kBlock - index;
  if (length >= free_in_block) {
    std::memcpy(context->buffer + index, input, free_in_block);
    transform(context->state, context->buffer);
    // Whole blocks straight from the input, without copying.
    for (taken = free_in_block; taken + kBlock <= length; taken += kBlock) transform(context->state, input + taken);
    index = 0;
  }
  if (length > taken) std::memcpy(context->buffer + index, input + taken, length - taken);
}

void MD5Final(unsigned char digest[16], MD5_CTX* context) {
  unsigned char bit_count[8];
  store_le32(bit_count, context->count[0]);
  store_le32(bit_count + 4, context->count[1]);
  // Pad to 56 mod 64 with a 1 bit and zeros, then append the 64-bit bit count.
  static const unsigned char kPadding[kBlock] = {0x80};
  const size_t index = (context->count[0] >> 3) & 0x3F;
  const size_t pad_length = index < 56 ? 56 - index : 120 - index;
  MD5Update(context, kPadding, static_cast<unsigned int>(pad_length));
  MD5Update(context, bit_count, 8);
  for (int k = 0; k < 4; ++k) store_le32(digest + 4 * k, context->state[k]);
  explicit_bzero(context, sizeof *context);
}

int hmac_md5(const void* text, size_t text_length, const void* key, size_t key_length, unsigned char digest[16]) {
  unsigned char key_block[kBlock] = {};
  if (key_length > kBlock) {
    qx::utils::md5(key, key_length, key_block);
  } else if (key_length > 0) {
    std::memcpy(key_block, key, key_length);
  }
  unsigned char inner_pad[kBlock];
  unsigned char outer_pad[kBlock];
  for (size_t k = 0; k < kBlock; ++k) {
    inner_pad[k] = key_block[k] ^ 0x36;
    outer_pad[k] = key_block[k] ^ 0x5c;
  }
  MD5_CTX context;
  unsigned char inner_digest[16];
  MD5Init(&context);
  MD5Update(&context, inner_pad, kBlock);
  update_all(&context, text, text_length);
  MD5Final(inner_digest, &context);

  MD5Init(&context);
  MD5Update(&context, outer_pad, kBlock);
  MD5Update(&context, inner_digest, sizeof inner_digest);
  MD5Final(digest, &context);
  // The key material is a secret: leave none of it on the stack.
  explicit_bzero(key_block, sizeof key_block);
  explicit_bzero(inner_pad, sizeof inner_pad);
  explicit_bzero(outer_pad, sizeof outer_pad);
  return 16;
}

namespace qx::utils {

bool md5(const void* bytes, size_t length, unsigned char digest[16]) {
  MD5_CTX context;
  MD5Init(&context);
  update_all(&context, bytes, length);
  MD5Final(digest, &context);
  return true;
}

}  // namespace qx::utils
