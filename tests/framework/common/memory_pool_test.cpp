#include "framework/common/memory_pool.h"

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

namespace {

using qx::common::Memory_Pool;

TEST(MemoryPool, PiecesComeFromTheFirstBlockWithMoreThanEnoughRoom) {
  Memory_Pool pool(64);
  auto* first = static_cast<uint8_t*>(pool.allocate(10));
  ASSERT_NE(first, nullptr);
  auto* second = static_cast<uint8_t*>(pool.allocate(20));
  EXPECT_EQ(second, first + 10);
  std::memset(first, 0xAA, 30);  // both pieces are usable memory
  // 34 bytes are free: a piece of exactly 34 takes a new block, a smaller one still fits.
  auto* exact = static_cast<uint8_t*>(pool.allocate(34));
  EXPECT_TRUE(exact < first || exact >= first + 64);
  EXPECT_EQ(pool.allocate(33), second + 20);
  // A piece bigger than the block size gets a block of its own size.
  auto* big = static_cast<uint8_t*>(pool.allocate(1000));
  ASSERT_NE(big, nullptr);
  std::memset(big, 0, 1000);
}

TEST(MemoryPool, FreshPiecesStartEmptyBlocksAndResetsEmptyThem) {
  Memory_Pool pool(32);
  void* a = pool.allocate(8);
  void* b = pool.allocate_fresh(8);  // the first block is in use: a new one
  EXPECT_NE(b, a);
  pool.reset_block(a);
  EXPECT_EQ(pool.allocate_fresh(4), a);
  pool.reset();
  EXPECT_EQ(pool.allocate(31), a);
  EXPECT_EQ(pool.allocate(31), b);
  pool.release();
  void* after = pool.allocate(4);
  ASSERT_NE(after, nullptr);
}

TEST(MemoryPool, ACallersAreaBecomesTheFirstBlockAndIsNeverFreed) {
  alignas(16) uint8_t area[256];
  {
    Memory_Pool pool(64, sizeof area, area);
    auto* piece = static_cast<uint8_t*>(pool.allocate(16));
    EXPECT_GT(piece, area);
    EXPECT_LT(piece, area + sizeof area);
  }  // freeing the stack area would be caught in the sanitizer build
  Memory_Pool too_small(64, 8, area);
  auto* piece = static_cast<uint8_t*>(too_small.allocate(4));
  EXPECT_TRUE(piece < area || piece >= area + sizeof area);
}

}  // namespace
