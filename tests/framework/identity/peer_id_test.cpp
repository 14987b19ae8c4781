#include "framework/identity/peer_id.h"

#include <gtest/gtest.h>

namespace qx::utils {
namespace {

TEST(PeerId, ByteAccessIsBounded) {
  PeerId id;
  EXPECT_TRUE(id.is_empty());
  *id.at(19) = 7;
  EXPECT_EQ(id.at(19), id.at(20));
  EXPECT_EQ(id.at(19), id.at(1000));
  EXPECT_EQ(id.data(), id.at(-3));
  EXPECT_FALSE(id.is_empty());
  PeerId copy = id;
  EXPECT_TRUE(copy == id);
  copy.clear();
  EXPECT_TRUE(copy.is_empty());
  EXPECT_FALSE(id.is_empty());
}

}  // namespace
}  // namespace qx::utils
