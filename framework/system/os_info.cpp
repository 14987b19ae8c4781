#include "framework/system/os_info.h"

#include <grp.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace qx::utils {
namespace {

bool machine_is_64_bit() {
  struct utsname info;
  if (::uname(&info) != 0) return sizeof(void*) == 8;
  return std::strstr(info.machine, "64") != nullptr || std::strcmp(info.machine, "s390x") == 0;
}

}  // namespace

Os_Info::Os_Info() : Os_Info(system_version_text) {}

Os_Info::Os_Info(VersionSource source) : source_(std::move(source)) {}

std::string Os_Info::os_version(bool /*init_com*/) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!cached_.empty()) return cached_;
  const std::string version = source_ ? source_() : std::string();
  const size_t first = version.find('.');
  const size_t last = version.rfind('.');
  std::string kept;
  if (first != std::string::npos && first != last) kept = version.substr(0, last);
  cached_ = kOsVersionPrefix + (kept.empty() ? std::string("unknown") : kept);
  return cached_;
}

std::string Os_Info::os_bits() const { return machine_is_64_bit() ? "64" : "32"; }

std::string system_version_text() {
  struct utsname info;
  return ::uname(&info) == 0 ? std::string(info.release) : std::string();
}

bool is_wow64() { return sizeof(void*) == 4 && machine_is_64_bit(); }

bool is_admin_account() {
  if (::geteuid() == 0 || ::getuid() == 0) return true;
  const int count = ::getgroups(0, nullptr);
  if (count < 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count) + 1);
  const int got = ::getgroups(count, groups.data());
  groups.resize(got < 0 ? 0 : static_cast<size_t>(got));
  groups.push_back(::getegid());
  for (const char* name : {"sudo", "wheel", "admin"}) {
    struct group entry;
    struct group* found = nullptr;
    char buffer[4096];
    if (::getgrnam_r(name, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) continue;
    for (gid_t g : groups) {
      if (g == found->gr_gid) return true;
    }
  }
  return false;
}

bool is_running_as_admin() { return ::geteuid() == 0; }

int elevation_type() {
  if (is_running_as_admin()) return 2;
  return is_admin_account() ? 3 : 1;
}

const char* elevation_type_name(int type) {
  switch (type) {
    case 1:
      return "default";
    case 2:
      return "full";
    case 3:
      return "limited";
    default:
      return "unknown";
  }
}

int shutdown_system() { return -1; }

}  // namespace qx::utils
