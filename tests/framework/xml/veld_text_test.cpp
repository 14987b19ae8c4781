#include "framework/xml/veld_text.h"

#include <cstring>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

namespace Veld {
namespace {

TEST(VeldText, EncodeReplacesTheFiveSpecialCharacters) {
  EXPECT_EQ(xml_encode("plain text"), "plain text");
  EXPECT_EQ(xml_encode("a\"b&c'd<e>f"), "a&quot;b&amp;c&apos;d&lt;e&gt;f");
  EXPECT_EQ(xml_encode(""), "");
}

TEST(VeldText, DecodeResolvesOnlyWholePredefinedEntities) {
  struct Case {
    std::string input;
    int length;  // -1: the whole input
    std::string expected;
  };
  const Case cases[] = {
      {"a&quot;b&amp;c&apos;d&lt;e&gt;f", -1, "a\"b&c'd<e>f"},
      {"&amp;lt;", -1, "&lt;"},              // decoded once, never twice
      {"&#60; &#x3c; &nbsp;", -1, "&#60; &#x3c; &nbsp;"},  // other references stay
      {"x&amp;", 5, "x&amp"},                // the entity does not lie within the length
      {"&", -1, "&"},
      {"&&lt;", -1, "&<"},
  };
  for (const Case& c : cases) {
    std::string out = "old";
    const int length = c.length < 0 ? static_cast<int>(c.input.size()) : c.length;
    xml_decode(c.input.data(), length, out, false);
    EXPECT_EQ(out, c.expected) << c.input;
  }
  std::string appended = "pre:";
  xml_decode("&lt;", 4, appended, true);
  EXPECT_EQ(appended, "pre:<");
}

TEST(VeldText, EncodeAndDecodeRoundTrip) {
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  const std::string encoded = xml_encode(all);
  std::string decoded;
  xml_decode(encoded.data(), static_cast<int>(encoded.size()), decoded, false);
  EXPECT_EQ(decoded, all);
}

TEST(VeldText, TrimRemovesTheSetAtBothEnds) {
  EXPECT_EQ(trim(" \t a b \r\n", kXmlBlanks), "a b");
  EXPECT_EQ(trim(" \n ", kXmlBlanks), "");
  EXPECT_EQ(trim("xxaxx", "x"), "a");
  EXPECT_EQ(trim("", "x"), "");
}

TEST(VeldText, HexBothWays) {
  const unsigned char bytes[] = {0x00, 0x0A, 0xAB, 0xFF};
  EXPECT_EQ(to_hex(bytes, 4), "000AABFF");

  unsigned char out[4] = {1, 2, 3, 4};
  EXPECT_EQ(from_hex("0A", out, 4), 1);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(from_hex("000AABFF", out, 4), 4);
  EXPECT_EQ(std::memcmp(out, bytes, 4), 0);

  struct Bad {
    const char* text;
    int capacity;
  };
  const Bad bad[] = {{"ABC", 4}, {"000AABFF00", 4}, {"\xC3\xA9", 4}, {"0G", 4}, {"0a", 4}};
  for (const Bad& b : bad) {
    unsigned char kept[4] = {9, 9, 9, 9};
    EXPECT_EQ(from_hex(b.text, kept, b.capacity), -1) << b.text;
    EXPECT_EQ(kept[0], 9) << "nothing is written on failure: " << b.text;
  }
}

TEST(VeldText, TimeIdIsTheCurrentSecondInHex) {
  const unsigned before = static_cast<unsigned>(std::time(nullptr));
  const std::string id = make_time_id();
  const unsigned after = static_cast<unsigned>(std::time(nullptr));
  ASSERT_EQ(id.size(), 8u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  const unsigned value = static_cast<unsigned>(std::stoul(id, nullptr, 16));
  EXPECT_GE(value, before);
  EXPECT_LE(value, after);
}

TEST(VeldText, CounterIdAdvancesAndSkipsZeroAfterWrap) {
  uint16_t counter = 0xFFFF;
  std::string id = make_counter_id(counter);
  ASSERT_EQ(id.size(), 8u);
  EXPECT_EQ(id.substr(4), "0001");
  EXPECT_EQ(counter, 1);
  id = make_counter_id(counter);
  EXPECT_EQ(id.substr(4), "0002");
  counter = 0x00FE;
  EXPECT_EQ(make_counter_id(counter).substr(4), "00ff");
  const unsigned low_time = static_cast<unsigned>(std::stoul(id.substr(0, 4), nullptr, 16));
  EXPECT_LE((static_cast<unsigned>(std::time(nullptr)) - low_time) & 0xFFFF, 1u);
}

}  // namespace
}  // namespace Veld
