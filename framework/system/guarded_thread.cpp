#include "framework/system/guarded_thread.h"

#include <utility>

#include "framework/common/debug_trace.h"
#include "framework/system/system_helpers.h"
#include "platform/guarded_call.h"

namespace qx::utils {

bool run_guarded(const char* name, const std::function<void()>& body, const ThreadFault& on_fault) {
  set_thread_name(0, name);
  qx::platform::ExceptionText what;
  if (qx::platform::run_traced(name, body, &what)) return true;
  if (on_fault) {
    try {
      on_fault(what.c_str());
    } catch (...) {
      debug_trace("PALVO::THREAD::%s: telling its owner failed too: %s\n", name, current_exception_text().c_str());
    }
  }
  return false;
}

std::thread start_guarded_thread(const char* name, std::function<void()> body, ThreadFault on_fault) {
  return std::thread([name, body = std::move(body), on_fault = std::move(on_fault)] {
    run_guarded(name, body, on_fault);
  });
}

}  // namespace qx::utils
