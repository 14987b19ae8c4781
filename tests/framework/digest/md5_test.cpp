#include "framework/digest/md5.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/common/byte_order.h"
#include "framework/text/text_convert.h"
#include "tests/support/test_env.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string md5_hex(const Bytes& input) {
  unsigned char digest[16];
  EXPECT_TRUE(qx::utils::md5(input.data(), input.size(), digest));
  return qx::utils::to_hex(digest, 16);
}

std::string hmac_hex(const Bytes& text, const Bytes& key) {
  unsigned char digest[16];
  EXPECT_EQ(hmac_md5(text.data(), text.size(), key.data(), key.size(), digest), 16);
  return qx::utils::to_hex(digest, 16);
}

TEST(Md5, GivesTheDigestsOfTheReferenceTestSuite) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto& c : cases) EXPECT_EQ(md5_hex(bytes_of(c.input)), c.digest) << c.input;
}

TEST(Md5, FeedingInPiecesGivesTheSameDigestAndFinalWipesTheContext) {
  std::mt19937 random(7);
  Bytes input(1000);
  for (auto& byte : input) byte = static_cast<unsigned char>(random());
  const std::string whole = md5_hex(input);
  for (int round = 0; round < 20; ++round) {
    MD5_CTX context;
    MD5Init(&context);
    size_t fed = 0;
    while (fed < input.size()) {
      const size_t piece = std::min<size_t>(random() % 130, input.size() - fed);
      MD5Update(&context, input.data() + fed, static_cast<unsigned int>(piece));
      fed += piece;
    }
    unsigned char digest[16];
    MD5Final(digest, &context);
    EXPECT_EQ(qx::utils::to_hex(digest, 16), whole);
    const auto* raw = reinterpret_cast<const unsigned char*>(&context);
    EXPECT_EQ(Bytes(raw, raw + sizeof context), Bytes(sizeof context, 0));
  }
}

struct HmacCase {
  Bytes key;
  Bytes text;
  const char* code;
};

std::vector<HmacCase> reference_hmac_cases() {
  Bytes counting_key;
  for (unsigned char b = 1; b <= 25; ++b) counting_key.push_back(b);
  return {
      {Bytes(), Bytes(), "74E6F7298A9C2D168935F58C001BAD88"},
      {Bytes(), bytes_of("Hi There"), "72C33C78CAC0B7A581AC263A344ED01D"},
      {Bytes(16, 0x0b), bytes_of("Hi There"), "9294727A3638BB1C13F48EF8158BFC9D"},
      {bytes_of("Jefe"), bytes_of("what do ya want for nothing?"), "750C783E6AB0B503EAA86E310A5DB738"},
      {Bytes(16, 0xaa), Bytes(50, 0xdd), "56BE34521D144C88DBB8C733F0E8B3F6"},
      {counting_key, Bytes(50, 0xcd), "697EAF0ACA3A3AEA3A75164746FFAA79"},
      {Bytes(16, 0x0c), bytes_of("Test With Truncation"), "56461EF2342EDC00F9BAB995690EFD4C"},
      {Bytes(80, 0xaa), bytes_of("Test Using Larger Than Block-Size Key - Hash Key First"),
       "6B1AB7FE4BD7BF8F0B62E6CE61B9D0CD"},
      {Bytes(80, 0xaa), bytes_of("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
       "6F630FAD67CDA0EE1FB1F562DB3AA53E"},
  };
}

TEST(HmacMd5, GivesTheCodesOfTheReferenceTestCases) {
  for (const auto& c : reference_hmac_cases()) EXPECT_EQ(hmac_hex(c.text, c.key), c.code) << c.code;
}

// Threads signing at once, each with its own key, each get their own codes.
TEST(HmacMd5, ThreadsSigningAtOnceWithTheirOwnKeysGetTheirOwnCodes) {
  const std::vector<HmacCase> cases = reference_hmac_cases();
  std::vector<int> wrong(cases.size(), 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < cases.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 2000; ++round) {
        unsigned char digest[16];
        hmac_md5(cases[t].text.data(), cases[t].text.size(), cases[t].key.data(), cases[t].key.size(), digest);
        if (qx::utils::to_hex(digest, 16) != cases[t].code) ++wrong[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(cases.size(), 0));
}

// Random keys and texts, checked against Python's own hmac and hashlib modules. Half the cases
// sign again with the key of one of the two before, so a key is kept, given back after another
// one, and an empty key follows a real one.
TEST(HmacMd5, MatchesPythonForRandomKeysAndTextsOfAnyLength) {
  palvo::test::TempDir dir;
  std::mt19937 random(2104);
  struct Case {
    Bytes key;
    Bytes text;
  };
  std::vector<Case> cases(300);
  std::ofstream input(dir.file("cases.bin"), std::ios::binary);
  for (size_t k = 0; k < cases.size(); ++k) {
    Case& c = cases[k];
    if (k >= 2 && random() % 2 == 0) {
      c.key = cases[k - 1 - random() % 2].key;
    } else {
      c.key.resize(k % 7 == 0 ? 0 : random() % 201);
      for (auto& byte : c.key) byte = static_cast<unsigned char>(random());
    }
    c.text.resize(random() % 2001);
    for (auto& byte : c.text) byte = static_cast<unsigned char>(random());
    uint8_t lengths[8];
    qx::common::put_be32(qx::common::put_be32(lengths, c.key.size()), c.text.size());
    input.write(reinterpret_cast<const char*>(lengths), sizeof lengths);
    input.write(reinterpret_cast<const char*>(c.key.data()), c.key.size());
    input.write(reinterpret_cast<const char*>(c.text.data()), c.text.size());
  }
  input.close();
  const std::string script =
      "import hashlib, hmac, struct, sys\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "out = open(sys.argv[2], 'wb')\n"
      "i = 0\n"
      "while i < len(data):\n"
      "    key_length, text_length = struct.unpack('>II', data[i:i + 8]); i += 8\n"
      "    key = data[i:i + key_length]; i += key_length\n"
      "    text = data[i:i + text_length]; i += text_length\n"
      "    out.write(hmac.new(key, text, hashlib.md5).digest() + hashlib.md5(text).digest())\n";
  std::ofstream(dir.file("reference.py")) << script;
  const std::string command = "python3 '" + dir.file("reference.py") + "' '" + dir.file("cases.bin") + "' '" +
                              dir.file("codes.bin") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream codes_file(dir.file("codes.bin"), std::ios::binary);
  const Bytes codes((std::istreambuf_iterator<char>(codes_file)), std::istreambuf_iterator<char>());
  ASSERT_EQ(codes.size(), cases.size() * 32);
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE("key " + std::to_string(cases[k].key.size()) + " text " + std::to_string(cases[k].text.size()));
    EXPECT_EQ(hmac_hex(cases[k].text, cases[k].key), qx::utils::to_hex(&codes[32 * k], 16));
    EXPECT_EQ(md5_hex(cases[k].text), qx::utils::to_hex(&codes[32 * k + 16], 16));
  }
}

}  // namespace
