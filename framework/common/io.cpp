#include "framework/common/io.h"

#include <limits>
#include <algorithm>

#include "framework/common/byte_order.h"

namespace qx::common {

namespace {

const char kReadFailure[] = "Read Io failure";
const char kWriteFailure[] = "Write Io failure";
const char kIoError[] = "IO Error";

}  // namespace

Io_Exception::Io_Exception(const std::string& first, const std::string& second)
    : message_(first + ":  " + second) {}

Io_Exception::~Io_Exception() = default;

std::string Io_Exception::message() const { return message_; }

bool Io::at_end() { return tell() >= size(); }

uint8_t Io::read_u8() {
  uint8_t byte = 0;
  read_exact(&byte, 1);
  return byte;
}

uint16_t Io::read_u16() {
  uint8_t bytes[2];
  read_exact(bytes, sizeof bytes);
  return get_be16(bytes);
}

uint32_t Io::read_u32() {
  uint8_t bytes[4];
  read_exact(bytes, sizeof bytes);
  return get_be32(bytes);
}

uint64_t Io::read_u64() {
  uint8_t bytes[8];
  read_exact(bytes, sizeof bytes);
  return get_be64(bytes);
}

void Io::write_u8(uint8_t value) { write_exact(&value, 1); }

void Io::write_u16(uint16_t value) {
  uint8_t bytes[2];
  put_be16(bytes, value);
  write_exact(bytes, sizeof bytes);
}

void Io::write_u32(uint32_t value) {
  uint8_t bytes[4];
  put_be32(bytes, value);
  write_exact(bytes, sizeof bytes);
}

void Io::write_u64(uint64_t value) {
  uint8_t bytes[8];
  put_be64(bytes, value);
  write_exact(bytes, sizeof bytes);
}

std::string Io::read_string() {
  const uint32_t announced = read_u32();
  const int64_t left = size() - tell();
  // A hostile count never makes us allocate more than the stream still holds.
  const uint64_t count = left <= 0 ? 0 : std::min<uint64_t>(announced, static_cast<uint64_t>(left));
  if (count == 0) return std::string();
  std::string text(static_cast<size_t>(count), '\0');
  read_exact(&text[0], text.size());
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

void Io::write_string(const std::string& text) {
  if (text.size() > std::numeric_limits<uint32_t>::max()) throw Io_Exception(kWriteFailure, kIoError);
  write_u32(static_cast<uint32_t>(text.size()));
  if (!text.empty()) write_exact(text.data(), text.size());
}

size_t Io::read_exact(void* destination, size_t n) {
  if (read(destination, n) != static_cast<int64_t>(n)) throw Io_Exception(kReadFailure, kIoError);
  return n;
}

size_t Io::write_exact(const void* source, size_t n) {
  if (write(source, n) != static_cast<int64_t>(n)) throw Io_Exception(kWriteFailure, kIoError);
  return n;
}

}  // namespace qx::common
