#include "tests/webapi/support/webapi_test_support.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cctype>
#include <stdexcept>

#include "framework/text/text_convert.h"

namespace palvo::test {
namespace {

std::string hex(const unsigned char* digest, unsigned length, bool upper_case) {
  static const char kUpper[] = "0123456789ABCDEF";
  static const char kLower[] = "0123456789abcdef";
  const char* digits = upper_case ? kUpper : kLower;
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    out += digits[digest[i] >> 4];
    out += digits[digest[i] & 0xF];
  }
  return out;
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& test_deployment_keys() {
  static const std::vector<std::pair<std::string, std::string>> keys = {
      {"webapi_client_secret", "0f1e2d3c4b5a69788796a5b4c3d2e1f0"},
      {"topic_pub_key", "TOPIC123"},
      {"topic_sign_key", "TopicSign0Key16c"},
      {"vip_pub_key", "V123456"},
      {"vip_sign_key", "00112233445566778899aabbccddeeff"},
      {"activity_ticket_salt", "testsalt123"},
      {"vip_purchase_partner", "4321"},
      {"vip_purchase_secret", "TEST-SECRET!"},
      {"subscription_sign_key", "Sub$cription#Key"},
      {"danmu_sign_key", "Danmu-Sign-Key_0123456"},
  };
  return keys;
}

const std::string& test_key(const std::string& setting) {
  for (const auto& [key, value] : test_deployment_keys())
    if (key == setting) return value;
  throw std::invalid_argument("no test value for " + setting);
}

std::vector<std::pair<std::string, std::string>> decode_pairs(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (text.empty()) return pairs;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('&', pos);
    if (end == std::string::npos) end = text.size();
    const std::string pair = text.substr(pos, end - pos);
    const size_t eq = pair.find('=');
    pairs.emplace_back(qx::utils::url_decode(pair.substr(0, eq), true),
                       eq == std::string::npos ? "" : qx::utils::url_decode(pair.substr(eq + 1), true));
    pos = end + 1;
  }
  return pairs;
}

std::string openssl_hex_md5(const std::string& text, bool upper_case) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
    throw std::runtime_error("OpenSSL MD5");
  return hex(digest, length, upper_case);
}

std::string openssl_hex_hmac_md5(const std::string& text, const std::string& key, bool upper_case) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
           text.size(), digest, &length) == nullptr)
    throw std::runtime_error("OpenSSL HMAC-MD5");
  return hex(digest, length, upper_case);
}

}  // namespace palvo::test
