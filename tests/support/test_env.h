#pragma once
// Shared test fixtures: temporary folders, an isolated user environment and trace capture.

#include <sys/types.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/trace_sink.h"

namespace palvo::test {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Gives an environment variable back as it found it, set or not, whatever the test set it to
// meanwhile: later tests in the same process see the process's own value.
class ScopedEnv {
 public:
  explicit ScopedEnv(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) saved_ = value;
  }
  ~ScopedEnv() {
    if (saved_)
      ::setenv(name_, saved_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// Removes a tree without following symbolic links.
void remove_tree(const std::string& path);

// Every line written through the trace sink while this object lives.
class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  std::vector<std::string> lines() const;
  std::string text() const;

 private:
  mutable std::mutex lock_;
  std::string text_;
};

// Every line written through the trace sink while this object lives, kept in a buffer of its own
// that takes them without memory: for what is traced while memory runs out. Read it once nothing
// traces any more.
class FixedTrace {
 public:
  FixedTrace();
  ~FixedTrace();
  FixedTrace(const FixedTrace&) = delete;
  FixedTrace& operator=(const FixedTrace&) = delete;
  std::string text() const { return std::string(text_, length_); }

 private:
  qx::platform::TraceHook previous_;
  char text_[4096] = {};
  size_t length_ = 0;
};

// What is written to this process's stderr (descriptor 2) while it lives, kept in `path`.
class StderrCapture {
 public:
  explicit StderrCapture(std::string path);
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  // Ends the capture and returns what was written.
  std::string text();

 private:
  void restore();
  std::string path_;
  int saved_ = -1;
};

// What a shell command printed (stdout and stderr); its exit status goes to `status` when given
// (-1 when it did not exit).
std::string command_output(const std::string& command, int* status = nullptr);

// A process id that no process holds now: a child that has ended and been reaped.
pid_t ended_process_id();

// How a child process ended, and every text it traced: for what only shows as a process ends.
struct ChildEnd {
  int status = -1;  // as waitpid gives it
  std::string trace;
};
// Runs `body` in a forked child, which then exits with 0 unless the body ended it otherwise.
ChildEnd run_in_traced_child(const std::function<void()>& body);

// The temporary home that the test main set up for this process (HOME, XDG_* and PALVO_* point
// below it, so no test touches the real user's data).
const std::string& isolated_home();

}  // namespace palvo::test
