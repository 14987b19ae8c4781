#include "engine/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fd_io.h"
#include "platform/guarded_call.h"

namespace {

// The muxer's writes, in trace lines of a fault.
constexpr char kWriteName[] = "OutputFile";
// As large as FFmpeg's own file buffer.
constexpr int kIoBufferBytes = 32768;
// A box begins with its size and then its type.
constexpr int kBoxTypeAt = 4;
constexpr int kBoxHeaderBytes = 8;

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool no_space(int error) { return error == ENOSPC || error == EDQUOT; }

}  // namespace

int OutputFile::create(const std::string& path, std::unique_ptr<OutputFile>* file) {
  // Read access too, so that the file can be mended and finished afterwards.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return AVERROR(errno);
  std::unique_ptr<OutputFile> created(new OutputFile(fd, path));
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  if (buffer == nullptr) return AVERROR(ENOMEM);
  created->io_.reset(avio_alloc_context(buffer, kIoBufferBytes, 1, created.get(), nullptr, &OutputFile::write_packet,
                                        &OutputFile::seek));
  if (!created->io_) {
    av_free(buffer);
    return AVERROR(ENOMEM);
  }
  *file = std::move(created);
  return 0;
}

OutputFile::OutputFile(int fd, std::string path) : fd_(fd), path_(std::move(path)), folder_(folder_of(path_)) {}

OutputFile::~OutputFile() {
  io_.reset();
  release_room();
  if (fd_ >= 0) ::close(fd_);
}

// The muxer calls this from its C code, which nothing may be thrown through. A fault (memory
// running out for the rest of a failed write) fails the write as the disk did: the muxer writes
// no more and the recording ends as after any failed write, with the file's first error.
int OutputFile::write_packet(void* opaque, uint8_t* data, int size) noexcept {
  auto* self = static_cast<OutputFile*>(opaque);
  if (qx::platform::run_traced(kWriteName, [&] { self->take(data, size); })) return size;
  int none = 0;
  self->error_.compare_exchange_strong(none, AVERROR(ENOMEM));
  return self->error_;
}

void OutputFile::take(uint8_t* data, int size) {
  if (concealing_ && concealed_at_ < 0 && position_ == end_ && size >= kBoxHeaderBytes) {
    // The buffer is the I/O context's own and refilled after this write.
    concealed_at_ = position_;
    std::memcpy(concealed_type_, data + kBoxTypeAt, sizeof concealed_type_);
    std::memcpy(data + kBoxTypeAt, "free", sizeof concealed_type_);
  }
  write_or_hold(position_, data, static_cast<size_t>(size));
  // The muxer is told every byte was taken: it goes on building a consistent file, whose rest
  // waits here.
  position_ += size;
  if (position_ > end_) end_ = position_;
}

void OutputFile::write_or_hold(int64_t at, const uint8_t* data, size_t size) {
  size_t written = 0;
  if (error_ == 0) {
    written = qx::platform::write_all_at(fd_, data, size, at);
    if (written < size) error_ = AVERROR(errno);
  }
  if (written < size) hold(at + static_cast<int64_t>(written), data + written, size - written);
}

void OutputFile::conceal_next_box() {
  avio_flush(io_.get());
  concealing_ = true;
  concealed_at_ = -1;
}

void OutputFile::reveal_box() {
  avio_flush(io_.get());
  concealing_ = false;
  // Held bytes are written in order: a type held here follows the box it belongs to.
  if (concealed_at_ >= 0) write_or_hold(concealed_at_ + kBoxTypeAt, concealed_type_, sizeof concealed_type_);
  concealed_at_ = -1;
}

int64_t OutputFile::seek(void* opaque, int64_t offset, int whence) noexcept {
  auto* self = static_cast<OutputFile*>(opaque);
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return self->end_;
  int64_t target = offset;
  if (whence == SEEK_CUR) target += self->position_;
  else if (whence == SEEK_END) target += self->end_;
  else if (whence != SEEK_SET) return AVERROR(EINVAL);
  if (target < 0) return AVERROR(EINVAL);
  self->position_ = target;
  return target;
}

void OutputFile::hold(int64_t at, const uint8_t* data, size_t size) {
  // Consecutive writes grow one piece.
  if (!held_.empty()) {
    Held& last = held_.back();
    if (last.at + static_cast<int64_t>(last.bytes.size()) == at) {
      last.bytes.insert(last.bytes.end(), data, data + size);
      return;
    }
  }
  held_.push_back(Held{at, std::vector<uint8_t>(data, data + size)});
}

int64_t OutputFile::free_space() const {
  struct statvfs st {};
  if (::fstatvfs(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

OutputFile::Room OutputFile::keep_room(int64_t bytes) {
  if (room_unsupported_) return Room::Unsupported;
  if (bytes <= room_bytes_) return Room::Kept;
  if (room_fd_ < 0) {
    room_fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (room_fd_ < 0) {
      if (no_space(errno)) return Room::NoRoom;
      room_unsupported_ = true;
      return Room::Unsupported;
    }
  }
  // Blocks without a size: the room never shows as data, and never meets a file-size limit.
  int result;
  do {
    result = ::fallocate(room_fd_, FALLOC_FL_KEEP_SIZE, 0, bytes);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    room_bytes_ = bytes;
    return Room::Kept;
  }
  if (no_space(errno)) return Room::NoRoom;
  release_room();
  room_unsupported_ = true;
  return Room::Unsupported;
}

void OutputFile::release_room() {
  if (room_fd_ >= 0) ::close(room_fd_);
  room_fd_ = -1;
  room_bytes_ = 0;
}

bool OutputFile::finish() {
  if (io_) avio_flush(io_.get());
  release_room();
  while (!held_.empty()) {
    const Held& piece = held_.front();
    if (qx::platform::write_all_at(fd_, piece.bytes.data(), piece.bytes.size(), piece.at) < piece.bytes.size())
      return false;
    held_.erase(held_.begin());
  }
  return true;
}

bool OutputFile::regular_file() const {
  struct stat st {};
  return ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

bool OutputFile::remove() {
  // The open descriptor keeps the file's identity: no other file can have it meanwhile.
  struct stat ours {};
  struct stat named {};
  if (::fstat(fd_, &ours) != 0 || ::lstat(path_.c_str(), &named) != 0) return false;
  if (named.st_dev != ours.st_dev || named.st_ino != ours.st_ino) return false;
  return ::unlink(path_.c_str()) == 0;
}
