#include "tests/support/small_volume.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "tests/support/user_namespace.h"

namespace palvo::test {

SmallVolume::SmallVolume(int64_t bytes) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  if (::mount("tmpfs", folder_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
    mounted_ = true;
  } else {
    why_ = std::string("cannot mount a small tmpfs here (") + std::strerror(errno) + "), " + privileges_note();
  }
}

SmallVolume::~SmallVolume() {
  // Detached, so a descriptor some failed test left open cannot keep the folder mounted.
  if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
}

int64_t SmallVolume::free_bytes() const {
  struct statvfs st {};
  if (::statvfs(folder_.path().c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

int64_t SmallVolume::fill(const std::string& name) const {
  const int fd = ::open(file(name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  const std::vector<char> block(4096, 'x');
  int64_t written = 0;
  for (;;) {
    const ssize_t n = ::write(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += n;
  }
  ::close(fd);
  return written;
}

int64_t SmallVolume::fill_leaving(int64_t left) const {
  const int64_t written = fill();
  const int64_t kept = written > left ? written - left : 0;
  return ::truncate(file("filler").c_str(), static_cast<off_t>(kept)) == 0 ? kept : 0;
}

}  // namespace palvo::test
