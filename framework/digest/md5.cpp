#include "framework/digest/md5.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <string.h>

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

// The program hashes short texts (cache keys, signed queries) many times; setting up an OpenSSL
// context for each costs more than the hashing. Each thread keeps one and starts it as a copy of
// one started once.
EVP_MD_CTX* started_thread_digest() {
  static EVP_MD_CTX* const started = [] {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (context != nullptr && EVP_DigestInit_ex2(context, md5_algorithm(), nullptr) != 1) {
      EVP_MD_CTX_free(context);
      context = nullptr;
    }
    return context;
  }();
  struct Holder {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~Holder() { EVP_MD_CTX_free(context); }
  };
  thread_local Holder holder;
  check(started != nullptr && holder.context != nullptr && EVP_MD_CTX_copy_ex(holder.context, started) == 1);
  return holder.context;
}

constexpr size_t kBlock = 64;

// A thread's HMAC context keeps the key it was last given: callers sign with one secret over and
// over, and a context that need not be keyed again skips hashing the key pads.
class ThreadMac {
 public:
  ThreadMac() {
    static EVP_MAC* const hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    context_ = hmac != nullptr ? EVP_MAC_CTX_new(hmac) : nullptr;
    char digest_name[] = "MD5";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name, 0),
                                 OSSL_PARAM_construct_end()};
    if (context_ != nullptr && EVP_MAC_CTX_set_params(context_, params) != 1) {
      EVP_MAC_CTX_free(context_);
      context_ = nullptr;
    }
  }
  ~ThreadMac() {
    EVP_MAC_CTX_free(context_);
    OPENSSL_cleanse(key_, sizeof key_);
  }
  ThreadMac(const ThreadMac&) = delete;
  ThreadMac& operator=(const ThreadMac&) = delete;

  // key_length is at most one block.
  void compute(const void* text, size_t text_length, const unsigned char* key, size_t key_length,
               unsigned char digest[16]) {
    check(context_ != nullptr);
    const bool same_key =
        keyed_ && key_length == key_length_ && (key_length == 0 || CRYPTO_memcmp(key, key_, key_length) == 0);
    if (!same_key) {
      keyed_ = false;
      // OpenSSL takes a missing key as "keep the last one", so an empty key is a byte of length 0.
      static const unsigned char kNoKey = 0;
      check(EVP_MAC_init(context_, key_length > 0 ? key : &kNoKey, key_length, nullptr) == 1);
      if (key_length > 0) memcpy(key_, key, key_length);
      key_length_ = key_length;
      keyed_ = true;
    } else {
      check(EVP_MAC_init(context_, nullptr, 0, nullptr) == 1);
    }
    size_t written = 0;
    check(EVP_MAC_update(context_, static_cast<const unsigned char*>(text), text_length) == 1 &&
          EVP_MAC_final(context_, digest, &written, 16) == 1 && written == 16);
  }

 private:
  EVP_MAC_CTX* context_ = nullptr;
  unsigned char key_[kBlock] = {};
  size_t key_length_ = 0;
  bool keyed_ = false;
};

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
  // A key longer than a block is hashed first, as HMAC would hash it; every key given to the
  // context then fits the one it keeps.
  unsigned char hashed_key[16];
  if (key_length > kBlock) {
    qx::utils::md5(key, key_length, hashed_key);
    key = hashed_key;
    key_length = sizeof hashed_key;
  }
  thread_local ThreadMac mac;
  mac.compute(text, text_length, static_cast<const unsigned char*>(key), key_length, digest);
  OPENSSL_cleanse(hashed_key, sizeof hashed_key);
  return 16;
}

namespace qx::utils {

// MD5Final has freed the context and left it null; otherwise it is freed here.
Md5Digest::~Md5Digest() { EVP_MD_CTX_free(context_.digest); }

void Md5Digest::update(const void* bytes, size_t length) {
  check(EVP_DigestUpdate(context_.digest, bytes, length) == 1);
}

bool md5(const void* bytes, size_t length, unsigned char digest[16]) {
  EVP_MD_CTX* context = started_thread_digest();
  check(EVP_DigestUpdate(context, bytes, length) == 1 && EVP_DigestFinal_ex(context, digest, nullptr) == 1);
  return true;
}

}  // namespace qx::utils
