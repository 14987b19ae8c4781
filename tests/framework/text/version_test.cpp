#include "framework/text/version.h"

#include <string>

#include <gtest/gtest.h>

namespace qx::utils {
namespace {

TEST(Version, ParseForms) {
  const struct {
    const char* text;
    int result;
    Version expected;  // starting from 9.9.9.9
  } cases[] = {
      {"1.2.3.4", 0, {1, 2, 3, 4}},
      {"Peer 2.1.0.7 (build: x)", 0, {2, 1, 0, 7}},
      {"Version 1,2,3,4", 0, {1, 2, 3, 4}},
      {"3.4.5", 0, {3, 4, 5, 9}},
      {"abc", -1, {9, 9, 9, 9}},
      {"7", -1, {7, 9, 9, 9}},  // partial results stay
      {"", -1, {9, 9, 9, 9}},
  };
  for (const auto& c : cases) {
    Version v{9, 9, 9, 9};
    EXPECT_EQ(c.result, v.parse(c.text)) << c.text;
    EXPECT_EQ(c.expected.to_u64(), v.to_u64()) << c.text << " gave " << v.to_string();
  }
}

TEST(Version, LongWordsStayInTheirScratchArea) {
  const std::string word(4000, 'w');
  Version v;
  EXPECT_EQ(-1, v.parse((word + " 1,2,3,4").c_str()));
  EXPECT_EQ(0, v.parse(("Peer 5.6.7.8 (build: " + word + ")").c_str()));
  EXPECT_EQ("5.6.7.8", v.to_string());
  EXPECT_EQ(-1, v.parse(nullptr));
}

TEST(Version, TextAndOrdering) {
  Version a{1, 2, 3, 4}, b{1, 10, 0, 0}, c{65535, 0, 0, 1};
  EXPECT_EQ("1.2.3.4", a.to_string());
  EXPECT_EQ("65535.0.0.1", c.to_string());
  EXPECT_LT(a.to_u64(), b.to_u64());
  EXPECT_LT(b.to_u64(), c.to_u64());
  EXPECT_EQ(0x0001000200030004ull, a.to_u64());
}

}  // namespace
}  // namespace qx::utils
