#include "webapi/core/signing.h"

#include "framework/digest/md5.h"
#include "framework/text/text_convert.h"

namespace qx::utils {
namespace {

std::string hex_of(const unsigned char (&digest)[16], HexCase letters) {
  std::string hex = to_hex(digest, sizeof digest);
  if (letters == HexCase::lower) to_lower(&hex[0], static_cast<int>(hex.size()));
  return hex;
}

}  // namespace

std::string hex_hmac_md5(const std::string& text, const std::string& key, HexCase letters) {
  unsigned char digest[16];
  hmac_md5(text.data(), text.size(), key.data(), key.size(), digest);
  return hex_of(digest, letters);
}

std::string hex_md5(const std::string& text, HexCase letters) {
  unsigned char digest[16];
  md5(text.data(), text.size(), digest);
  return hex_of(digest, letters);
}

std::string md5_hex(std::string text) { return text.empty() ? std::string() : hex_md5(text, HexCase::upper); }

}  // namespace qx::utils
