#pragma once
// A growable byte block with a read and a write position: the held bytes are [read, write).
// Blocks it allocates come from malloc and are owned; a caller's block may be attached unowned.
// Not locked: one thread at a time.

#include <cstddef>
#include <cstdint>

namespace qx::common {

class Buffer {
 public:
  Buffer() = default;
  // Same as attach().
  Buffer(void* block, uint32_t capacity, bool owns);
  // Copies hold their own block with the other's held bytes.
  Buffer(const Buffer& other);
  Buffer& operator=(const Buffer& other);
  Buffer(Buffer&& other) noexcept;
  Buffer& operator=(Buffer&& other) noexcept;
  ~Buffer();

  // Frees an owned old block; `block` becomes empty storage of `capacity` bytes. A null block
  // with a capacity gets a new zero-filled owned block (capacity 0 when that allocation fails).
  void attach(void* block, uint32_t capacity, bool owns);

  // Makes the capacity at least n, keeping the held bytes (moved to the block's start when a new
  // block is taken). Returns the capacity, or 0 when the allocation fails (nothing changes then).
  uint32_t reserve(uint32_t n);

  // Copies n bytes behind the held bytes and keeps a 0 byte after them (not counted), so the
  // held bytes always read as a NUL-terminated text. Returns n, or 0 when no room could be made.
  uint32_t append(const void* bytes, uint32_t n);

  // Makes `needed` bytes of room counted from the read position: first by moving the held bytes
  // to the block's start, else by a new block of at least `needed` and twice the old capacity,
  // rounded up to a multiple of `step` (0: no rounding). False when that cannot be done.
  bool ensure_room(uint64_t needed, uint32_t step);

  uint32_t size() const { return static_cast<uint32_t>(write_ - read_); }
  uint32_t space() const { return static_cast<uint32_t>(data_ + capacity_ - write_); }
  // Bytes from the read position to the block's end.
  uint32_t room() const { return static_cast<uint32_t>(data_ + capacity_ - read_); }
  uint8_t* data() const { return data_; }
  uint32_t capacity() const { return capacity_; }
  uint8_t* read_ptr() const { return read_; }
  uint8_t* write_ptr() const { return write_; }

  // Takes n bytes that the caller wrote into the free space (at most space()).
  void commit(uint32_t n);
  // Moves the end of the held bytes; refused (false) outside [read, block end].
  bool set_write(uint8_t* pointer);
  // Drops n held bytes from the front (at most size()).
  void consume(uint32_t n);
  void clear() { read_ = write_ = data_; }
  // Moves the held bytes to the block's start.
  void compact();
  // Frees an owned block and forgets the block.
  void free();
  void swap(Buffer& other) noexcept;

  // Whether `pointer` lies inside the block (a source that may move when the block changes).
  bool contains(const void* pointer) const;

 private:
  uint8_t* data_ = nullptr;
  uint32_t capacity_ = 0;
  uint8_t* read_ = nullptr;
  uint8_t* write_ = nullptr;
  bool owns_ = false;
};

}  // namespace qx::common
