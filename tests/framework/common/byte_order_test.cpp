#include "framework/common/byte_order.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace {

using namespace qx::common;

TEST(ByteOrder, EncodesAndDecodesMostSignificantByteFirst) {
  uint8_t bytes[8] = {};
  EXPECT_EQ(put_be16(bytes, 0xA1B2), bytes + 2);
  EXPECT_EQ(bytes[0], 0xA1);
  EXPECT_EQ(bytes[1], 0xB2);
  EXPECT_EQ(get_be16(bytes), 0xA1B2);

  EXPECT_EQ(put_be32(bytes, 0xF1020304u), bytes + 4);
  EXPECT_EQ(bytes[0], 0xF1);
  EXPECT_EQ(bytes[3], 0x04);
  EXPECT_EQ(get_be32(bytes), 0xF1020304u);

  EXPECT_EQ(put_be64(bytes, 0x8102030405060708ULL), bytes + 8);
  EXPECT_EQ(bytes[0], 0x81);
  EXPECT_EQ(bytes[7], 0x08);
  EXPECT_EQ(get_be64(bytes), 0x8102030405060708ULL);
}

TEST(ByteOrder, ZeroFillClearsExactlyTheGivenBytes) {
  uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(zero_fill(bytes + 1, 3), bytes + 4);
  const uint8_t expected[6] = {1, 0, 0, 0, 5, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bytes[i], expected[i]) << i;
}

}  // namespace
