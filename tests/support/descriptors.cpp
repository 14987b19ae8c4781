#include "tests/support/descriptors.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

namespace palvo::test {

std::vector<int> open_descriptors() {
  std::vector<int> found;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return found;
  const int own = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd != own) found.push_back(fd);
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

int count_open_descriptors() { return static_cast<int>(open_descriptors().size()); }

bool holds_open(const std::string& path) {
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return false;
  for (int fd : open_descriptors()) {
    struct stat held {};
    if (::fstat(fd, &held) == 0 && held.st_dev == file.st_dev && held.st_ino == file.st_ino) return true;
  }
  return false;
}

}  // namespace palvo::test
