#include "platform/volumes.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <fstream>
#include <mutex>
#include <sstream>

namespace qx::platform {
namespace {

bool is_network_type(const std::string& type) {
  static const char* const kNetwork[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs",
                                         "9p", "ceph", "glusterfs", "fuse.glusterfs", "afs", "davfs", "ncpfs"};
  for (const char* n : kNetwork) {
    if (type == n) return true;
  }
  return false;
}

// The removable flag of the disk that holds a block device (a partition's parent disk).
bool is_removable(const std::string& major_minor) {
  std::string base = "/sys/dev/block/" + major_minor;
  for (const char* file : {"/removable", "/../removable"}) {
    std::ifstream in(base + file);
    int flag = 0;
    if (in >> flag) return flag != 0;
  }
  return false;
}

std::mutex g_lock;
std::shared_ptr<VolumeProvider> g_provider;

}  // namespace

std::string unescape_mount_field(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::vector<Volume> MountInfoVolumes::volumes() const {
  std::vector<Volume> result;
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::istringstream fields(line);
    std::string id, parent, major_minor, root, mount_point;
    fields >> id >> parent >> major_minor >> root >> mount_point;
    size_t dash = line.find(" - ");
    if (mount_point.empty() || dash == std::string::npos) continue;
    std::istringstream tail(line.substr(dash + 3));
    std::string type, source;
    tail >> type >> source;

    Volume v;
    v.root = unescape_mount_field(mount_point);
    struct stat st {};
    if (::stat(v.root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;  // a file bound over a file
    if (v.root.back() != '/') v.root += '/';
    bool block = source.compare(0, 5, "/dev/") == 0 && major_minor.compare(0, 2, "0:") != 0;
    v.fixed = v.root == "/" || (block && !is_network_type(type) && !is_removable(major_minor));
    struct statvfs vfs {};
    if (::statvfs(v.root.c_str(), &vfs) == 0) {
      v.space_known = true;
      v.available = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    }
    result.push_back(v);
  }
  return result;
}

std::shared_ptr<VolumeProvider> volume_provider() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_provider) g_provider = std::make_shared<MountInfoVolumes>();
  return g_provider;
}

void set_volume_provider(std::shared_ptr<VolumeProvider> provider) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_provider = std::move(provider);
}

const Volume* volume_of(const std::vector<Volume>& volumes, const std::string& path) {
  if (path.empty() || path[0] != '/') return nullptr;
  std::string probe = path.back() == '/' ? path : path + "/";
  const Volume* best = nullptr;
  for (const Volume& v : volumes) {
    if (probe.compare(0, v.root.size(), v.root) == 0 && (best == nullptr || v.root.size() >= best->root.size())) {
      best = &v;  // a later mount on the same point hides an earlier one
    }
  }
  return best;
}

}  // namespace qx::platform
