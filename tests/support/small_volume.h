#pragma once
// A small file system of the test's own, for full disks: a tmpfs of a given size mounted on a
// fresh temporary folder and unmounted (with everything on it) at the end. Mounting needs root,
// as the tests have on CI, or a user namespace of the test's own (user_namespace.h); where it is
// refused, available() is false and why() says so.

#include <cstdint>
#include <string>

#include "tests/support/test_env.h"

namespace palvo::test {

class SmallVolume {
 public:
  explicit SmallVolume(int64_t bytes);
  ~SmallVolume();
  SmallVolume(const SmallVolume&) = delete;
  SmallVolume& operator=(const SmallVolume&) = delete;

  bool available() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return folder_.path(); }
  std::string file(const std::string& name) const { return folder_.file(name); }
  int64_t free_bytes() const;
  // Takes every free byte with a file of its own; the bytes written.
  int64_t fill(const std::string& name = "filler") const;
  // Takes all but about `left` free bytes (to the file system's block) with the file "filler";
  // the bytes it holds.
  int64_t fill_leaving(int64_t left) const;

 private:
  TempDir folder_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace palvo::test
