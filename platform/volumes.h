#pragma once
// Mounted volumes, the counterpart of drive letters. A volume is "fixed" when it sits on a block
// device that is neither removable nor reached over a network; the volume of "/" is the system
// volume and always counts as fixed. Tests install their own provider.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qx::platform {

struct Volume {
  std::string root;            // mount point with a trailing "/"
  bool fixed = false;
  bool space_known = false;    // false when statvfs failed
  uint64_t available = 0;      // bytes available to the caller
};

class VolumeProvider {
 public:
  virtual ~VolumeProvider() = default;
  // Every mounted volume, in mount order.
  virtual std::vector<Volume> volumes() const = 0;
};

// Reads /proc/self/mountinfo, /sys/dev/block/<major>:<minor> (removable flag) and statvfs.
class MountInfoVolumes : public VolumeProvider {
 public:
  std::vector<Volume> volumes() const override;
};

// The provider in use (the real one unless a test installed another); thread-safe.
std::shared_ptr<VolumeProvider> volume_provider();
// Installs a provider; null restores the real one.
void set_volume_provider(std::shared_ptr<VolumeProvider> provider);

// The volume holding path: the one whose root is the longest prefix of it. Null when path is
// not absolute or nothing matches.
const Volume* volume_of(const std::vector<Volume>& volumes, const std::string& path);

// Turns a mountinfo field's octal escapes ("\040" for a blank) back into bytes.
std::string unescape_mount_field(const std::string& field);

}  // namespace qx::platform
