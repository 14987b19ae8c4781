// The digests of signed requests, against the RFC vectors and against OpenSSL for long inputs.

#include "webapi/core/signing.h"

#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "tests/webapi/support/webapi_test_support.h"

namespace qx::utils {
namespace {

using palvo::test::openssl_hex_hmac_md5;
using palvo::test::openssl_hex_md5;

TEST(Signing, Md5OfTheRfc1321Vectors) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, digest] : cases) {
    EXPECT_EQ(hex_md5(text, HexCase::lower), digest) << text;
    std::string upper = digest;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(hex_md5(text, HexCase::upper), upper) << text;
  }
}

TEST(Signing, HmacMd5OfTheRfc2202Vectors) {
  const struct {
    std::string key;
    std::string text;
    const char* digest;
  } cases[] = {
      {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
      {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
      {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
      {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19",
       std::string(50, '\xcd'), "697eaf0aca3a3aea3a75164746ffaa79"},
      {std::string(16, '\x0c'), "Test With Truncation", "56461ef2342edc00f9bab995690efd4c"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "6f630fad67cda0ee1fb1f562db3aa53e"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex_hmac_md5(c.text, c.key, HexCase::lower), c.digest) << c.text;
}

TEST(Signing, LongTextsAndKeysAgreeWithOpenSsl) {
  std::string long_text;
  for (int i = 0; long_text.size() < 9000; ++i) long_text += "piece " + std::to_string(i) + " &=+%\xC3\xA9;";
  for (size_t size : {size_t{255}, size_t{256}, size_t{257}, size_t{300}, size_t{8191}, size_t{8192}, size_t{9000}}) {
    const std::string text = long_text.substr(0, size);
    EXPECT_EQ(hex_md5(text, HexCase::upper), openssl_hex_md5(text, true)) << size;
    for (const std::string& key : {std::string("Sub$cription#Key"), std::string(65, 'k'), std::string()})
      EXPECT_EQ(hex_hmac_md5(text, key, HexCase::lower), openssl_hex_hmac_md5(text, key, false))
          << size << " bytes, key of " << key.size();
  }
}

TEST(Signing, Md5HexIsUpperCaseForAnyLengthAndEmptyForTheEmptyText) {
  EXPECT_EQ(md5_hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(md5_hex(""), "");
  // Past the 8 KiB a fixed buffer would hold.
  std::string long_text;
  for (int i = 0; long_text.size() < 9000; ++i) long_text += "piece " + std::to_string(i) + " \xC3\xA9";
  long_text.resize(9000);
  EXPECT_EQ(md5_hex(long_text), openssl_hex_md5(long_text, true));
}

}  // namespace
}  // namespace qx::utils
