#include "framework/common/buffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/framework/common/random_steps.h"

namespace {

using qx::common::Buffer;

std::string held(const Buffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.read_ptr()), buffer.size());
}

void expect_invariant(const Buffer& buffer) {
  EXPECT_LE(buffer.data(), buffer.read_ptr());
  EXPECT_LE(buffer.read_ptr(), buffer.write_ptr());
  EXPECT_LE(buffer.write_ptr(), buffer.data() + buffer.capacity());
}

TEST(Buffer, AppendKeepsAZeroByteBehindTheHeldBytes) {
  Buffer buffer;
  EXPECT_EQ(buffer.append("abc", 3), 3u);
  EXPECT_EQ(buffer.size(), 3u);
  EXPECT_EQ(buffer.write_ptr()[0], 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(buffer.read_ptr()), "abc");
}

TEST(Buffer, AppendReusesConsumedFrontBytesBeforeTakingANewBlock) {
  Buffer buffer(nullptr, 16, true);
  uint8_t* block = buffer.data();
  buffer.append("0123456789", 10);
  buffer.consume(8);
  EXPECT_EQ(buffer.append("abcdefghij", 10), 10u);
  EXPECT_EQ(buffer.data(), block);
  EXPECT_EQ(buffer.capacity(), 16u);
  EXPECT_EQ(held(buffer), "89abcdefghij");
  expect_invariant(buffer);
}

TEST(Buffer, AppendBeyondACallersBlockMovesToAnOwnedBlockAndLeavesTheCallersAlone) {
  uint8_t storage[8] = {};
  {
    Buffer buffer(storage, sizeof storage, false);
    buffer.append("abcd", 4);
    EXPECT_EQ(buffer.data(), storage);
    buffer.append("efghijkl", 8);
    EXPECT_NE(buffer.data(), storage);
    EXPECT_EQ(held(buffer), "abcdefghijkl");
  }  // the destructor frees only the block it allocated
  EXPECT_EQ(std::string(reinterpret_cast<char*>(storage), 4), "abcd");
}

TEST(Buffer, AttachOfNoBlockGivesAZeroFilledOwnedBlock) {
  Buffer buffer;
  buffer.attach(nullptr, 32, false);
  ASSERT_NE(buffer.data(), nullptr);
  EXPECT_EQ(buffer.capacity(), 32u);
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(std::vector<uint8_t>(buffer.data(), buffer.data() + 32), std::vector<uint8_t>(32, 0));
}

TEST(Buffer, ReserveMovesTheHeldBytesToTheStartOfTheNewBlock) {
  Buffer buffer;
  buffer.append("xxhello", 7);
  buffer.consume(2);
  EXPECT_EQ(buffer.reserve(4), buffer.capacity());  // already big enough: unchanged
  EXPECT_EQ(buffer.reserve(100), 100u);
  EXPECT_EQ(buffer.read_ptr(), buffer.data());
  EXPECT_EQ(held(buffer), "hello");
}

TEST(Buffer, CopiesAreDeepAndMovesHandTheBlockOver) {
  Buffer original;
  original.append("first", 5);
  Buffer copy(original);
  Buffer assigned;
  assigned.append("other", 5);
  assigned = original;
  original.read_ptr()[0] = 'F';
  EXPECT_EQ(held(copy), "first");
  EXPECT_EQ(held(assigned), "first");
  EXPECT_NE(copy.data(), original.data());

  uint8_t* block = original.data();
  Buffer moved(std::move(original));
  EXPECT_EQ(moved.data(), block);
  EXPECT_EQ(original.data(), nullptr);
  assigned = std::move(moved);
  EXPECT_EQ(assigned.data(), block);
  EXPECT_EQ(held(assigned), "First");
}

TEST(Buffer, SizeSumsThatWouldOverflowAreRefused) {
  Buffer buffer;
  buffer.append("abc", 3);
  static const char byte = 'x';
  // The count is checked before any byte of the source is touched.
  EXPECT_EQ(buffer.append(&byte, std::numeric_limits<uint32_t>::max()), 0u);
  EXPECT_EQ(buffer.append(&byte, std::numeric_limits<uint32_t>::max() - 3), 0u);
  EXPECT_FALSE(buffer.ensure_room(uint64_t{1} << 33, 0));
  EXPECT_EQ(held(buffer), "abc");
}

