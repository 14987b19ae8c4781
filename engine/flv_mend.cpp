#include "engine/flv_mend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fd_io.h"

namespace {

constexpr int kTagHeaderBytes = 11;
constexpr int kTagTrailerBytes = 4;  // the size of the tag before the next one
constexpr int kAudioTag = 8;
constexpr int kVideoTag = 9;
constexpr int kScriptTag = 18;
constexpr int kAvcCodec = 7;
constexpr int kAacFormat = 10;

uint32_t be24(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]; }
uint32_t be32(const uint8_t* p) { return be24(p) << 8 | p[3]; }
int32_t signed24(const uint8_t* p) {
  const uint32_t v = be24(p);
  return static_cast<int32_t>(v & 0x800000 ? v | 0xFF000000u : v);
}

// The end of one stream: the latest presentation time and the shortest step between two tags,
// which stands for the last tag's own length (one frame; longer steps are frames left out).
struct StreamEnd {
  int64_t last_decode = -1;
  int64_t step = 0;
  int64_t latest = -1;
  int count = 0;
  void add(int64_t decode_ms, int64_t presentation_ms) {
    if (last_decode >= 0 && decode_ms > last_decode && (step == 0 || decode_ms - last_decode < step))
      step = decode_ms - last_decode;
    last_decode = decode_ms;
    latest = std::max(latest, presentation_ms);
    ++count;
  }
  int64_t end_ms() const { return count == 0 ? 0 : latest + step; }
};

// Where the numbers "duration" and "filesize" of the onMetaData tag lie, as offsets in the file.
struct MetadataNumbers {
  int64_t duration_at = -1;
  int64_t filesize_at = -1;
};

MetadataNumbers find_metadata_numbers(const std::vector<uint8_t>& data, int64_t data_at) {
  MetadataNumbers found;
  size_t p = 0;
  auto have = [&](size_t n) { return p + n <= data.size(); };
  static const char kName[] = "onMetaData";
  const size_t name_length = sizeof kName - 1;
  if (!have(3 + name_length) || data[0] != 2 || (data[1] << 8 | data[2]) != static_cast<int>(name_length) ||
      std::memcmp(&data[3], kName, name_length) != 0)
    return found;
  p = 3 + name_length;
  if (!have(5) || (data[p] != 8 && data[p] != 3)) return found;
  p += data[p] == 8 ? 5 : 1;  // an array carries a count first
  while (have(2)) {
    const size_t key_length = static_cast<size_t>(data[p] << 8 | data[p + 1]);
    p += 2;
    if (!have(key_length + 1)) break;
    const std::string key(reinterpret_cast<const char*>(&data[p]), key_length);
    p += key_length;
    const uint8_t type = data[p++];
    if (type == 0) {
      if (!have(8)) break;
      if (key == "duration") found.duration_at = data_at + static_cast<int64_t>(p);
      if (key == "filesize") found.filesize_at = data_at + static_cast<int64_t>(p);
      p += 8;
    } else if (type == 1) {
      p += 1;
    } else if (type == 2) {
      if (!have(2)) break;
      p += 2 + static_cast<size_t>(data[p] << 8 | data[p + 1]);
    } else {
      break;  // the end marker, or a value this muxer does not write
    }
  }
  return found;
}

bool write_number(int fd, int64_t at, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  return qx::platform::write_all_at(fd, bytes, sizeof bytes, at) == sizeof bytes;
}

}  // namespace

bool mend_cut_flv(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int64_t file_size = st.st_size;
  uint8_t header[9];
  if (!qx::platform::read_all_at(fd, header, sizeof header, 0) || std::memcmp(header, "FLV", 3) != 0) return false;

  int64_t kept = static_cast<int64_t>(be32(header + 5)) + kTagTrailerBytes;
  if (kept > file_size) return false;
  StreamEnd video;
  StreamEnd audio;
  MetadataNumbers metadata;
  for (int64_t at = kept;;) {
    uint8_t tag[kTagHeaderBytes + 5] = {};
    if (!qx::platform::read_all_at(fd, tag, kTagHeaderBytes, at)) break;
    const int type = tag[0] & 0x1F;
    const int64_t data_size = be24(tag + 1);
    const int64_t end = at + kTagHeaderBytes + data_size + kTagTrailerBytes;
    if (end > file_size) break;
    uint8_t trailer[kTagTrailerBytes];
    if (!qx::platform::read_all_at(fd, trailer, sizeof trailer, end - kTagTrailerBytes) ||
        be32(trailer) != static_cast<uint32_t>(kTagHeaderBytes + data_size))
      break;
    const int64_t stamp = static_cast<int64_t>(be24(tag + 4) | static_cast<uint32_t>(tag[7]) << 24);
    const int64_t head = std::min<int64_t>(data_size, 5);
    if (head > 0 &&
        !qx::platform::read_all_at(fd, tag + kTagHeaderBytes, static_cast<size_t>(head), at + kTagHeaderBytes))
      break;
    const uint8_t* body = tag + kTagHeaderBytes;
    if (type == kVideoTag && head >= 5 && (body[0] & 0x0F) == kAvcCodec) {
      if (body[1] == 1) video.add(stamp, stamp + signed24(body + 2));
    } else if (type == kVideoTag && head >= 1 && (body[0] & 0x0F) != kAvcCodec) {
      video.add(stamp, stamp);
    } else if (type == kAudioTag && head >= 2) {
      if (body[0] >> 4 != kAacFormat || body[1] == 1) audio.add(stamp, stamp);
    } else if (type == kScriptTag && metadata.duration_at < 0 && metadata.filesize_at < 0) {
      std::vector<uint8_t> data(static_cast<size_t>(data_size));
      if (!qx::platform::read_all_at(fd, data.data(), data.size(), at + kTagHeaderBytes)) break;
      metadata = find_metadata_numbers(data, at + kTagHeaderBytes);
    }
    kept = end;
    at = end;
  }

  if (kept < file_size && ::ftruncate(fd, static_cast<off_t>(kept)) != 0) return false;
  const int64_t duration_ms = std::max(video.end_ms(), audio.end_ms());
  if (metadata.duration_at >= 0 && !write_number(fd, metadata.duration_at, static_cast<double>(duration_ms) / 1000.0))
    return false;
  if (metadata.filesize_at >= 0 && !write_number(fd, metadata.filesize_at, static_cast<double>(kept))) return false;
  return video.count > 0;
}
