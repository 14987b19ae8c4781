#include "tests/support/test_env.h"

#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "platform/trace_sink.h"

namespace palvo::test {

std::string command_output(const std::string& command, int* status) {
  std::string out;
  int ended = -1;
  if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
    char piece[4096];
    for (size_t n; (n = std::fread(piece, 1, sizeof piece, pipe)) > 0;) out.append(piece, n);
    ended = ::pclose(pipe);
  }
  if (status != nullptr) *status = ended != -1 && WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
  return out;
}

pid_t ended_process_id() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

ChildEnd run_in_traced_child(const std::function<void()>& body) {
  ChildEnd end;
  int trace[2];
  if (::pipe(trace) != 0) return end;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(trace[0]);
    const int out = trace[1];
    qx::platform::set_trace_hook([out](std::string_view text) { (void)!::write(out, text.data(), text.size()); });
    body();
    ::_exit(0);
  }
  ::close(trace[1]);
  char piece[256];
  for (ssize_t n; (n = ::read(trace[0], piece, sizeof piece)) > 0;) end.trace.append(piece, static_cast<size_t>(n));
  ::close(trace[0]);
  if (child > 0) ::waitpid(child, &end.status, 0);
  return end;
}

StderrCapture::StderrCapture(std::string path) : path_(std::move(path)) {
  saved_ = ::dup(2);
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ::dup2(fd, 2);
  ::close(fd);
}

StderrCapture::~StderrCapture() { restore(); }

std::string StderrCapture::text() {
  restore();
  std::ifstream in(path_);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

void StderrCapture::restore() {
  if (saved_ < 0) return;
  ::dup2(saved_, 2);
  ::close(saved_);
  saved_ = -1;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/palvo-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() { remove_tree(path_); }

void remove_tree(const std::string& path) {
  ::nftw(
      path.c_str(),
      [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p) == 0 ? 0 : 0; }, 16,
      FTW_DEPTH | FTW_PHYS);
}

TraceCapture::TraceCapture() {
  qx::platform::set_trace_hook([this](std::string_view text) {
    std::lock_guard<std::mutex> guard(lock_);
    text_.append(text);
  });
}

TraceCapture::~TraceCapture() { qx::platform::set_trace_hook(nullptr); }

std::string TraceCapture::text() const {
  std::lock_guard<std::mutex> guard(lock_);
  return text_;
}

std::vector<std::string> TraceCapture::lines() const {
  std::vector<std::string> out;
  std::istringstream in(text());
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

FixedTrace::FixedTrace() {
  previous_ = qx::platform::set_trace_hook([this](std::string_view text) {
    const size_t n = std::min(text.size(), sizeof text_ - 1 - length_);
    std::memcpy(text_ + length_, text.data(), n);
    length_ += n;
  });
}

FixedTrace::~FixedTrace() { qx::platform::set_trace_hook(std::move(previous_)); }

}  // namespace palvo::test
