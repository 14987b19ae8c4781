#include "platform/named_event.h"

#include <unordered_map>

namespace qx::platform {

Event::Event(bool manual_reset, bool initially_set) : manual_(manual_reset), signaled_(initially_set) {}

void Event::set() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    signaled_ = true;
  }
  if (manual_)
    changed_.notify_all();
  else
    changed_.notify_one();
}

void Event::reset() {
  std::lock_guard<std::mutex> guard(lock_);
  signaled_ = false;
}

bool Event::is_set() const {
  std::lock_guard<std::mutex> guard(lock_);
  return signaled_;
}

bool Event::wait(int timeout_ms) {
  std::unique_lock<std::mutex> guard(lock_);
  auto ready = [this] { return signaled_; };
  if (timeout_ms < 0) {
    changed_.wait(guard, ready);
  } else if (!changed_.wait_for(guard, std::chrono::milliseconds(timeout_ms), ready)) {
    return false;
  }
  if (!manual_) signaled_ = false;
  return true;
}

namespace {

struct Registry {
  std::mutex lock;
  std::unordered_map<std::string, std::weak_ptr<Event>> events;
};

// Leaked on purpose: handles may be released by static destructors after this would be gone.
Registry& registry() {
  static Registry* instance = new Registry;
  return *instance;
}

}  // namespace

EventHandle create_or_open_event(const std::string& name, bool manual_reset, bool* created) {
  if (name.empty()) {
    if (created) *created = true;
    return std::make_shared<Event>(manual_reset, false);
  }
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  std::weak_ptr<Event>& slot = r.events[name];
  if (EventHandle existing = slot.lock()) {
    if (created) *created = false;
    return existing;
  }
  // Drop the registry entry with the last handle so names do not accumulate.
  EventHandle event(new Event(manual_reset, false), [name](Event* e) {
    delete e;
    Registry& reg = registry();
    std::lock_guard<std::mutex> g(reg.lock);
    auto it = reg.events.find(name);
    if (it != reg.events.end() && it->second.expired()) reg.events.erase(it);
  });
  slot = event;
  if (created) *created = true;
  return event;
}

EventHandle open_event(const std::string& name) {
  if (name.empty()) return nullptr;
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.events.find(name);
  return it == r.events.end() ? nullptr : it->second.lock();
}

}  // namespace qx::platform
