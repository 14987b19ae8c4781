#include "framework/text/safe_convert.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace qx::utils;

template <typename T>
struct ParseCase {
  std::string text;
  T expected;
};

TEST(SafeConvert, SignedTextsMustBeWholeDecimalNumbersInRange) {
  const ParseCase<int> ints[] = {
      {"42", 42}, {"", 0}, {"12abc", 0}, {" 7", 0}, {"7 ", 0}, {"-5", -5}, {"+5", 5}, {"+-5", 0},
      {"-", 0}, {"+", 0}, {"007", 7}, {"0x10", 0}, {"1.0", 0}, {"2147483647", 2147483647},
      {"2147483648", 0}, {"-2147483648", std::numeric_limits<int>::min()}, {"-2147483649", 0},
  };
  for (const auto& c : ints) EXPECT_EQ(to_int_or_zero(c.text), c.expected) << '"' << c.text << '"';

  const ParseCase<int64_t> longs[] = {
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"9223372036854775808", 0}, {"1234567890123", 1234567890123}, {"12 ", 0},
  };
  for (const auto& c : longs) EXPECT_EQ(to_int64_or_zero(c.text), c.expected) << '"' << c.text << '"';
}

TEST(SafeConvert, UnsignedTextsRejectEverySign) {
  const ParseCase<unsigned int> uints[] = {
      {"-1", 0}, {"+1", 0}, {"-0", 0}, {"17", 17}, {"4294967295", 4294967295u}, {"4294967296", 0}, {"", 0},
  };
  for (const auto& c : uints) EXPECT_EQ(to_uint_or_zero(c.text), c.expected) << '"' << c.text << '"';

  const ParseCase<uint64_t> ulongs[] = {
      {"-1", 0}, {"18446744073709551615", std::numeric_limits<uint64_t>::max()},
      {"18446744073709551616", 0}, {"5x", 0},
  };
  for (const auto& c : ulongs) EXPECT_EQ(to_uint64_or_zero(c.text), c.expected) << '"' << c.text << '"';
}

TEST(SafeConvert, DoubleTextsMustBeWholeNumbers) {
  const ParseCase<double> doubles[] = {
      {"12.7", 12.7}, {"x", 0.0}, {"-2.5", -2.5}, {"+0.25", 0.25}, {"1e3", 1000.0}, {" 1", 0.0}, {"1.5x", 0.0}, {"", 0.0},
  };
  for (const auto& c : doubles) EXPECT_EQ(to_double_or_zero(c.text), c.expected) << '"' << c.text << '"';
}

TEST(SafeConvert, NumbersBecomeDecimalText) {
  EXPECT_EQ(to_string_or_empty<long long>(-5), "-5");
  EXPECT_EQ(to_string_or_empty<long long>(0), "0");
  EXPECT_EQ(to_string_or_empty<long long>(std::numeric_limits<long long>::min()), "-9223372036854775808");
  EXPECT_EQ(to_string_or_empty<int64_t>(1234567890123), "1234567890123");
  EXPECT_EQ(to_string_or_empty<int>(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(to_string_or_empty<unsigned int>(4294967295u), "4294967295");
  EXPECT_EQ(to_string_or_empty<double>(3.0), "3");
  EXPECT_EQ(to_string_or_empty<double>(-250.0), "-250");
  EXPECT_EQ(to_string_or_empty<double>(0.5), "0.5");
  // Other doubles keep every digit needed to read back the same value.
  for (double value : {12.7, 0.1, -1e-300, 123456.789}) {
    EXPECT_EQ(to_double_or_zero(to_string_or_empty(value)), value) << to_string_or_empty(value);
  }
}

}  // namespace
