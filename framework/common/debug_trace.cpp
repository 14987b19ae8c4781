#include "framework/common/debug_trace.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "platform/trace_sink.h"

void debug_trace(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n <= 0) return;
  size_t length = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
  qx::platform::trace_write(std::string_view(line, length));
}
