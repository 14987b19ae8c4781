#include "framework/process/single_instance.h"

namespace qx::utils {

int SingleInstance::create(const std::string& /*folder*/, const std::string& name) {
  if (mutex_ && mutex_->name() == name) return 0;
  auto mutex = std::make_unique<qx::platform::NamedMutex>(name);
  if (!mutex->try_lock()) return -1;
  mutex_ = std::move(mutex);
  return 0;
}

int SingleInstance::release(const std::string& /*folder*/, const std::string& /*name*/) {
  mutex_.reset();
  return 0;
}

int SingleInstance::probe(const std::string& /*folder*/, const std::string& name) {
  return qx::platform::NamedMutex::is_held(name) ? 0 : -1;
}

}  // namespace qx::utils
