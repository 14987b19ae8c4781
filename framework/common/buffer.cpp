#include "framework/common/buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace qx::common {

namespace {

constexpr uint64_t kMaxCapacity = std::numeric_limits<uint32_t>::max();

}  // namespace

Buffer::Buffer(void* block, uint32_t capacity, bool owns) { attach(block, capacity, owns); }

Buffer::Buffer(const Buffer& other) {
  if (other.size() != 0) append(other.read_, other.size());
}

Buffer& Buffer::operator=(const Buffer& other) {
  if (this != &other) {
    Buffer copy(other);
    swap(copy);
  }
  return *this;
}

Buffer::Buffer(Buffer&& other) noexcept { swap(other); }

Buffer& Buffer::operator=(Buffer&& other) noexcept {
  if (this != &other) {
    free();
    swap(other);
  }
  return *this;
}

Buffer::~Buffer() { free(); }

void Buffer::attach(void* block, uint32_t capacity, bool owns) {
  if (block != nullptr && block == data_) owns_ = false;  // re-attaching our own block must not free it
  free();
  if (block == nullptr && capacity > 0) {
    block = std::calloc(capacity, 1);
    owns = true;
    if (block == nullptr) capacity = 0;
  }
  if (block == nullptr) return;
  data_ = static_cast<uint8_t*>(block);
  capacity_ = capacity;
  read_ = write_ = data_;
  owns_ = owns;
}

uint32_t Buffer::reserve(uint32_t n) {
  if (capacity_ >= n) return capacity_;
  auto* block = static_cast<uint8_t*>(std::malloc(n));
  if (block == nullptr) return 0;
  block[n - 1] = 0;
  const uint32_t held = size();
  if (held != 0) std::memcpy(block, read_, held);
  if (owns_) std::free(data_);
  data_ = block;
  capacity_ = n;
  read_ = block;
  write_ = block + held;
  owns_ = true;
  return n;
}

bool Buffer::ensure_room(uint64_t needed, uint32_t step) {
  if (needed > kMaxCapacity) return false;
  if (room() >= needed) return true;
  if (capacity_ >= needed) {
    compact();
    return true;
  }
  // Doubling keeps a stream written in small pieces linear.
  uint64_t target = std::max<uint64_t>(needed, uint64_t{capacity_} * 2);
  if (step != 0) target = (target + step - 1) / step * step;
  if (target > kMaxCapacity) target = kMaxCapacity;
  return reserve(static_cast<uint32_t>(target)) != 0;
}

uint32_t Buffer::append(const void* bytes, uint32_t n) {
  if (n != 0 && bytes == nullptr) return 0;
  const uint64_t needed = uint64_t{size()} + n + 1;  // the held bytes, the new ones and the 0 byte
  if (needed > kMaxCapacity) return 0;
  if (space() < uint64_t{n} + 1 && n != 0 && contains(bytes)) {
    // The source would move with the block: take a copy first.
    const auto* first = static_cast<const uint8_t*>(bytes);
    std::vector<uint8_t> copy(first, first + n);
    return append(copy.data(), n);
  }
  if (space() < uint64_t{n} + 1 && !ensure_room(needed, 0)) return 0;
  if (n != 0) std::memmove(write_, bytes, n);
  write_ += n;
  *write_ = 0;
  return n;
}

void Buffer::commit(uint32_t n) { write_ += std::min(n, space()); }

bool Buffer::set_write(uint8_t* pointer) {
  if (pointer < read_ || pointer > data_ + capacity_) return false;
  write_ = pointer;
  return true;
}

void Buffer::consume(uint32_t n) { read_ += std::min(n, size()); }

void Buffer::compact() {
  if (read_ == data_) return;
  const uint32_t held = size();
  if (held != 0) std::memmove(data_, read_, held);
  read_ = data_;
  write_ = data_ + held;
}

void Buffer::free() {
  if (owns_) std::free(data_);
  data_ = read_ = write_ = nullptr;
  capacity_ = 0;
  owns_ = false;
}

void Buffer::swap(Buffer& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(capacity_, other.capacity_);
  std::swap(read_, other.read_);
  std::swap(write_, other.write_);
  std::swap(owns_, other.owns_);
}

bool Buffer::contains(const void* pointer) const {
  const auto* p = static_cast<const uint8_t*>(pointer);
  return data_ != nullptr && p >= data_ && p < data_ + capacity_;
}

}  // namespace qx::common
