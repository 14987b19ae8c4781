#include "platform/guarded_call.h"

#include <exception>

#include "platform/trace_sink.h"

namespace qx::platform {

std::string current_exception_text() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an exception of no standard type";
  }
}

std::string trace_fault(const char* name) {
  std::string what = current_exception_text();
  trace_write(std::string("PALVO::THREAD::") + name + " failed: " + what + "\n");
  return what;
}

}  // namespace qx::platform
