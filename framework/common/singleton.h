#pragma once
// Process-wide single objects. Each type T has one holder {owns, ptr}; `instance` builds a
// function-local static T on first use and installs it as not owned. The first use is
// thread-safe (the static's construction is, and the holder is atomic).

#include <atomic>
#include <mutex>
#include <type_traits>

namespace qx::common {

// A type whose late users may outlive static destruction (the log) specialises this to true:
// its object is then built on the heap and never destroyed.
template <typename T>
struct SingletonLeaksAtExit : std::false_type {};

template <typename T>
class Singleton {
 public:
  static T* instance() {
    Holder& h = holder();
    if (T* current = h.ptr.load(std::memory_order_acquire)) return current;
    T* object = build();
    std::lock_guard<std::mutex> guard(h.lock);
    if (h.ptr.load() == nullptr) install_locked(h, object, false);
    return h.ptr.load();
  }

  // Deletes an owned previous object, then installs p.
  static void set_instance(T* p, bool owns) {
    Holder& h = holder();
    std::lock_guard<std::mutex> guard(h.lock);
    install_locked(h, p, owns);
  }

  static T* get() { return holder().ptr.load(std::memory_order_acquire); }

  static void release() { set_instance(nullptr, false); }

 private:
  struct Holder {
    std::mutex lock;
    bool owns = true;
    std::atomic<T*> ptr{nullptr};
    // The holders are released at exit, after the objects built on first use are gone.
    ~Holder() { install_locked(*this, nullptr, false); }
  };

  static void install_locked(Holder& h, T* p, bool owns) {
    T* old = h.ptr.exchange(nullptr, std::memory_order_acq_rel);
    if (old != nullptr && h.owns) delete old;
    h.owns = owns;
    h.ptr.store(p, std::memory_order_release);
  }

  static T* build() {
    if constexpr (SingletonLeaksAtExit<T>::value) {
      static T* object = new T;
      return object;
    } else {
      static T object;
      return &object;
    }
  }

  static Holder& holder() {
    static Holder h;
    return h;
  }
};

}  // namespace qx::common
