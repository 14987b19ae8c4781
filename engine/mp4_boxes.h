#pragma once
// The boxes an MP4 file is made of: their headers in a file or in memory, the big-endian numbers
// inside them, and new boxes built in memory.

#include <cstddef>
#include <cstdint>
#include <vector>

// A box's four-character type as a number ('moov' = 0x6D6F6F76).
constexpr uint32_t box_type(const char (&name)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[3]));
}

struct Mp4Box {
  uint32_t type = 0;
  int64_t at = 0;    // where its header begins
  int64_t size = 0;  // header included
  int header = 8;    // 16 with a 64-bit size
  int64_t body() const { return at + header; }
  int64_t end() const { return at + size; }
};

// The top-level boxes of an open file, in order, as far as they are whole; `whole_up_to` (may be
// null) is where the first box that is not whole begins, or the file's size.
std::vector<Mp4Box> top_level_boxes(int fd, int64_t file_size, int64_t* whole_up_to);
// The boxes in data[from, to), positions counted in `data`; false when one does not fit.
bool child_boxes(const std::vector<uint8_t>& data, size_t from, size_t to, std::vector<Mp4Box>* boxes);

// Big-endian numbers from a span of memory; a read past its end gives 0 and makes ok() false.
class BoxReader {
 public:
  BoxReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t u8();
  uint32_t u24();
  uint32_t u32();
  uint64_t u64();
  void skip(size_t bytes);
  size_t at() const { return at_; }
  bool ok() const { return ok_; }

 private:
  bool take(size_t bytes);
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  bool ok_ = true;
};

// Boxes built in memory: begin() a box, put its content and its children, end() it.
class BoxWriter {
 public:
  void begin(uint32_t type);
  void end();
  void u32(uint32_t value);
  void u64(uint64_t value);
  void bytes(const uint8_t* data, size_t size);
  const std::vector<uint8_t>& data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
  std::vector<size_t> open_;
};

uint32_t read_u32(const uint8_t* p);
void put_u32(uint8_t* p, uint32_t value);
