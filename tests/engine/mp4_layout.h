#pragma once
// The top-level boxes of an MP4 file as its bytes lay them out, read by the tests on their own.

#include <cstdint>
#include <string>
#include <vector>

namespace palvo::test {

struct Mp4TopBox {
  std::string type;
  size_t at;
  size_t size;
};

// As far as each box's size leads (64-bit sizes included).
inline std::vector<Mp4TopBox> mp4_top_boxes(const std::string& data) {
  std::vector<Mp4TopBox> boxes;
  for (size_t at = 0; at + 8 <= data.size();) {
    uint64_t size = 0;
    for (int i = 0; i < 4; ++i) size = size << 8 | static_cast<uint8_t>(data[at + i]);
    if (size == 1 && at + 16 <= data.size()) {
      size = 0;
      for (int i = 8; i < 16; ++i) size = size << 8 | static_cast<uint8_t>(data[at + i]);
    }
    if (size < 8) break;
    boxes.push_back(Mp4TopBox{data.substr(at + 4, 4), at, static_cast<size_t>(size)});
    at += size;
  }
  return boxes;
}

}  // namespace palvo::test
