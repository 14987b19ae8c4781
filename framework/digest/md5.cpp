#include "framework/digest/md5.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <string.h>

#include <climits>
#include <new>

namespace {

void check(bool ok) {
  if (!ok) throw std::bad_alloc();
}

// Fetched once: naming the algorithm at each call costs more than hashing a short text.
const EVP_MD* md5_algorithm() {
  static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "MD5", nullptr);
  check(algorithm != nullptr);
  return algorithm;
}

}  // namespace

void MD5Init(MD5_CTX* context) {
  context->digest = EVP_MD_CTX_new();
  check(context->digest != nullptr);
  if (EVP_DigestInit_ex2(context->digest, md5_algorithm(), nullptr) != 1) {
    EVP_MD_CTX_free(context->digest);
    context->digest = nullptr;
    check(false);
  }
}

void MD5Update(MD5_CTX* context, const unsigned char* input, unsigned int length) {
  check(EVP_DigestUpdate(context->digest, input, length) == 1);
}

void MD5Final(unsigned char digest[16], MD5_CTX* context) {
  const bool ok = EVP_DigestFinal_ex(context->digest, digest, nullptr) == 1;
  EVP_MD_CTX_free(context->digest);
  explicit_bzero(context, sizeof *context);
  check(ok);
}

int hmac_md5(const void* text, size_t text_length, const void* key, size_t key_length, unsigned char digest[16]) {
  // OpenSSL takes an int length: a longer key is hashed first here, as HMAC would hash it.
  unsigned char hashed_key[16];
  if (key_length > INT_MAX) {
    qx::utils::md5(key, key_length, hashed_key);
    key = hashed_key;
    key_length = sizeof hashed_key;
  }
  // OpenSSL refuses a missing key, which an empty one may be.
  static const unsigned char kNoKey = 0;
  check(HMAC(md5_algorithm(), key_length > 0 ? key : &kNoKey, static_cast<int>(key_length),
             static_cast<const unsigned char*>(text), text_length, digest, nullptr) != nullptr);
  return 16;
}

namespace qx::utils {

bool md5(const void* bytes, size_t length, unsigned char digest[16]) {
  check(EVP_Digest(bytes, length, digest, nullptr, md5_algorithm(), nullptr) == 1);
  return true;
}

}  // namespace qx::utils
