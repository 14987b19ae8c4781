#include "framework/common/memory_io.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/common/io.h"
#include "tests/framework/common/random_steps.h"

namespace {

using qx::common::Buffer;
using qx::common::Io;
using qx::common::Io_Exception;
using qx::common::Memory_Io;
using Bytes = std::vector<uint8_t>;

Bytes content(Memory_Io& stream) {
  const Buffer& buffer = stream.buffer();
  return Bytes(buffer.read_ptr(), buffer.read_ptr() + buffer.size());
}

struct WriteCase {
  const char* name;
  std::function<void(Io&)> write;
  Bytes expected;
};

TEST(MemoryIo, WritesIntegersAndStringsMostSignificantByteFirst) {
  const WriteCase cases[] = {
      {"u8", [](Io& io) { io.write_u8(0xAB); }, {0xAB}},
      {"u16", [](Io& io) { io.write_u16(0x1234); }, {0x12, 0x34}},
      {"u32", [](Io& io) { io.write_u32(0x01020304); }, {0x01, 0x02, 0x03, 0x04}},
      {"u64", [](Io& io) { io.write_u64(0x0102030405060708ULL); }, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"string", [](Io& io) { io.write_string("abc"); }, {0, 0, 0, 3, 'a', 'b', 'c'}},
      {"empty string", [](Io& io) { io.write_string(""); }, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Memory_Io stream;
    c.write(stream);
    EXPECT_EQ(content(stream), c.expected);
    EXPECT_EQ(stream.tell(), static_cast<int64_t>(c.expected.size()));
  }
}

struct ReadStringCase {
  const char* name;
  Bytes input;
  std::string expected;
  int64_t position_after;
};

TEST(MemoryIo, ReadStringTakesWhatTheStreamHoldsAndStopsAtANul) {
  const ReadStringCase cases[] = {
      {"whole", {0, 0, 0, 3, 'a', 'b', 'c', 'z'}, "abc", 7},
      {"announces more than is left", {0, 0, 0, 5, 'a', 'b', 'c'}, "abc", 7},
      {"hostile length", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'}, "ab", 6},
      {"zero length", {0, 0, 0, 0, 'a', 'b'}, "", 4},
      {"nul inside", {0, 0, 0, 3, 'a', 0, 'b'}, "a", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Memory_Io stream(c.input.data(), c.input.size(), false);
    EXPECT_EQ(stream.read_string(), c.expected);
    EXPECT_EQ(stream.tell(), c.position_after);
  }
}

TEST(MemoryIo, ReadsIntegersMostSignificantByteFirst) {
  const Bytes input = {0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4, 5, 6, 7, 8, 0x7F};
  Memory_Io stream(input.data(), input.size(), false);
  EXPECT_EQ(stream.read_u16(), 0x1234);
  EXPECT_EQ(stream.read_u32(), 0xDEADBEEFu);
  EXPECT_EQ(stream.read_u64(), 0x0102030405060708ULL);
  EXPECT_FALSE(stream.at_end());
  EXPECT_EQ(stream.read_u8(), 0x7F);
  EXPECT_TRUE(stream.at_end());
}

TEST(MemoryIo, ShortExactReadThrowsAfterTakingWhatWasLeft) {
  const Bytes input = {1, 2, 3, 4, 5, 6};
  Memory_Io stream(input.data(), input.size(), false);
  stream.seek(4, Io::FROM_START);
  try {
    stream.read_u32();
    FAIL() << "no exception";
  } catch (const Io_Exception& e) {
    EXPECT_EQ(e.message(), "Read Io failure:  IO Error");
  }
  EXPECT_EQ(stream.tell(), 6);
}

TEST(MemoryIo, ReadOnlyStreamRefusesWritesAndExactWritesThrow) {
  const char text[] = "data";
  Memory_Io stream(static_cast<const void*>(text), 4, false);
  EXPECT_EQ(stream.write("x", 1), -1);
  EXPECT_FALSE(stream.truncate(2));
  try {
    stream.write_u16(7);
    FAIL() << "no exception";
  } catch (const Io_Exception& e) {
    EXPECT_EQ(e.message(), "Write Io failure:  IO Error");
  }
  EXPECT_EQ(content(stream), (Bytes{'d', 'a', 't', 'a'}));
}

TEST(MemoryIo, CapacityGrowsInWholeGrowthSteps) {
  const Bytes kilobyte(1024, 7);
  Memory_Io one_then_more;
  one_then_more.write("a", 1);
  EXPECT_EQ(one_then_more.buffer().capacity(), 1024u);
  one_then_more.write(kilobyte.data(), kilobyte.size());
  EXPECT_EQ(one_then_more.buffer().capacity(), 2048u);

  const Bytes bytes1025(1025, 9);
  Memory_Io at_once;
  at_once.write(bytes1025.data(), bytes1025.size());
  EXPECT_EQ(at_once.buffer().capacity(), 2048u);
  EXPECT_EQ(content(at_once), bytes1025);
}

struct SeekCase {
  int64_t start;
  int64_t offset;
  int origin;
  int64_t expected;
};

TEST(MemoryIo, SeekCountsFromTheGivenOriginAndStaysInsideTheStream) {
  const SeekCase cases[] = {
      {0, 0, Io::FROM_END, 4},      {0, 10, Io::FROM_START, 4},    {1, 2, Io::FROM_START, 2},
      {3, -2, Io::FROM_POSITION, 1}, {1, 1, Io::FROM_POSITION, 2}, {0, -1, Io::FROM_END, 3},
      {2, -100, Io::FROM_POSITION, 0}, {0, 7, 99, 4},              {2, INT64_MAX, Io::FROM_END, 4},
      {2, INT64_MIN, Io::FROM_POSITION, 0},
  };
  const Bytes input = {1, 2, 3, 4};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.offset) + " " + std::to_string(c.origin));
    Memory_Io stream(input.data(), input.size(), false);
    stream.seek(c.start, Io::FROM_START);
    EXPECT_EQ(stream.seek(c.offset, c.origin), c.expected);
    EXPECT_EQ(stream.tell(), c.expected);
  }
}

TEST(MemoryIo, WriteIntoABufferWithConsumedFrontBytesStaysInsideTheBlock) {
  Buffer buffer(nullptr, 16, true);
  buffer.append("0123456789AB", 12);
  buffer.consume(10);  // 2 bytes held, 6 free behind them, 10 consumed in front
  Memory_Io stream(buffer);
  const std::string text = "abcdefghijklmn";  // fits the capacity only after moving down
  ASSERT_EQ(stream.write(text.data(), text.size()), static_cast<int64_t>(text.size()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.read_ptr()), buffer.size()), text);
  EXPECT_LE(buffer.write_ptr(), buffer.data() + buffer.capacity());
}

