#pragma once
// A pool that hands out pieces of larger malloc'd blocks and takes them back only block by block
// (reset) or all at once (release). Pieces are not aligned beyond bytes. Not locked.

#include <cstddef>
#include <cstdint>

namespace qx::common {

class Memory_Pool {
 public:
  // New blocks hold at least `block_size` bytes. An `initial` area longer than a block header
  // becomes the first block (never freed by the pool).
  Memory_Pool(int block_size, size_t length = 0, void* initial = nullptr);
  Memory_Pool(const Memory_Pool&) = delete;
  Memory_Pool& operator=(const Memory_Pool&) = delete;
  ~Memory_Pool();

  // n bytes from the first block with more than n bytes free, else from a new block; null when
  // malloc fails.
  void* allocate(size_t n);
  // n bytes from the start of the first empty block bigger than n, else from a new block.
  void* allocate_fresh(size_t n);
  // Empties the block whose first data byte is `pointer`.
  void reset_block(const void* pointer);
  // Empties every block.
  void reset();
  // Frees the pool's own blocks and forgets all of them.
  void release();

 private:
  struct Block {
    Block* next;
    uint32_t flags;
    size_t capacity;
    size_t used;
    uint8_t* data;
  };
  static constexpr uint32_t kPoolAllocated = 1;

  // A new block with n bytes taken, appended after the last block.
  void* take_new_block(size_t n);

  int block_size_;
  Block* first_ = nullptr;
};

}  // namespace qx::common
