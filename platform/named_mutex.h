#pragma once
// Named mutexes between processes of one user: an flock on "<name>.lock" in the runtime folder.
// The kernel drops the lock when its holder dies, and children never inherit it (close-on-exec).
// Two holders inside one process exclude each other too, since each opens the file anew.

#include <string>

namespace qx::platform {

class NamedMutex {
 public:
  explicit NamedMutex(std::string name);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // True when this object holds the lock now (also when it already did). Never waits.
  bool try_lock();
  void unlock();
  bool owns() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }

  // True when anyone, this process included, holds the lock of that name.
  static bool is_held(const std::string& name);

 private:
  std::string name_;
  int fd_ = -1;
};

// The lock file's path for a name; "" for an unusable name or runtime folder.
std::string named_mutex_path(const std::string& name);

}  // namespace qx::platform