TEST(MemoryIo, StreamOverACallersBufferStartsAtItsEndWhenAsked) {
  Buffer buffer;
  buffer.append("head", 4);
  Memory_Io stream(buffer, true);
  EXPECT_EQ(stream.tell(), 4);
  stream.write_string("tail");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.read_ptr()), buffer.size()),
            std::string("head\0\0\0\4tail", 12));
}

TEST(MemoryIo, CallersBlockServesAsStorageAndAnOwnedOneIsFreedWithTheStream) {
  uint8_t storage[64];
  {
    Memory_Io stream(storage, sizeof storage, false);
    stream.write("0123456789", 10);
    EXPECT_EQ(stream.buffer().data(), storage);
    EXPECT_EQ(std::memcmp(storage, "0123456789", 10), 0);
  }
  // Leak checking in the sanitizer build sees whether the stream frees this block.
  Memory_Io owning(std::malloc(32), 32, true);
  owning.write("abc", 3);
  EXPECT_EQ(owning.size(), 3);
}

TEST(MemoryIo, ReadWithoutABlockFailsAndAtTheEndGivesNothing) {
  Memory_Io empty;
  char byte;
  EXPECT_EQ(empty.read(&byte, 1), -1);
  empty.write("a", 1);
  EXPECT_EQ(empty.read(&byte, 1), 0);
  EXPECT_TRUE(empty.at_end());
}

TEST(MemoryIo, TruncateSetsTheLengthWithZerosAndKeepsThePositionInside) {
  Memory_Io stream;
  stream.write("abcdef", 6);
  ASSERT_TRUE(stream.truncate(3));
  EXPECT_EQ(content(stream), (Bytes{'a', 'b', 'c'}));
  EXPECT_EQ(stream.tell(), 3);
  ASSERT_TRUE(stream.truncate(2000));
  EXPECT_EQ(stream.size(), 2000);
  EXPECT_EQ(stream.buffer().capacity(), 2048u);
  EXPECT_EQ(content(stream)[3], 0);
  EXPECT_EQ(content(stream)[1999], 0);
  EXPECT_EQ(stream.tell(), 3);
}

