#pragma once
// A folder that takes no new file, even from root (as the tests run on CI): a read-only file
// system of the test's own (a tmpfs mounted read-only on a fresh temporary folder), or a folder
// marked immutable. Each needs a privilege (the mount, root or a user namespace of the test's own,
// user_namespace.h; the mark, root) and a file system that allows it; where that is refused,
// available() is false and why() says so. Everything is undone at the end.

#include <string>

#include "tests/support/test_env.h"

namespace palvo::test {

class UnwritableFolder {
 public:
  enum class Kind { read_only_mount, immutable };

  explicit UnwritableFolder(Kind kind);
  ~UnwritableFolder();
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;

  bool available() const { return ready_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return path_; }

 private:
  Kind kind_;
  TempDir base_;
  std::string path_;
  bool ready_ = false;
  std::string why_;
};

}  // namespace palvo::test
