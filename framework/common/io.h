#pragma once
// The abstract byte stream: big-endian integers, length-prefixed strings (a u32 byte count and
// the bytes, no terminator) and exact transfers that throw Io_Exception on a short count.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qx::common {

// Thrown by the exact transfers; deliberately not derived from std::exception.
class Io_Exception {
 public:
  // The message is `first` + ":  " + `second`.
  Io_Exception(const std::string& first, const std::string& second);
  Io_Exception(const Io_Exception& other) = default;
  virtual ~Io_Exception();
  virtual std::string message() const;

 private:
  std::string message_;
};

class Io {
 public:
  // Origins of seek(); note 1 is the end and 2 the current position.
  enum Origin : int { FROM_START = 0, FROM_END = 1, FROM_POSITION = 2 };

  // Bytes transferred, or -1.
  virtual int64_t read(void* destination, size_t n) = 0;
  virtual int64_t write(const void* source, size_t n) = 0;
  // Returns the new position.
  virtual int64_t seek(int64_t offset, int origin) = 0;
  virtual int64_t tell() = 0;
  virtual int64_t size() = 0;

  virtual bool at_end();
  virtual uint8_t read_u8();
  virtual uint16_t read_u16();
  virtual uint32_t read_u32();
  virtual uint64_t read_u64();
  virtual void write_u8(uint8_t value);
  virtual void write_u16(uint16_t value);
  virtual void write_u32(uint32_t value);
  virtual void write_u64(uint64_t value);
  // Reads a u32 count and then that many bytes, or fewer when the stream ends first; the text
  // stops at the first NUL among them.
  virtual std::string read_string();
  virtual void write_string(const std::string& text);
  // Return n or throw Io_Exception.
  virtual size_t read_exact(void* destination, size_t n);
  virtual size_t write_exact(const void* source, size_t n);

 protected:
  // Streams are destroyed through their own type, never through an Io pointer.
  Io() = default;
  Io(const Io&) = default;
  Io& operator=(const Io&) = default;
  ~Io() = default;
};

}  // namespace qx::common
