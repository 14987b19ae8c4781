#include "framework/zip/zip_memory_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace qx::utils {

namespace {

Zip_Memory_File* self(voidpf opaque) { return static_cast<Zip_Memory_File*>(opaque); }

}  // namespace

Zip_Memory_File::Zip_Memory_File(const void* data, size_t size)
    : m_source(static_cast<const uint8_t*>(data)), m_source_size(data ? size : 0) {
  m_functions = {&open, &read, &write, &tell, &seek, &close, &test_error, this};
}

Zip_Memory_File::Zip_Memory_File(size_t expected) : m_writable(true) {
  m_functions = {&open, &read, &write, &tell, &seek, &close, &test_error, this};
  try {
    m_area.reserve(expected);
  } catch (const std::bad_alloc&) {
    // The area grows as the archive is written; a failure shows there.
  }
}

voidpf Zip_Memory_File::open(voidpf opaque, const void* /*name*/, int /*mode*/) {
  self(opaque)->m_position = 0;
  self(opaque)->m_error = 0;
  return opaque;  // any non-null handle; every call finds its state through opaque
}

uLong Zip_Memory_File::read(voidpf opaque, voidpf /*stream*/, void* buffer, uLong size) {
  Zip_Memory_File& file = *self(opaque);
  if (file.m_position > file.size()) {
    file.m_error = -1;
    return 0;
  }
  const size_t count = std::min<size_t>(size, file.size() - file.m_position);
  if (count > 0) std::memcpy(buffer, file.bytes() + file.m_position, count);
  file.m_position += count;
  return count;
}

uLong Zip_Memory_File::write(voidpf opaque, voidpf /*stream*/, const void* buffer, uLong size) {
  Zip_Memory_File& file = *self(opaque);
  if (!file.m_writable || file.m_position > file.m_area.size()) {
    file.m_error = -1;
    return 0;
  }
  // The archive must stay addressable by the 32-bit sizes of the byte buffers it goes into.
  if (size > std::numeric_limits<uint32_t>::max() - file.m_position) {
    file.m_error = -1;
    return 0;
  }
  const size_t end = file.m_position + size;
  if (end > file.m_area.size()) {
    try {
      file.m_area.resize(end);
    } catch (const std::bad_alloc&) {
      file.m_error = -1;
      return 0;
    }
  }
  if (size > 0) std::memcpy(file.m_area.data() + file.m_position, buffer, size);
  file.m_position = end;
  return size;
}

ZPOS64_T Zip_Memory_File::tell(voidpf opaque, voidpf /*stream*/) { return self(opaque)->m_position; }

long Zip_Memory_File::seek(voidpf opaque, voidpf /*stream*/, ZPOS64_T offset, int origin) {
  Zip_Memory_File& file = *self(opaque);
  // The offset is unsigned, so no origin can move before the start.
  ZPOS64_T base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = file.m_position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = file.size(); break;
    default:
      file.m_error = -1;
      return -1;
  }
  if (offset > file.size() || base > file.size() - offset) {
    file.m_error = -1;
    return -1;
  }
  file.m_position = static_cast<size_t>(base + offset);
  return 0;
}

int Zip_Memory_File::close(voidpf /*opaque*/, voidpf /*stream*/) { return 0; }

int Zip_Memory_File::test_error(voidpf opaque, voidpf /*stream*/) { return self(opaque)->m_error; }

}  // namespace qx::utils
