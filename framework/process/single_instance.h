#pragma once
// The single-instance guard: one named mutex per program name, held from start-up until the main
// window goes away (or the process dies, when the kernel drops it).

#include <memory>
#include <string>

#include "framework/common/singleton.h"
#include "platform/named_mutex.h"

namespace qx::utils {

class SingleInstance : public qx::common::Singleton<SingleInstance> {
 public:
  // folder is not used; it stays for the callers' sake.
  // 0 when this process now holds the mutex of that name; -1 when another holder exists or it
  // cannot be made.
  int create(const std::string& folder, const std::string& name);
  // Drops the held mutex, if any. Always 0.
  int release(const std::string& folder, const std::string& name);
  // 0 when a holder of that name exists (this process included), -1 when none does.
  int probe(const std::string& folder, const std::string& name);

 private:
  std::unique_ptr<qx::platform::NamedMutex> mutex_;
};

}  // namespace qx::utils
