#include "framework/files/container_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "framework/common/log_manager.h"
#include "framework/files/data_folders.h"
#include "framework/files/file_helpers.h"
#include "framework/settings/reg_edit.h"
#include "framework/text/text_convert.h"
#include "platform/volumes.h"

namespace qx::utils {
namespace {

using qx::common::Log_Manager;
using qx::platform::Volume;

constexpr char kContainerName[] = "Palvo Files";

std::vector<Volume> current_volumes() { return qx::platform::volume_provider()->volumes(); }

// Whether two paths lie on one volume; a path on no known volume matches nothing.
bool same_volume(const std::vector<Volume>& volumes, const std::string& a, const std::string& b) {
  const Volume* va = qx::platform::volume_of(volumes, a);
  const Volume* vb = qx::platform::volume_of(volumes, b);
  return va != nullptr && vb != nullptr && va->root == vb->root;
}

// The folder that holds the program's folder ("/opt/palvo/bin/" gives "/opt/palvo"); "/" for a
// program folder directly below the root, the folder itself when it has no parent.
std::string program_folder_holder(const std::string& program_folder) {
  std::string folder = program_folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  size_t slash = folder.rfind('/');
  if (slash == std::string::npos || folder == "/") return program_folder;
  return slash == 0 ? std::string("/") : folder.substr(0, slash);
}

// Where to go when no volume qualifies: the program's folder is usually not writable here (a
// system folder), so the home folder comes first.
std::string fallback_folder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/' && is_directory(home)) return home;
  return get_module_directory();
}

std::string megabytes(uint64_t bytes) { return std::to_string(bytes >> 20); }

Log_Manager& trace() { return *Log_Manager::instance(); }

}  // namespace

bool is_on_system_drive(const std::string& path) {
  return same_volume(current_volumes(), path, get_system_directory());
}

uint64_t search_container_path(uint64_t required, std::string& path) {
  std::string beside_program = path_join(program_folder_holder(get_module_directory()), kContainerName);
  if (is_directory(beside_program)) {
    path = beside_program;
    trace().log(Log_Manager::LM_DEBUG, "utils::search_container_path: from working directory [PATH = %s].\n", path.c_str());
    return required;
  }
  path = get_user_data_path(false);
  if (path_exists(path_join(path, "zebdisk/cache_0.dat")) || path_exists(path_join(path, "palvodisk/cache_0.dat"))) {
    trace().log(Log_Manager::LM_ERROR, "utils::search_container_path: from user data path: [PATH = %s].\n", path.c_str());
    return required;
  }
  for (const Volume& volume : current_volumes()) {
    if (!volume.fixed) continue;
    std::string candidate = path_join(volume.root, kContainerName);
    if (is_directory(candidate)) {
      path = candidate;
      trace().log(Log_Manager::LM_ERROR, "utils::search_container_path: from disk root: [PATH = %s].\n", path.c_str());
      return required;
    }
  }
  trace().log(Log_Manager::LM_DEBUG, "utils::search_container_path: find_default_container_path: find default PATH failure\n");
  path.clear();
  return 0;
}

