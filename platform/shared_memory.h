#pragma once
// Named shared memory between the processes of one user session: POSIX shared memory whose name
// holds the user id and a digest of the session's runtime folder, so sessions never meet.
// Objects are created 0600 and must belong to us; descriptors are close-on-exec.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qx::platform {

class SharedMemory {
 public:
  SharedMemory() = default;
  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  // Opens the existing object `name` (a plain object name) and maps `size` bytes. Returns 0, or
  // -errno: ENOENT when absent, EACCES when it is not ours, EINVAL when it is smaller than
  // `size` and cannot be grown (read-only).
  int open_existing(const std::string& name, size_t size, bool writable);
  // As open_existing, for an object given by its system name (one of own_system_names).
  int open_system_name(const std::string& system_name, size_t size, bool writable);
  // Creates the object, or opens it when someone created it first (*created tells which).
  int create(const std::string& name, size_t size, bool* created);
  void close();

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool writable() const { return writable_; }

  // Removes the name of the object this holds (as it was when opened); the mapping stays valid.
  // 0 or -errno.
  int remove_name() const;
  // Removes the name; mappings stay valid until closed. 0 or -errno.
  static int remove(const std::string& name);
  // The system name of an object ("/palvo-<uid>-<session>-<name>"); "" for an unusable name.
  static std::string system_name(const std::string& name);
  // The system names of this user's objects in every session.
  static std::vector<std::string> own_system_names();
  // Removes an object by its system name; only this user's names are accepted. 0 or -errno.
  static int remove_system_name(const std::string& system_name);

 private:
  int map(int fd, size_t size, bool writable);

  std::string system_name_;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool writable_ = false;
};

}  // namespace qx::platform
