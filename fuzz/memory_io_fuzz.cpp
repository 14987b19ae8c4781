// Random operation sequences on a stream over a caller's buffer (with front bytes consumed and
// bytes appended behind the stream's back), checked against a vector model after every step.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/common/buffer.h"
#include "framework/common/memory_io.h"

namespace {

using qx::common::Buffer;
using qx::common::Io;
using qx::common::Io_Exception;
using qx::common::Memory_Io;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  Buffer buffer;
  Memory_Io stream(buffer, false);
  std::vector<uint8_t> model;
  int64_t position = 0;
  // Amounts cross a few growth steps; whole-content checks stay cheap for small streams.
  for (int steps = 0; steps < 300 && input.remaining_bytes() > 0; ++steps) {
    const int op = input.ConsumeIntegralInRange<int>(0, 7);
    const uint32_t amount = input.ConsumeIntegralInRange<uint32_t>(0, 5000);
    if (op == 0) {
      const std::vector<uint8_t> bytes(amount, static_cast<uint8_t>(amount));
      check(stream.write(bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size()));
      if (model.size() < position + bytes.size()) model.resize(position + bytes.size());
      std::copy(bytes.begin(), bytes.end(), model.begin() + position);
      position += bytes.size();
    } else if (op == 1) {
      std::vector<uint8_t> out(amount);
      const int64_t got = stream.read(out.data(), out.size());
      const int64_t expected = buffer.data() == nullptr ? -1 : std::min<int64_t>(amount, model.size() - position);
      check(got == expected);
      if (got > 0) {
        check(std::equal(out.begin(), out.begin() + got, model.begin() + position));
        position += got;
      }
    } else if (op == 2) {
      const int origin = input.ConsumeIntegralInRange<int>(0, 3);
      const int64_t offset = input.ConsumeIntegral<int64_t>();
      const int64_t base = origin == Io::FROM_END ? model.size() : origin == Io::FROM_POSITION ? position : 0;
      const int64_t room_up = static_cast<int64_t>(model.size()) - base;
      position = offset >= room_up ? model.size() : offset <= -base ? 0 : base + offset;
      check(stream.seek(offset, origin) == position);
    } else if (op == 3) {
      buffer.consume(amount);
      model.erase(model.begin(), model.begin() + std::min<size_t>(amount, model.size()));
      position = std::min<int64_t>(position, model.size());
    } else if (op == 4) {
      const std::vector<uint8_t> bytes(amount % 300, 0xA5);
      check(buffer.append(bytes.data(), bytes.size()) == bytes.size());
      model.insert(model.end(), bytes.begin(), bytes.end());
    } else if (op == 5) {
      check(stream.truncate(amount));
      model.resize(amount, 0);
      position = std::min<int64_t>(position, amount);
    } else if (op == 6) {
      try {
        const std::string text = stream.read_string();
        check(text.size() <= model.size());
      } catch (const Io_Exception&) {
      }
      position = stream.tell();
    } else {
      stream.write_u32(amount);
      std::vector<uint8_t> encoded = {static_cast<uint8_t>(amount >> 24), static_cast<uint8_t>(amount >> 16),
                                      static_cast<uint8_t>(amount >> 8), static_cast<uint8_t>(amount)};
      if (model.size() < position + 4) model.resize(position + 4);
      std::copy(encoded.begin(), encoded.end(), model.begin() + position);
      position += 4;
    }
    check(stream.size() == static_cast<int64_t>(model.size()));
    check(stream.tell() == position);
    check(buffer.write_ptr() <= buffer.data() + buffer.capacity());
    if (model.size() <= 65536) check(model.empty() || std::memcmp(buffer.read_ptr(), model.data(), model.size()) == 0);
  }
  check(model.empty() || std::memcmp(buffer.read_ptr(), model.data(), model.size()) == 0);
  return 0;
}
