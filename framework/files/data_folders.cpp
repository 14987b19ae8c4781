#include "framework/files/data_folders.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>

#include "framework/files/file_helpers.h"

namespace qx::utils {
namespace {

std::string absolute_env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string home_folder() {
  std::string home = absolute_env("HOME");
  if (!home.empty()) return home;
  struct passwd* pw = ::getpwuid(::getuid());
  return pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/' ? std::string(pw->pw_dir) : std::string();
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs: "$HOME/x" or an absolute path, quoted.
std::string configured_documents_folder(const std::string& home) {
  std::string config = absolute_env("XDG_CONFIG_HOME");
  if (config.empty()) config = home.empty() ? std::string() : home + "/.config";
  if (config.empty()) return std::string();
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.compare(0, 5, "$HOME") == 0) {
      if (home.empty()) return std::string();
      value = home + value.substr(5);
    }
    return value.empty() || value[0] != '/' ? std::string() : value;
  }
  return std::string();
}

std::string folder_or_program_folder(const std::string& folder, const char* name, bool create) {
  std::string path = path_join(folder.empty() ? get_module_directory() : folder, name);
  if (create) ensure_directory_path(path);
  return path;
}

}  // namespace

std::string get_module_path() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  return std::string(buffer, static_cast<size_t>(n));
}

std::string get_module_file_path(void* module) {
  if (module == nullptr) return get_module_path();
  struct link_map* map = nullptr;
  if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr ||
      map->l_name[0] == '\0') {
    return std::string();
  }
  return map->l_name;
}

std::string get_module_directory() { return folder_of(get_module_path()); }

std::string get_module_file_name() { return file_name_of(get_module_path()); }

std::string get_temp_path() {
  std::string temp = absolute_env("TMPDIR");
  if (temp.empty()) temp = "/tmp";
  if (temp.back() != '/') temp += '/';
  return temp;
}

std::string read_temp_file_text(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::string();
  int fd = ::open((get_temp_path() + name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::string();
  char buffer[1024];
  size_t total = 0;
  while (total < sizeof buffer) {
    ssize_t n = ::read(fd, buffer + total, sizeof buffer - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  ::close(fd);
  std::string text(buffer, total);
  return text.substr(0, text.find('\0'));
}

std::string get_system_directory() { return "/usr/bin"; }

std::string get_app_data_path(int which, bool create) {
  std::string base;
  if (which == 1) {
    base = absolute_env("XDG_DATA_HOME");
    if (base.empty()) {
      std::string home = home_folder();
      if (!home.empty()) base = home + "/.local/share";
    }
  } else {
    base = "/var/lib";
  }
  return folder_or_program_folder(base, "palvo", create);
}

std::string get_user_data_path(bool create) {
  std::string home = home_folder();
  std::string documents = configured_documents_folder(home);
  if (documents.empty() && !home.empty()) documents = home + "/Documents";
  return folder_or_program_folder(documents, "Palvo Files", create);
}

}  // namespace qx::utils
