#pragma once
// Code that nothing may be thrown out of (a thread's body, a callback from a C library) runs
// guarded: what it throws is caught and traced as "PALVO::THREAD::<name> failed: <what>", and
// the caller learns that it failed and tells the owner. framework/system/guarded_thread.h builds
// the program's threads on this; platform/ uses it directly.
//
// Handling a fault allocates nothing: memory running out is one of the faults it handles.

#include <cstddef>
#include <utility>

namespace qx::platform {

// What an exception said, cut to a fixed length.
class ExceptionText {
 public:
  static constexpr size_t kCapacity = 512;
  const char* c_str() const noexcept { return text_; }

 private:
  friend ExceptionText current_exception_text() noexcept;
  char text_[kCapacity] = "";
};

// What the exception being handled says. Only inside a catch block.
ExceptionText current_exception_text() noexcept;

// Traces the exception being handled as the fault of `name` and returns what it said. Only
// inside a catch block.
ExceptionText trace_fault(const char* name) noexcept;

// Runs `body`; a throw is traced under `name`, and `fault`, when given, receives what it said.
// Returns whether the body ended normally.
template <typename Body>
bool run_traced(const char* name, Body&& body, ExceptionText* fault = nullptr) noexcept {
  try {
    std::forward<Body>(body)();
    return true;
  } catch (...) {
    const ExceptionText what = trace_fault(name);
    if (fault != nullptr) *fault = what;
    return false;
  }
}

// For a C library's callback that answers with a value: what `body` returns, or, when it threw
// (traced under `name`), `failed`, the answer by which the library takes the call as failed.
template <typename Result, typename Body>
Result call_traced(const char* name, Result failed, Body&& body) noexcept {
  Result result = failed;
  run_traced(name, [&] { result = std::forward<Body>(body)(); });
  return result;
}

}  // namespace qx::platform