uint64_t select_container_path(uint64_t required, std::string& path, uint64_t system_reserve) {
  const std::vector<Volume> volumes = current_volumes();
  const std::string program_folder = get_module_directory();
  const std::string system_folder = get_system_directory();
  uint64_t best_free = 0, system_free = 0;
  std::string best_root;
  for (const Volume& volume : volumes) {
    if (!volume.fixed || !volume.space_known) continue;
    uint64_t free = volume.available;
    trace().log(Log_Manager::LM_ERROR, "utils::select_container_path: [disk = %s free size = %s MB].\n", volume.root.c_str(),
          megabytes(free).c_str());
    if (same_volume(volumes, volume.root, system_folder)) {
      system_free = free;
      if (free <= system_reserve) continue;
      free -= system_reserve;
    }
    if (free > best_free) {
      best_free = free;
      best_root = volume.root;
    }
  }

  uint64_t granted = required;
  for (;;) {
    if (best_free > granted + kContainerMargin) {
      path = best_root;
      break;
    }
    if (system_free > granted + kContainerMargin) {
      path = system_folder;
      break;
    }
    granted >>= 1;
    if (granted <= kContainerMargin) break;
  }

  if (path.empty()) {
    path = fallback_folder();
    trace().log(Log_Manager::LM_DEBUG, "utils::select_container_path: no drive matched,select working directory as default[PATH = %s].\n",
          path.c_str());
  }

  if (same_volume(volumes, system_folder, path)) {
    path = get_user_data_path(true);
    trace().log(Log_Manager::LM_DEBUG, "utils::select_container_path: system selected, use get_user_data_path [PATH = %s].\n",
          path.c_str());
  } else if (same_volume(volumes, program_folder, path)) {
    path = path_join(program_folder_holder(program_folder), kContainerName);
    trace().log(Log_Manager::LM_DEBUG, "utils::select_container_path: working directory [PATH = %s].\n", path.c_str());
  } else {
    path = path_join(path, kContainerName);
    trace().log(Log_Manager::LM_DEBUG, "utils::select_container_path: disk root [PATH = %s].\n", path.c_str());
  }

  if (ensure_directory_path(path) < 0 || !is_writable(path)) {
    path = get_user_data_path(true);
    trace().log(Log_Manager::LM_DEBUG, "utils::select_container_path: get user data path[PATH = %s].\n", path.c_str());
    if (ensure_directory_path(path) < 0) {
      granted = 0;
      trace().log(Log_Manager::LM_ERROR, "utils::select_container_path: ensure_directory_path failed,[PATH = %s size = %s MB].\n",
            path.c_str(), megabytes(granted).c_str());
    }
  }
  trace().log(Log_Manager::LM_DEBUG, "utils::select_container_path: [PATH = %s size = %s MB].\n", path.c_str(),
        megabytes(granted).c_str());
  return granted;
}

std::string next_cache_file_name(const std::string& folder) {
  for (int n = 0; n < 3000; ++n) {
    std::string candidate = path_join(folder, "cache_" + std::to_string(n) + ".dat");
    struct stat st {};
    if (::lstat(candidate.c_str(), &st) != 0) return candidate;
  }
  return std::string();
}

int migrate_disk_cache(const std::string& old_folder, const std::string& new_folder) {
  std::string from = old_folder.find("/palvodisk") == std::string::npos ? path_join(old_folder, "palvodisk") : old_folder;
  std::string to = new_folder.find("/palvodisk") == std::string::npos ? path_join(new_folder, "palvodisk") : new_folder;
  ensure_directory_path(to);
  if (!is_directory(from) || !is_directory(to) || same_file(from, to)) return 0;

  const bool one_volume = same_volume(current_volumes(), from, to);
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(from.c_str())) {
    while (struct dirent* d = ::readdir(dir)) {
      struct stat st {};
      if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
          std::string(d->d_name).find(".dat") != std::string::npos) {
        names.push_back(d->d_name);
      }
    }
    ::closedir(dir);
  }
  for (const std::string& name : names) {
    std::string file = path_join(from, name);
    if (one_volume) {
      std::string target = next_cache_file_name(to);
      if (!target.empty()) move_file(file, target);
    } else {
      remove_path(file);
    }
  }

  std::string recorded = to;
  size_t cut = recorded.find("/zebdisk");
  if (cut == std::string::npos) cut = recorded.find("/palvodisk");
  if (cut != std::string::npos) recorded.resize(cut);
  RegEdit key(HKEY_CURRENT_USER, L"Software\\Palvo\\ZebVov", false);
  if (key.is_open()) key.write_string(L"CachePath", utf8_to_wstring(recorded));
  return 0;
}

}  // namespace qx::utils
