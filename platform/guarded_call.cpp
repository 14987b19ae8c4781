#include "platform/guarded_call.h"

#include <cstdio>
#include <exception>
#include <string_view>

#include "platform/trace_sink.h"

namespace qx::platform {

ExceptionText current_exception_text() noexcept {
  const char* what = nullptr;
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "an exception of no standard type";
  }
  ExceptionText text;
  if (what == nullptr || std::snprintf(text.text_, sizeof text.text_, "%s", what) < 0)
    std::snprintf(text.text_, sizeof text.text_, "%s", "an exception whose text could not be read");
  return text;
}

ExceptionText trace_fault(const char* name) noexcept {
  const ExceptionText what = current_exception_text();
  char line[1024];
  const int length = std::snprintf(line, sizeof line, "PALVO::THREAD::%s failed: %s\n", name, what.c_str());
  if (length <= 0) return what;
  const size_t size = static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length) : sizeof line - 1;
  line[size - 1] = '\n';  // a line cut short still ends
  trace_write(std::string_view(line, size));
  return what;
}

}  // namespace qx::platform
