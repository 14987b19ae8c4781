#pragma once
// A memory area that the zip library reads and writes through its table of file functions,
// in place of a file. Reading works over the caller's bytes and never goes past them; writing
// goes into an area of our own that grows with the archive.

#include <ioapi.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx::utils {

class Zip_Memory_File {
 public:
  // Read-only, over `size` bytes at `data`, which must outlive this object.
  Zip_Memory_File(const void* data, size_t size);
  // Writable, empty, with room for `expected` bytes before the first growth.
  explicit Zip_Memory_File(size_t expected);
  Zip_Memory_File(const Zip_Memory_File&) = delete;
  Zip_Memory_File& operator=(const Zip_Memory_File&) = delete;

  // The table to hand to the zip library; valid while this object lives.
  zlib_filefunc64_def* functions() { return &m_functions; }

  const uint8_t* bytes() const { return m_writable ? m_area.data() : m_source; }
  size_t size() const { return m_writable ? m_area.size() : m_source_size; }
  size_t position() const { return m_position; }
  // -1 after any access out of range or a failed growth, else 0.
  int error() const { return m_error; }

 private:
  static voidpf open(voidpf opaque, const void* name, int mode);
  static uLong read(voidpf opaque, voidpf stream, void* buffer, uLong size);
  static uLong write(voidpf opaque, voidpf stream, const void* buffer, uLong size);
  static ZPOS64_T tell(voidpf opaque, voidpf stream);
  static long seek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin);
  static int close(voidpf opaque, voidpf stream);
  static int test_error(voidpf opaque, voidpf stream);

  zlib_filefunc64_def m_functions{};
  const uint8_t* m_source = nullptr;
  size_t m_source_size = 0;
  std::vector<uint8_t> m_area;
  bool m_writable = false;
  size_t m_position = 0;
  int m_error = 0;
};

}  // namespace qx::utils
