#pragma once
// The system's version and bitness as the usage reports name them, and the account's rights.

#include <functional>
#include <mutex>
#include <string>

#include "framework/common/singleton.h"

namespace qx::utils {

// The prefix the usage-report service expects before the version ("win_6.1").
constexpr const char kOsVersionPrefix[] = "win_";

class Os_Info {
 public:
  // The system's version text ("6.1.0-13-amd64"); "" when unknown.
  using VersionSource = std::function<std::string()>;

  Os_Info();
  explicit Os_Info(VersionSource source);

  // "win_" and the version before its last "." when it holds at least two dots ("win_6.1"),
  // else "win_unknown". The reports keep the "win_" prefix their service expects. Computed once
  // per object (the source is asked once, also when it fails); init_com has nothing to do here.
  std::string os_version(bool init_com = false);
  // "64" on a 64-bit system, else "32".
  std::string os_bits() const;

 private:
  std::mutex lock_;
  VersionSource source_;
  std::string cached_;
};

// The kernel's release text (uname).
std::string system_version_text();

// True for a 32-bit process on a 64-bit system.
bool is_wow64();
// True when the user may act as administrator: the superuser, or a member of "sudo", "wheel" or "admin".
bool is_admin_account();
// True when the process has administrator rights now (effective user 0).
bool is_running_as_admin();
// 2 full (administrator rights now), 3 limited (an administrator account without them), 1 default.
int elevation_type();
// "default", "full", "limited" or "unknown".
const char* elevation_type_name(int type);
// Refused: this program never powers the machine off. Always -1.
int shutdown_system();

}  // namespace qx::utils
