#include "framework/common/memory_pool.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace qx::common {

Memory_Pool::Memory_Pool(int block_size, size_t length, void* initial) : block_size_(std::max(block_size, 0)) {
  if (initial == nullptr) return;
  // The header needs its alignment; a caller's area may start anywhere.
  const auto start = reinterpret_cast<uintptr_t>(initial);
  const uintptr_t aligned = (start + alignof(Block) - 1) / alignof(Block) * alignof(Block);
  const size_t skipped = aligned - start;
  if (length <= skipped || length - skipped <= sizeof(Block)) return;
  auto* block = reinterpret_cast<Block*>(aligned);
  block->next = nullptr;
  block->flags = 0;
  block->capacity = length - skipped - sizeof(Block);
  block->used = 0;
  block->data = reinterpret_cast<uint8_t*>(block + 1);
  first_ = block;
}

Memory_Pool::~Memory_Pool() { release(); }

void* Memory_Pool::allocate(size_t n) {
  for (Block* block = first_; block != nullptr; block = block->next) {
    if (block->capacity - block->used > n) {
      void* piece = block->data + block->used;
      block->used += n;
      return piece;
    }
  }
  return take_new_block(n);
}

void* Memory_Pool::allocate_fresh(size_t n) {
  for (Block* block = first_; block != nullptr; block = block->next) {
    if (block->used == 0 && block->capacity > n) {
      block->used = n;
      return block->data;
    }
  }
  return take_new_block(n);
}

void Memory_Pool::reset_block(const void* pointer) {
  for (Block* block = first_; block != nullptr; block = block->next) {
    if (block->data == pointer) {
      block->used = 0;
      return;
    }
  }
}

void Memory_Pool::reset() {
  for (Block* block = first_; block != nullptr; block = block->next) block->used = 0;
}

void Memory_Pool::release() {
  Block* block = first_;
  while (block != nullptr) {
    Block* next = block->next;
    if (block->flags & kPoolAllocated) std::free(block);
    block = next;
  }
  first_ = nullptr;
}

void* Memory_Pool::take_new_block(size_t n) {
  const size_t capacity = std::max(static_cast<size_t>(block_size_), n);
  if (capacity > std::numeric_limits<size_t>::max() - sizeof(Block)) return nullptr;
  auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + capacity));
  if (block == nullptr) return nullptr;
  block->next = nullptr;
  block->flags = kPoolAllocated;
  block->capacity = capacity;
  block->used = n;
  block->data = reinterpret_cast<uint8_t*>(block + 1);
  Block** tail = &first_;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = block;
  return block->data;
}

}  // namespace qx::common
