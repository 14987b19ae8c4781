#pragma once
// A byte stream over a Buffer: its own, or a caller's. The stream's content is the buffer's held
// bytes; the position counts from the buffer's read pointer. Not locked: one thread at a time.

#include <cstddef>
#include <cstdint>

#include "framework/common/buffer.h"
#include "framework/common/io.h"

namespace qx::common {

class Memory_Io : public Io {
 public:
  // Over an own empty buffer; capacity grows in multiples of `growth_step` (0: no rounding).
  explicit Memory_Io(uint16_t growth_step = 1024);
  // Over an own buffer using `block` as empty, writable storage.
  Memory_Io(void* block, uint32_t length, bool owns);
  // Read-only, over an own buffer whose content is `data`.
  Memory_Io(const void* data, uint32_t length, bool owns);
  // Over the caller's buffer, which must outlive the stream; at the end of its bytes when
  // `at_end` is set.
  explicit Memory_Io(Buffer& buffer, bool at_end = false);
  Memory_Io(const Memory_Io&) = delete;
  Memory_Io& operator=(const Memory_Io&) = delete;
  virtual ~Memory_Io();

  // Gives room for n bytes and makes the content exactly n bytes long (new bytes are 0); the
  // position stays at most n. False when read-only or when no room could be made.
  virtual bool truncate(uint32_t n);

  // -1 without a block, 0 at the end; else the bytes copied (at most n).
  int64_t read(void* destination, size_t n) override;
  // -1 when read-only or when no room can be made; else n.
  int64_t write(const void* source, size_t n) override;
  // Clamped to [0, size].
  int64_t seek(int64_t offset, int origin) override;
  int64_t tell() override;
  int64_t size() override;

  // Exchanges growth step, position, read-only flag and the two buffers' contents.
  void swap(Memory_Io& other) noexcept;

  const Buffer& buffer() const { return *block_; }

 private:
  // A caller may have shrunk its buffer behind our back.
  void clamp_position();

  uint16_t growth_step_ = 1024;
  int64_t position_ = 0;
  bool read_only_ = false;
  Buffer* block_;
  Buffer own_;
};

}  // namespace qx::common
