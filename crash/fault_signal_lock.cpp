// The lock on the fault signals' actions: the process's own sigaction and signal run before the
// C library's in symbol lookup, so a library that installs its own fault handler after ours
// cannot take the crash reports away once the lock is on.

#include <dlfcn.h>

#include <atomic>
#include <cerrno>

#include "crash/fault_signals.h"
#include "platform/sanitizer_build.h"

namespace qx::net {
namespace {

std::atomic<bool> g_locked{false};

using SigactionFunction = int (*)(int, const struct sigaction*, struct sigaction*);
using SignalFunction = sighandler_t (*)(int, sighandler_t);

#if PALVO_SANITIZER_BUILD
SigactionFunction real_sigaction() { return &::sigaction; }
#else
SigactionFunction real_sigaction() {
  static const SigactionFunction function = reinterpret_cast<SigactionFunction>(::dlsym(RTLD_NEXT, "sigaction"));
  return function;
}

SignalFunction real_signal() {
  static const SignalFunction function = reinterpret_cast<SignalFunction>(::dlsym(RTLD_NEXT, "signal"));
  return function;
}
#endif

}  // namespace

bool is_fault_signal(int signal) {
  for (int fault : kFaultSignals)
    if (fault == signal) return true;
  return false;
}

int set_fault_action(int signal, const struct sigaction* action, struct sigaction* previous) {
  SigactionFunction function = real_sigaction();
  if (function == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return function(signal, action, previous);
}

void lock_fault_actions() {
  real_sigaction();  // resolved now, never first inside a signal handler
  g_locked.store(true);
}

}  // namespace qx::net

#if !PALVO_SANITIZER_BUILD

extern "C" int sigaction(int signal, const struct sigaction* action, struct sigaction* previous) noexcept {
  const bool locked = action != nullptr && qx::net::g_locked.load() && qx::net::is_fault_signal(signal);
  return qx::net::set_fault_action(signal, locked ? nullptr : action, previous);
}

extern "C" sighandler_t signal(int signal, sighandler_t handler) noexcept {
  if (qx::net::g_locked.load() && qx::net::is_fault_signal(signal)) {
    struct sigaction current {};
    if (qx::net::set_fault_action(signal, nullptr, &current) != 0) return SIG_ERR;
    return current.sa_handler;
  }
  qx::net::SignalFunction function = qx::net::real_signal();
  if (function == nullptr) {
    errno = ENOSYS;
    return SIG_ERR;
  }
  return function(signal, handler);
}

#endif