TEST(MemoryIo, SwapExchangesContentsPositionsAndModes) {
  const char text[] = "read only";
  Memory_Io reader(static_cast<const void*>(text), 9, false);
  reader.seek(4, Io::FROM_START);
  Memory_Io writer;
  writer.write("ab", 2);
  reader.swap(writer);
  EXPECT_EQ(reader.tell(), 2);
  EXPECT_EQ(content(reader), (Bytes{'a', 'b'}));
  EXPECT_EQ(reader.write("c", 1), 1);
  EXPECT_EQ(writer.tell(), 4);
  EXPECT_EQ(writer.write("c", 1), -1);
  EXPECT_EQ(writer.read_string(), "y");  // " onl" read as a length, and only "y" is left
}

TEST(IoException, JoinsItsTwoTextsWithAColonAndTwoBlanks) {
  const Io_Exception original("first", "second");
  const Io_Exception copy(original);
  EXPECT_EQ(copy.message(), "first:  second");
}

// Random operation sequences on a stream over a caller's buffer whose front bytes the caller
// consumes and whose end it appends to, against a vector model of the stream's bytes.
TEST(MemoryIo, RandomOperationSequencesMatchAVectorModel) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    palvo::test::RandomSteps steps(seed);
    Buffer buffer;
    Memory_Io stream(buffer);
    Bytes model;
    int64_t position = 0;
    for (int step = 0; step < 400; ++step) {
      position = std::min<int64_t>(position, model.size());
      const uint32_t op = steps.below(8);
      if (op <= 1) {
        Bytes bytes = steps.fresh_bytes(steps.below(op == 0 ? 50 : 5000));
        ASSERT_EQ(stream.write(bytes.data(), bytes.size()), static_cast<int64_t>(bytes.size()));
        if (model.size() < position + bytes.size()) model.resize(position + bytes.size());
        std::copy(bytes.begin(), bytes.end(), model.begin() + position);
        position += bytes.size();
      } else if (op == 2) {
        Bytes out(steps.below(300));
        const int64_t got = stream.read(out.data(), out.size());
        const int64_t expected = std::min<int64_t>(out.size(), model.size() - position);
        ASSERT_EQ(got, buffer.data() == nullptr ? -1 : expected);
        if (got > 0) {
          ASSERT_TRUE(std::equal(out.begin(), out.begin() + got, model.begin() + position));
          position += got;
        }
      } else if (op == 3) {
        const int origin = static_cast<int>(steps.below(3));
        const int64_t offset = static_cast<int64_t>(steps.below(model.size() * 2 + 10)) - model.size() - 5;
        const int64_t base = origin == Io::FROM_END ? model.size() : origin == Io::FROM_POSITION ? position : 0;
        position = std::clamp<int64_t>(base + offset, 0, model.size());
        ASSERT_EQ(stream.seek(offset, origin), position);
      } else if (op == 4) {
        const uint32_t n = steps.below(buffer.size() + 100);
        buffer.consume(n);
        model.erase(model.begin(), model.begin() + std::min<size_t>(n, model.size()));
      } else if (op == 5) {
        Bytes bytes = steps.fresh_bytes(steps.below(100));
        buffer.append(bytes.data(), bytes.size());
        model.insert(model.end(), bytes.begin(), bytes.end());
      } else if (op == 6) {
        const uint32_t n = steps.below(model.size() + 200);
        ASSERT_TRUE(stream.truncate(n));
        model.resize(n, 0);
        position = std::min<int64_t>(position, n);
      } else {
        if (model.size() - position >= 4) {
          const uint32_t value = (uint32_t{model[position]} << 24) | (uint32_t{model[position + 1]} << 16) |
                                 (uint32_t{model[position + 2]} << 8) | model[position + 3];
          ASSERT_EQ(stream.read_u32(), value);
          position += 4;
        } else {
          ASSERT_THROW(stream.read_u32(), Io_Exception);
          position = model.size();
        }
      }
      ASSERT_EQ(stream.size(), static_cast<int64_t>(model.size()));
      ASSERT_EQ(stream.tell(), std::min<int64_t>(position, model.size()));
      ASSERT_EQ(content(stream), model);
      ASSERT_LE(buffer.write_ptr(), buffer.data() + buffer.capacity());
    }
  }
}

}  // namespace
