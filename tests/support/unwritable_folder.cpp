#include "tests/support/unwritable_folder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/support/user_namespace.h"

namespace palvo::test {
namespace {

// Sets or clears the immutable flag of a folder; 0 or the errno of the failure.
int set_immutable(const std::string& folder, bool on) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int flags = 0;
  int result = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? 0 : errno;
  if (result == 0) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    result = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 ? 0 : errno;
  }
  ::close(fd);
  return result;
}

}  // namespace

UnwritableFolder::UnwritableFolder(Kind kind) : kind_(kind), path_(base_.file("folder")) {
  if (::mkdir(path_.c_str(), 0755) != 0) {
    why_ = std::string("cannot make the folder (") + std::strerror(errno) + ")";
    return;
  }
  if (kind_ == Kind::read_only_mount) {
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, "size=64k") == 0)
      ready_ = true;
    else
      why_ = std::string("cannot mount a read-only tmpfs here (") + std::strerror(errno) + "), " + privileges_note();
  } else {
    if (const int error = set_immutable(path_, true); error == 0)
      ready_ = true;
    else
      why_ = std::string("cannot mark a folder immutable here (") + std::strerror(error) +
             "); needs the system's root (a user namespace is not enough) and a file system with the flag";
  }
}

UnwritableFolder::~UnwritableFolder() {
  if (!ready_) return;
  // Detached, so a descriptor some failed test left open cannot keep the folder mounted.
  if (kind_ == Kind::read_only_mount)
    ::umount2(path_.c_str(), MNT_DETACH);
  else
    set_immutable(path_, false);
}

}  // namespace palvo::test
