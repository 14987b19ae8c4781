#include "platform/runtime_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/process_end.h"

namespace qx::platform {
namespace {

// Makes the folder when missing, then checks it is a folder of ours that others cannot enter.
// "" when it can be used, else why not.
std::string ensure_private_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return std::strerror(errno);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "it is not a folder";
  if (st.st_uid != ::geteuid()) return "it belongs to another user";
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return std::strerror(errno);
  return std::string();
}

struct Fallback {
  std::mutex lock;
  RuntimeFolderFallback taken;  // its folder with a trailing "/"
};

Fallback& fallback() {
  static Fallback* state = new Fallback;  // read by exit work
  return *state;
}

// Only what this process put there: lock files and sockets.
void remove_private_folder() {
  const std::string folder = fallback().taken.folder;
  if (folder.empty()) return;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
      }
    }
    ::closedir(dir);
  }
  ::rmdir(folder.c_str());
}

std::string taken_folder() {
  Fallback& state = fallback();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.taken.folder;
}

std::string private_folder(const std::string& shared, const std::string& why) {
  Fallback& state = fallback();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.taken.folder.empty()) return state.taken.folder;
  std::string pattern = "/tmp/palvo-" + std::to_string(::geteuid()) + "-XXXXXX";
  if (::mkdtemp(&pattern[0]) == nullptr) {
    std::fprintf(stderr, "korvel: the runtime folder %s cannot be used (%s), and no private one could be made: %s\n",
                 shared.c_str(), why.c_str(), std::strerror(errno));
    return std::string();
  }
  state.taken = {shared, why, pattern + "/"};
  std::fprintf(stderr,
               "korvel: the runtime folder %s cannot be used (%s); using %s instead, so other running instances "
               "are not noticed\n",
               shared.c_str(), why.c_str(), pattern.c_str());
  at_process_end(remove_private_folder);
  return state.taken.folder;
}

}  // namespace

std::string runtime_folder() {
  // Once passed over, the shared folder stays so for this process: its locks and sockets must
  // stay in one place.
  if (std::string taken = taken_folder(); !taken.empty()) return taken;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string shared = runtime != nullptr && runtime[0] == '/' ? std::string(runtime) + "/palvo"
                                                                     : "/tmp/palvo-" + std::to_string(::geteuid());
  const std::string problem = ensure_private_folder(shared);
  if (problem.empty()) return shared + "/";
  return private_folder(shared, problem);
}

RuntimeFolderFallback runtime_folder_fallback() {
  Fallback& state = fallback();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.taken;
}

bool is_plain_object_name(const std::string& name) {
  return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace qx::platform
