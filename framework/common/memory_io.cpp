#include "framework/common/memory_io.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "framework/common/byte_order.h"

namespace qx::common {

namespace {

constexpr uint16_t kDefaultGrowthStep = 1024;

}  // namespace

Memory_Io::Memory_Io(uint16_t growth_step) : growth_step_(growth_step), block_(&own_) {}

Memory_Io::Memory_Io(void* block, uint32_t length, bool owns)
    : growth_step_(kDefaultGrowthStep), block_(&own_), own_(block, length, owns) {}

Memory_Io::Memory_Io(const void* data, uint32_t length, bool owns)
    : growth_step_(kDefaultGrowthStep),
      read_only_(true),
      block_(&own_),
      // The stream never writes through this pointer: it is read-only.
      own_(const_cast<void*>(data), length, owns) {
  own_.commit(length);
}

Memory_Io::Memory_Io(Buffer& buffer, bool at_end)
    : growth_step_(kDefaultGrowthStep), position_(at_end ? buffer.size() : 0), block_(&buffer) {}

Memory_Io::~Memory_Io() = default;

void Memory_Io::clamp_position() { position_ = std::min<int64_t>(position_, block_->size()); }

bool Memory_Io::truncate(uint32_t n) {
  if (read_only_) return false;
  clamp_position();
  if (!block_->ensure_room(n, growth_step_)) return false;
  const uint32_t held = block_->size();
  if (n > held) zero_fill(block_->write_ptr(), n - held);
  block_->set_write(block_->read_ptr() + n);
  position_ = std::min<int64_t>(position_, n);
  return true;
}

int64_t Memory_Io::read(void* destination, size_t n) {
  if (block_->data() == nullptr) return -1;
  clamp_position();
  const uint64_t count = std::min<uint64_t>(n, block_->size() - position_);
  if (count == 0) return 0;
  if (destination == nullptr) return -1;
  std::memcpy(destination, block_->read_ptr() + position_, count);
  position_ += static_cast<int64_t>(count);
  return static_cast<int64_t>(count);
}

int64_t Memory_Io::write(const void* source, size_t n) {
  if (read_only_) return -1;
  if (n == 0) return 0;
  if (source == nullptr || n > std::numeric_limits<uint32_t>::max()) return -1;
  clamp_position();
  const uint64_t needed = static_cast<uint64_t>(position_) + n;
  if (needed > std::numeric_limits<uint32_t>::max()) return -1;
  if (block_->room() < needed && block_->contains(source)) {
    // Growing would move the source with the block: take a copy first.
    const auto* first = static_cast<const uint8_t*>(source);
    std::vector<uint8_t> copy(first, first + n);
    return write(copy.data(), n);
  }
  if (!block_->ensure_room(needed, growth_step_)) return -1;
  std::memmove(block_->read_ptr() + position_, source, n);
  position_ += static_cast<int64_t>(n);
  if (position_ > block_->size()) block_->set_write(block_->read_ptr() + position_);
  return static_cast<int64_t>(n);
}

int64_t Memory_Io::seek(int64_t offset, int origin) {
  const int64_t held = block_->size();
  clamp_position();
  int64_t base = 0;
  if (origin == FROM_END) {
    base = held;
  } else if (origin == FROM_POSITION) {
    base = position_;
  }
  // base and held are below 2^32, so only an extreme offset can overflow the sum.
  if (offset >= held - base) {
    position_ = held;
  } else if (offset <= -base) {
    position_ = 0;
  } else {
    position_ = base + offset;
  }
  return position_;
}

int64_t Memory_Io::tell() {
  clamp_position();
  return position_;
}

int64_t Memory_Io::size() { return block_->size(); }

void Memory_Io::swap(Memory_Io& other) noexcept {
  std::swap(growth_step_, other.growth_step_);
  std::swap(position_, other.position_);
  std::swap(read_only_, other.read_only_);
  block_->swap(*other.block_);
}

}  // namespace qx::common
