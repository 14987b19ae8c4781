#include "platform/trace_sink.h"

#include "platform/fd_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace qx::platform {
namespace {

struct Sink {
  std::mutex lock;
  bool to_stderr = false;
  int file = -1;
  TraceHook hook;

  Sink() { load(); }

  void load() {
    if (file >= 0) ::close(file);
    file = -1;
    const char* flag = std::getenv("PALVO_TRACE");
    to_stderr = flag != nullptr && *flag != '\0' && std::string_view(flag) != "0";
    if (const char* path = std::getenv("PALVO_TRACE_FILE"); path != nullptr && *path != '\0')
      file = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }
};

// Leaked on purpose: threads may still trace while static objects are destroyed at exit.
Sink& sink() {
  static Sink* instance = new Sink;
  return *instance;
}

}  // namespace

void trace_write(std::string_view text) noexcept {
  // Faults are told here, also while memory runs out: a line the sink cannot take (at its first
  // use, or in a hook that fails) is lost rather than thrown at whoever tells it.
  try {
    Sink& s = sink();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.to_stderr) write_all(STDERR_FILENO, text);
    if (s.file >= 0) write_all(s.file, text);
    if (s.hook) s.hook(text);
  } catch (...) {
  }
}

void reload_trace_settings() {
  Sink& s = sink();
  std::lock_guard<std::mutex> guard(s.lock);
  s.load();
}

TraceHook set_trace_hook(TraceHook hook) {
  Sink& s = sink();
  std::lock_guard<std::mutex> guard(s.lock);
  TraceHook previous = std::move(s.hook);
  s.hook = std::move(hook);
  return previous;
}

}  // namespace qx::platform