TEST(Buffer, AppendOfItsOwnBytesSurvivesTheBlockMoving) {
  Buffer buffer;
  buffer.append("abcd", 4);
  for (int i = 0; i < 6; ++i) buffer.append(buffer.read_ptr(), buffer.size());
  EXPECT_EQ(buffer.size(), 256u);
  std::string expected;
  for (int i = 0; i < 64; ++i) expected += "abcd";
  EXPECT_EQ(held(buffer), expected);
}

TEST(Buffer, ManySmallAppendsReallocateOnlyLogarithmicallyOften) {
  Buffer buffer;
  std::set<uint32_t> capacities;
  for (int i = 0; i < 1 << 20; ++i) {
    buffer.append("x", 1);
    capacities.insert(buffer.capacity());
  }
  EXPECT_EQ(buffer.size(), 1u << 20);
  EXPECT_LE(capacities.size(), 25u);
}

TEST(Buffer, WriteBoundsAreKeptInsideTheBlock) {
  Buffer buffer(nullptr, 8, true);
  buffer.append("abc", 3);
  buffer.commit(100);
  EXPECT_EQ(buffer.write_ptr(), buffer.data() + 8);
  EXPECT_FALSE(buffer.set_write(buffer.data() + 9));
  EXPECT_TRUE(buffer.set_write(buffer.read_ptr() + 2));
  buffer.consume(10);
  EXPECT_EQ(buffer.size(), 0u);
  expect_invariant(buffer);
}

// Random operation sequences against a plain vector holding what the buffer should hold.
TEST(Buffer, RandomOperationSequencesMatchAVectorModel) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    palvo::test::RandomSteps steps(seed);
    Buffer buffer;
    std::vector<uint8_t> model;
    for (int step = 0; step < 400; ++step) {
      const uint32_t op = steps.below(9);
      if (op <= 1) {
        auto bytes = steps.fresh_bytes(steps.below(op == 0 ? 40 : 3000));
        ASSERT_EQ(buffer.append(bytes.data(), bytes.size()), bytes.size());
        model.insert(model.end(), bytes.begin(), bytes.end());
        ASSERT_EQ(buffer.write_ptr()[0], 0);
      } else if (op == 2) {
        const uint32_t n = steps.below(buffer.size() + 5);
        buffer.consume(n);
        model.erase(model.begin(), model.begin() + std::min<size_t>(n, model.size()));
      } else if (op == 3) {
        if (steps.below(4) == 0) {
          buffer.clear();
          model.clear();
        } else {
          buffer.compact();
        }
      } else if (op == 4) {
        const uint32_t n = steps.below(buffer.capacity() * 2 + 64);
        const uint32_t result = buffer.reserve(n);
        ASSERT_GE(result, n);
        ASSERT_GE(buffer.capacity(), n);
      } else if (op == 5) {
        auto bytes = steps.fresh_bytes(steps.below(buffer.space() + 1));
        if (!bytes.empty()) std::memcpy(buffer.write_ptr(), bytes.data(), bytes.size());
        buffer.commit(bytes.size());
        model.insert(model.end(), bytes.begin(), bytes.end());
      } else if (op == 6) {
        Buffer copy(buffer);
        Buffer other;
        other = copy;
        buffer = std::move(other);
      } else if (op == 7) {
        const uint32_t n = steps.below(buffer.size() + 1);
        const uint32_t from = steps.below(buffer.size() - n + 1);
        ASSERT_EQ(buffer.append(buffer.read_ptr() + from, n), n);
        std::vector<uint8_t> part(model.begin() + from, model.begin() + from + n);
        model.insert(model.end(), part.begin(), part.end());
      } else {
        const uint32_t n = steps.below(buffer.size() + 1);
        ASSERT_TRUE(buffer.set_write(buffer.read_ptr() + n));
        model.resize(n);
      }
      ASSERT_EQ(buffer.size(), model.size());
      ASSERT_TRUE(model.empty() || std::memcmp(buffer.read_ptr(), model.data(), model.size()) == 0);
      expect_invariant(buffer);
    }
  }
}

}  // namespace
