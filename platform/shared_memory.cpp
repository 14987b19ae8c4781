#include "platform/shared_memory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/runtime_folder.h"

namespace qx::platform {
namespace {

uint64_t fnv1a(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// "/palvo-<uid>-": the names of this user's objects begin so.
std::string own_prefix() { return "/palvo-" + std::to_string(::geteuid()) + "-"; }

bool is_own_system_name(const std::string& system_name) {
  const std::string prefix = own_prefix();
  return system_name.size() > prefix.size() && system_name.compare(0, prefix.size(), prefix) == 0 &&
         system_name.find('/', 1) == std::string::npos;
}

}  // namespace

std::vector<std::string> SharedMemory::own_system_names() {
  std::vector<std::string> names;
  // Where the C library keeps named shared memory.
  DIR* dir = ::opendir("/dev/shm");
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = std::string("/") + entry->d_name;
    if (is_own_system_name(name)) names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

int SharedMemory::remove_system_name(const std::string& system_name) {
  if (!is_own_system_name(system_name)) return -EINVAL;
  return ::shm_unlink(system_name.c_str()) == 0 ? 0 : -errno;
}

std::string SharedMemory::system_name(const std::string& name) {
  if (!is_plain_object_name(name)) return std::string();
  const std::string session = runtime_folder();
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "/palvo-%u-%016llx-", static_cast<unsigned>(::geteuid()),
                static_cast<unsigned long long>(fnv1a(session)));
  return prefix + name;
}

SharedMemory::~SharedMemory() { close(); }

void SharedMemory::close() {
  if (data_ != nullptr) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
  writable_ = false;
}

int SharedMemory::map(int fd, size_t size, bool writable) {
  struct stat st;
  int rc = 0;
  if (::fstat(fd, &st) != 0) {
    rc = -errno;
  } else if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    rc = -EACCES;  // planted by someone else, or readable by others
  } else if (static_cast<size_t>(st.st_size) < size) {
    // A creator that has not sized it yet: grow it, or a read would fault past its end.
    if (!writable) {
      rc = -EINVAL;
    } else if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
      rc = -errno;
    }
  }
  if (rc == 0) {
    void* p = ::mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
      rc = -errno;
    } else {
      data_ = static_cast<uint8_t*>(p);
      size_ = size;
      writable_ = writable;
    }
  }
  ::close(fd);
  return rc;
}

int SharedMemory::open_existing(const std::string& name, size_t size, bool writable) {
  const std::string path = system_name(name);
  if (path.empty()) {
    close();
    return -EINVAL;
  }
  return open_system_name(path, size, writable);
}

int SharedMemory::open_system_name(const std::string& path, size_t size, bool writable) {
  close();
  if (!is_own_system_name(path)) return -EINVAL;
  int fd = ::shm_open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -errno;
  system_name_ = path;
  return map(fd, size, writable);
}

int SharedMemory::create(const std::string& name, size_t size, bool* created) {
  close();
  *created = false;
  const std::string path = system_name(name);
  if (path.empty()) return -EINVAL;
  int fd = ::shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 && errno == EEXIST) return open_existing(name, size, true);
  if (fd < 0) return -errno;
  *created = true;
  system_name_ = path;
  return map(fd, size, true);
}

int SharedMemory::remove_name() const {
  if (system_name_.empty()) return -ENOENT;
  return ::shm_unlink(system_name_.c_str()) == 0 ? 0 : -errno;
}

int SharedMemory::remove(const std::string& name) {
  const std::string path = system_name(name);
  if (path.empty()) return -EINVAL;
  return ::shm_unlink(path.c_str()) == 0 ? 0 : -errno;
}

}  // namespace qx::platform
