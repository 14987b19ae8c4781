#include "framework/files/file_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "framework/common/buffer.h"
#include "framework/digest/md5.h"
#include "framework/text/text_convert.h"
#include "framework/text/version.h"

namespace qx::utils {
namespace {

template <typename Text>
Text join_text(const Text& a, const Text& b) {
  if (a.empty()) return b;
  if (a.back() == '/') return a + b;
  Text joined = a;
  joined += '/';
  joined += b;
  return joined;
}

template <typename Text>
bool split_text(const Text& path, Text& folder, Text& name) {
  size_t slash = path.rfind('/');
  if (slash == Text::npos) return false;
  folder = path.substr(0, slash + 1);
  name = path.substr(slash + 1);
  return true;
}

int negated_errno() { return errno != 0 ? -errno : -1; }

bool write_all(int fd, const char* data, size_t len) {
  while (len > 0) {
    ssize_t n = ::write(fd, data, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

// Copies an open source into destination; 0 or the negated errno.
int copy_contents(int source_fd, mode_t mode, const std::string& destination) {
  int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode & 0777);
  if (out < 0) return negated_errno();
  char chunk[65536];
  int result = 0;
  for (;;) {
    ssize_t n = ::read(source_fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (n > 0 && !write_all(out, chunk, static_cast<size_t>(n)))) {
      result = negated_errno();
      break;
    }
    if (n == 0) break;
  }
  if (::close(out) != 0 && result == 0) result = negated_errno();
  return result;
}

}  // namespace

std::string path_join(const std::string& a, const std::string& b) { return join_text(a, b); }

std::wstring path_join_w(const std::wstring& a, const std::wstring& b) { return join_text(a, b); }

bool split_path(const std::string& path, std::string& folder, std::string& name) {
  return split_text(path, folder, name);
}

bool split_path_w(const std::wstring& path, std::wstring& folder, std::wstring& name) {
  return split_text(path, folder, name);
}

std::string folder_of(const std::string& path) {
  std::string folder, name;
  return split_path(path, folder, name) ? folder : std::string();
}

std::string file_name_of(const std::string& path) {
  std::string folder, name;
  if (!split_path(path, folder, name) || name.empty()) return path;
  return name;
}

std::string extension_of(const std::string& path) {
  size_t dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string cut_at(const std::string& text, const std::string& separator, bool after) {
  if (separator.empty()) return std::string();
  size_t pos = text.find(separator);
  if (pos == std::string::npos) return std::string();
  return after ? text.substr(pos + 1) : text.substr(0, pos + 1);
}

std::string replace_extension(const std::string& path, const std::string& extension) {
  size_t name_start = path.rfind('/');
  name_start = name_start == std::string::npos ? 0 : name_start + 1;
  size_t dot = path.rfind('.');
  std::string result = (dot != std::string::npos && dot >= name_start) ? path.substr(0, dot) : path;
  if (extension.empty()) return result;
  if (extension[0] != '.') result += '.';
  return result + extension;
}

int ensure_directory_path(const std::string& path) {
  if (path.empty()) return -1;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : -1;
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    if (ensure_directory_path(path.substr(0, slash)) < 0) return -1;
  }
  ::mkdir(path.c_str(), 0700);
  return is_directory(path) ? 0 : -1;
}

int ensure_directory_path_w(const std::wstring& path) { return ensure_directory_path(wstring_to_utf8(path)); }

int change_directory(const std::string& path, bool create) {
  if (path.empty()) return -1;
  if (create && ensure_directory_path(path) < 0) return -1;
  return ::chdir(path.c_str()) == 0 ? 0 : -1;
}

bool path_exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool wide_path_exists(const std::wstring& path) { return path_exists(wstring_to_utf8(path)); }

bool is_directory(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_writable(const std::string& path) {
  return !path.empty() && ::access(path.c_str(), R_OK | W_OK) == 0;
}

bool can_create_file_in(const std::string& folder) {
  if (folder.empty()) return false;
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR) return false;
  std::string probe = path_join(folder, ".palvo-probe-XXXXXX");
  fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

bool remove_path(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) ? ::rmdir(path.c_str()) == 0 : ::unlink(path.c_str()) == 0;
}

bool move_file(const std::string& existing, const std::string& destination) {
  if (existing.empty() || destination.empty()) return false;
  if (::rename(existing.c_str(), destination.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  if (copy_file(existing, destination) != 0) return false;
  return ::unlink(existing.c_str()) == 0;
}

bool rename_path(const std::string& old_path, const std::string& new_path) {
  return !old_path.empty() && !new_path.empty() && ::rename(old_path.c_str(), new_path.c_str()) == 0;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

uint64_t file_size(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

uint64_t file_size_w(const std::wstring& path) { return file_size(wstring_to_utf8(path)); }

bool resize_file(const std::string& path, uint64_t size) {
  return !path.empty() && ::truncate(path.c_str(), static_cast<off_t>(size)) == 0;
}

bool disk_space(const std::string& path, SpaceInfo& out) {
  struct statvfs vfs {};
  if (path.empty() || ::statvfs(path.c_str(), &vfs) != 0) return false;
  out.capacity = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
  out.free = static_cast<uint64_t>(vfs.f_bfree) * vfs.f_frsize;
  out.available = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  return true;
}

int write_file(const char* data, int len, const std::string& path, bool append) {
  if (len < 0 || (len > 0 && data == nullptr) || path.empty()) return -1;
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  bool written = write_all(fd, data, static_cast<size_t>(len));
  // Some file systems report a full disk only at close.
  bool closed = ::close(fd) == 0;
  return written && closed ? len : -1;
}

int read_file(const std::string& path, qx::common::Buffer& out, bool append) {
  // Non-blocking: a FIFO in place of the file must not hang the caller.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  int result = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxReadFileBytes) {
    const uint32_t size = static_cast<uint32_t>(st.st_size);
    if (!append) out.clear();
    // Room counted from the read position, so held bytes in front never leave too little.
    if (out.ensure_room(static_cast<uint64_t>(out.size()) + size + 1, 0)) {
      uint8_t* target = out.write_ptr();
      uint32_t got = 0;
      while (got < size) {
        ssize_t n = ::read(fd, target + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<uint32_t>(n);
      }
      if (got == size) {
        out.commit(size);
        *out.write_ptr() = 0;
        result = static_cast<int>(size);
      }
    }
  }
  ::close(fd);
  return result;
}

std::string file_md5(const std::string& path) {
  StdioFile file(path.c_str(), true, false);
  if (file.file == nullptr) return std::string();
  Md5Digest digest;
  unsigned char chunk[8192];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file.file)) > 0) digest.update(chunk, n);
  unsigned char result[16];
  digest.finish(result);
  return to_hex(result, 16);
}

StdioFile::StdioFile(const char* path, bool read, bool at_end) {
  if (path == nullptr) return;
  file = std::fopen(path, read ? "rbe" : "wbe");
  if (file != nullptr) ::fseeko(file, 0, at_end ? SEEK_END : SEEK_SET);
}

StdioFile::~StdioFile() { close(); }

void StdioFile::close() {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
}

bool get_file_version(const std::string& path, Version& out) {
  out = Version();
  if (!same_file(path, "/proc/self/exe")) return false;
  return out.parse(PALVO_VERSION_TEXT) == 0;
}

bool is_company_file(const std::wstring& /*path*/) { return false; }

int copy_file(const std::string& source, const std::string& destination) {
  std::string folder, name;
  if (!split_path(destination, folder, name)) return -1;
  if (ensure_directory_path(folder) < 0) return -1;
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO must not hang us
  if (in < 0) return negated_errno();
  struct stat st {};
  int result = 0;
  if (::fstat(in, &st) != 0) {
    result = negated_errno();
  } else if (S_ISDIR(st.st_mode)) {
    result = -EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    result = -EINVAL;  // a pipe or a device has no contents to copy
  } else if (same_file(source, destination)) {
    result = -EINVAL;  // opening the destination for writing would empty the source
  } else {
    result = copy_contents(in, st.st_mode, destination);
  }
  ::close(in);
  return result;
}

}  // namespace qx::utils
