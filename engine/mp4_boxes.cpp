#include "engine/mp4_boxes.h"

#include <algorithm>

#include "platform/fd_io.h"

namespace {

// A header read from `bytes` (at least 16 of them may be looked at when `available` says so):
// false when it is no valid header.
bool parse_header(const uint8_t* bytes, size_t available, int64_t room, Mp4Box* box) {
  if (available < 8) return false;
  BoxReader header(bytes, available);
  box->size = header.u32();
  box->type = header.u32();
  box->header = 8;
  if (box->size == 1) {
    box->size = static_cast<int64_t>(header.u64());
    box->header = 16;
    if (!header.ok()) return false;
  } else if (box->size == 0) {
    box->size = room;  // to the end
  }
  return box->size >= box->header && box->size <= room;
}

}  // namespace

std::vector<Mp4Box> top_level_boxes(int fd, int64_t file_size, int64_t* whole_up_to) {
  std::vector<Mp4Box> boxes;
  int64_t at = 0;
  while (at + 8 <= file_size) {
    uint8_t bytes[16];
    const size_t available = static_cast<size_t>(std::min<int64_t>(16, file_size - at));
    if (!qx::platform::read_all_at(fd, bytes, available, at)) break;
    Mp4Box box;
    box.at = at;
    if (!parse_header(bytes, available, file_size - at, &box)) break;
    boxes.push_back(box);
    at = box.end();
  }
  if (whole_up_to != nullptr) *whole_up_to = at;
  return boxes;
}

bool child_boxes(const std::vector<uint8_t>& data, size_t from, size_t to, std::vector<Mp4Box>* boxes) {
  boxes->clear();
  if (to > data.size() || from > to) return false;
  for (size_t at = from; at < to;) {
    Mp4Box box;
    box.at = static_cast<int64_t>(at);
    if (!parse_header(data.data() + at, to - at, static_cast<int64_t>(to - at), &box)) return false;
    boxes->push_back(box);
    at += static_cast<size_t>(box.size);
  }
  return true;
}

bool BoxReader::take(size_t bytes) {
  if (!ok_ || size_ - at_ < bytes) {
    ok_ = false;
    return false;
  }
  return true;
}

uint8_t BoxReader::u8() {
  if (!take(1)) return 0;
  return data_[at_++];
}

uint32_t BoxReader::u24() {
  if (!take(3)) return 0;
  const uint8_t* p = data_ + at_;
  at_ += 3;
  return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

uint32_t BoxReader::u32() {
  if (!take(4)) return 0;
  const uint32_t value = read_u32(data_ + at_);
  at_ += 4;
  return value;
}

uint64_t BoxReader::u64() {
  const uint64_t high = u32();
  return high << 32 | u32();
}

void BoxReader::skip(size_t bytes) {
  if (take(bytes)) at_ += bytes;
}

void BoxWriter::begin(uint32_t type) {
  open_.push_back(data_.size());
  u32(0);
  u32(type);
}

void BoxWriter::end() {
  const size_t start = open_.back();
  open_.pop_back();
  put_u32(data_.data() + start, static_cast<uint32_t>(data_.size() - start));
}

void BoxWriter::u32(uint32_t value) {
  uint8_t bytes[4];
  put_u32(bytes, value);
  data_.insert(data_.end(), bytes, bytes + 4);
}

void BoxWriter::u64(uint64_t value) {
  u32(static_cast<uint32_t>(value >> 32));
  u32(static_cast<uint32_t>(value));
}

void BoxWriter::bytes(const uint8_t* data, size_t size) {
  data_.insert(data_.end(), data, data + size);
}

uint32_t read_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

void put_u32(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value >> 24);
  p[1] = static_cast<uint8_t>(value >> 16);
  p[2] = static_cast<uint8_t>(value >> 8);
  p[3] = static_cast<uint8_t>(value);
}
