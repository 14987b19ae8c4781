#pragma once
// A re-entrant lock and the guard that holds it for a scope. The guard may let go early with
// unlock(); the lock is then never left a second time.

#include <mutex>

namespace qx::utils {

class Locker {
 public:
  Locker() = default;
  virtual ~Locker() = default;
  Locker(const Locker&) = delete;
  Locker& operator=(const Locker&) = delete;

  void enter() { mutex_.lock(); }
  void leave() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

class Lock_Guard {
 public:
  explicit Lock_Guard(Locker* locker) : locker_(locker) { locker_->enter(); }
  virtual ~Lock_Guard() { unlock(); }
  Lock_Guard(const Lock_Guard&) = delete;
  Lock_Guard& operator=(const Lock_Guard&) = delete;

  void unlock() {
    if (released_) return;
    locker_->leave();
    released_ = true;
  }

 private:
  Locker* locker_;
  bool released_ = false;
};

}  // namespace qx::utils
