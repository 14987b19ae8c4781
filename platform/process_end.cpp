#include "platform/process_end.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/guarded_call.h"

namespace qx::platform {
namespace {

// The work, in trace lines of a fault.
constexpr char kEndWorkName[] = "ProcessEnd";

struct EndWork {
  std::mutex lock;
  std::vector<void (*)()> pending;
};

EndWork& end_work() {
  static EndWork* work = new EndWork;  // still needed by the exit handlers of other objects
  return *work;
}

}  // namespace

void at_process_end(void (*work)()) {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(run_process_end_work); });
  EndWork& w = end_work();
  std::lock_guard<std::mutex> guard(w.lock);
  w.pending.push_back(work);
}

void run_process_end_work() noexcept {
  // It runs where nothing may be thrown (an exit handler, a stop signal's way out): a piece that
  // fails is traced, and the rest still runs.
  run_traced(kEndWorkName, [] {
    EndWork& w = end_work();
    for (;;) {
      void (*work)() = nullptr;
      {
        std::lock_guard<std::mutex> guard(w.lock);
        if (w.pending.empty()) return;
        work = w.pending.back();
        w.pending.pop_back();
      }
      run_traced(kEndWorkName, work);
    }
  });
}

}  // namespace qx::platform
