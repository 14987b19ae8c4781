#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/runtime_folder.h"

namespace qx::platform {
namespace {

int open_lock_file(const std::string& path, bool create) {
  int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0600);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int try_flock(int fd) {
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

}  // namespace

std::string named_mutex_path(const std::string& name) {
  if (!is_plain_object_name(name)) return std::string();
  std::string folder = runtime_folder();
  if (folder.empty()) return std::string();
  return folder + name + ".lock";
}

NamedMutex::NamedMutex(std::string name) : name_(std::move(name)) {}

NamedMutex::~NamedMutex() { unlock(); }

bool NamedMutex::try_lock() {
  if (fd_ >= 0) return true;
  std::string path = named_mutex_path(name_);
  if (path.empty()) return false;
  int fd = open_lock_file(path, true);
  if (fd < 0) return false;
  if (try_flock(fd) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void NamedMutex::unlock() {
  if (fd_ < 0) return;
  // The file stays: unlinking it would let a newcomer lock a fresh file while a waiter holds
  // the old one.
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

bool NamedMutex::is_held(const std::string& name) {
  std::string path = named_mutex_path(name);
  if (path.empty()) return false;
  int fd = open_lock_file(path, false);
  if (fd < 0) return false;
  bool held = try_flock(fd) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // drops the probe's own lock, if it got one
  return held;
}

}  // namespace qx::platform
