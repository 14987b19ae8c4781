#include "crash/crash_dump.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qx::net {

namespace {

// The raw system call: no library wrapper sees the bytes, so reading a stack that holds
// poisoned or unmapped ranges comes back as an error instead of a report or a fault.
bool write_all(int fd, const void* data, size_t length) {
  const char* p = static_cast<const char*>(data);
  while (length > 0) {
    long n = ::syscall(SYS_write, fd, p, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool write_padding(int fd, size_t length) {
  static const char zeros[8] = {};
  size_t fill = (8 - length % 8) % 8;
  return fill == 0 || write_all(fd, zeros, fill);
}

bool write_section_head(int fd, uint32_t type, uint64_t length) {
  uint32_t head[2] = {type, 0};
  return write_all(fd, head, sizeof head) && write_all(fd, &length, sizeof length);
}

bool write_section(int fd, uint32_t type, const void* a, size_t a_len, const void* b, size_t b_len) {
  return write_section_head(fd, type, a_len + b_len) && write_all(fd, a, a_len) &&
         (b_len == 0 || write_all(fd, b, b_len)) && write_padding(fd, a_len + b_len);
}

// The stack copy: a range that cannot be read is replaced by zeros so the section keeps its
// announced length.
bool write_memory_or_zeros(int fd, uint64_t start, size_t length) {
  static const char zeros[512] = {};
  const char* p = reinterpret_cast<const char*>(static_cast<uintptr_t>(start));
  while (length > 0) {
    size_t chunk = length < 4096 ? length : 4096;
    long n = ::syscall(SYS_write, fd, p, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EFAULT) {
      for (size_t done = 0; done < chunk;) {
        size_t z = chunk - done < sizeof zeros ? chunk - done : sizeof zeros;
        if (!write_all(fd, zeros, z)) return false;
        done += z;
      }
      n = static_cast<long>(chunk);
    }
    if (n <= 0) return false;
    p += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}
  bool take(void* out, size_t n) {
    if (bytes_.size() - pos_ < n) return false;
    std::memcpy(out, bytes_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  bool skip(size_t n) {
    if (bytes_.size() - pos_ < n) return false;
    pos_ += n;
    return true;
  }
  size_t pos() const { return pos_; }

 private:
  const std::string& bytes_;
  size_t pos_ = 0;
};

}  // namespace

bool write_crash_dump(int fd, const DumpParts& parts) {
  uint32_t sections = 4 + (parts.stack_length > 0 ? 1 : 0);
  uint32_t header_numbers[2] = {kDumpVersion, sections};
  if (!write_all(fd, kDumpMagic, sizeof kDumpMagic) || !write_all(fd, header_numbers, sizeof header_numbers)) {
    return false;
  }
  DumpSignal empty;
  const DumpSignal* signal = parts.signal != nullptr ? parts.signal : &empty;
  uint32_t register_head[2] = {parts.architecture, parts.register_count};
  bool ok = write_section(fd, kSectionSignal, signal, sizeof *signal, nullptr, 0) &&
            write_section(fd, kSectionRegisters, register_head, sizeof register_head, parts.registers,
                          parts.register_count * sizeof(uint64_t)) &&
            write_section(fd, kSectionFrames, parts.frames, parts.frame_count * sizeof(uint64_t), nullptr, 0) &&
            write_section(fd, kSectionMaps, parts.maps, parts.maps_length, nullptr, 0);
  if (ok && parts.stack_length > 0) {
    ok = write_section_head(fd, kSectionStack, sizeof(uint64_t) + parts.stack_length) &&
         write_all(fd, &parts.stack_start, sizeof parts.stack_start) &&
         write_memory_or_zeros(fd, parts.stack_start, parts.stack_length) &&
         write_padding(fd, sizeof(uint64_t) + parts.stack_length);
  }
  return ok;
}

bool parse_crash_dump(const std::string& bytes, CrashDump& out) {
  Reader reader(bytes);
  char magic[8];
  uint32_t header_numbers[2];
  if (!reader.take(magic, sizeof magic) || std::memcmp(magic, kDumpMagic, sizeof magic) != 0 ||
      !reader.take(header_numbers, sizeof header_numbers) || header_numbers[0] != kDumpVersion) {
    return false;
  }
  out = CrashDump();
  for (uint32_t i = 0; i < header_numbers[1]; ++i) {
    uint32_t head[2];
    uint64_t length = 0;
    if (!reader.take(head, sizeof head) || !reader.take(&length, sizeof length)) return false;
    if (length > bytes.size() - reader.pos()) return false;
    const char* payload = bytes.data() + reader.pos();
    switch (head[0]) {
      case kSectionSignal:
        if (length != sizeof(DumpSignal)) return false;
        std::memcpy(&out.signal, payload, sizeof(DumpSignal));
        break;
      case kSectionRegisters: {
        uint32_t reg_head[2];
        if (length < sizeof reg_head) return false;
        std::memcpy(reg_head, payload, sizeof reg_head);
        if ((length - sizeof reg_head) / sizeof(uint64_t) != reg_head[1]) return false;
        out.architecture = reg_head[0];
        out.registers.resize(reg_head[1]);
        if (reg_head[1] > 0) std::memcpy(out.registers.data(), payload + sizeof reg_head, reg_head[1] * sizeof(uint64_t));
        break;
      }
      case kSectionFrames:
        if (length % sizeof(uint64_t) != 0) return false;
        out.frames.resize(length / sizeof(uint64_t));
        if (length > 0) std::memcpy(out.frames.data(), payload, length);
        break;
      case kSectionMaps:
        out.maps.assign(payload, length);
        break;
      case kSectionStack:
        if (length < sizeof(uint64_t)) return false;
        std::memcpy(&out.stack_start, payload, sizeof(uint64_t));
        out.stack.assign(payload + sizeof(uint64_t), length - sizeof(uint64_t));
        break;
      default:
        break;  // a later format's section: skipped
    }
    uint64_t padded = length + (8 - length % 8) % 8;
    if (!reader.skip(padded > bytes.size() - reader.pos() ? length : padded)) return false;
  }
  return true;
}

}  // namespace qx::net
