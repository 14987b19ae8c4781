#include "crash/crash_symbolizer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "crash/process_maps.h"

extern char** environ;

namespace qx::net {

namespace {

constexpr size_t kFrameAddressDigits = 16;
constexpr size_t kMaxToolOutput = 1 << 20;
constexpr std::chrono::seconds kToolTimeLimit(10);

struct Frame {
  size_t line_start = 0;
  size_t line_end = 0;  // the "\n"
  uint64_t address = 0;
  std::string module_path;
  std::string module_name;
  uint64_t lookup = 0;  // the address as the module's file sees it
  std::string function;
  std::string file;
  int line = 0;
};

bool parse_frame_address(const std::string& line, uint64_t& address) {
  if (line.size() < kFrameAddressDigits + 2 || line.compare(kFrameAddressDigits, 2, " (") != 0) return false;
  address = 0;
  for (size_t i = 0; i < kFrameAddressDigits; ++i) {
    char c = line[i];
    int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    address = (address << 4) | static_cast<uint64_t>(digit);
  }
  return true;
}

// Executables built without position independence keep their link-time addresses.
bool is_fixed_address_executable(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char header[18] = {};
  bool fixed = ::read(fd, header, sizeof header) == static_cast<ssize_t>(sizeof header) &&
               std::memcmp(header, "\x7f" "ELF", 4) == 0 && header[16] == 2 && header[17] == 0;
  ::close(fd);
  return fixed;
}

// Runs addr2line over one module; two output lines per address (function, file:line).
std::vector<std::string> run_addr2line(const std::string& module, const std::vector<uint64_t>& addresses) {
  std::vector<std::string> args = {"addr2line", "-f", "-C", "-e", module};
  for (uint64_t a : addresses) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(a));
    args.push_back(text);
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  int spawned = ::posix_spawnp(&pid, "addr2line", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  std::string output;
  if (spawned == 0) {
    // A tool that hangs must not hold up the report: it gets a fixed time, then it is ended.
    auto end = std::chrono::steady_clock::now() + kToolTimeLimit;
    char block[4096];
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      struct pollfd ready {pipe_fds[0], POLLIN, 0};
      if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
        ::kill(pid, SIGKILL);
        output.clear();
        break;
      }
      ssize_t n = ::read(pipe_fds[0], block, sizeof block);
      if (n <= 0 || output.size() >= kMaxToolOutput) break;
      output.append(block, static_cast<size_t>(n));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  ::close(pipe_fds[0]);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = output.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(output.substr(start, nl - start));
  }
  return lines;
}

void read_location(const std::string& text, Frame& frame) {
  std::string location = text.substr(0, text.find(" (discriminator"));
  size_t colon = location.rfind(':');
  if (colon == std::string::npos || location.compare(0, 2, "??") == 0) return;
  int line = std::atoi(location.c_str() + colon + 1);
  if (line <= 0) return;
  frame.file = location.substr(0, colon);
  frame.line = line;
}

}  // namespace

std::string symbolize_stack_text(const std::string& text, const CrashDump& dump) {
  if (dump.maps.empty()) return text;
  std::vector<Frame> frames;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) break;
    Frame frame;
    if (!parse_frame_address(text.substr(pos, end - pos), frame.address)) break;
    frame.line_start = pos;
    frame.line_end = end;
    frames.push_back(frame);
    pos = end + 1;
  }

  std::map<std::string, std::vector<size_t>> by_module;
  for (size_t i = 0; i < frames.size(); ++i) {
    Frame& f = frames[i];
    // Behind the first frame the addresses are return addresses: look up the call before them.
    uint64_t probe = i == 0 ? f.address : f.address - 1;
    MapEntry entry;
    if (!find_mapping(dump.maps.data(), dump.maps.size(), probe, entry) || entry.path == nullptr) continue;
    f.module_path.assign(entry.path, entry.path_len);
    size_t name_len = 0;
    const char* name = base_name(entry.path, entry.path_len, name_len);
    f.module_name.assign(name, name_len);
    uint64_t base = module_base(dump.maps.data(), dump.maps.size(), entry);
    f.lookup = is_fixed_address_executable(f.module_path) ? probe : probe - base;
    by_module[f.module_path].push_back(i);
  }
  for (const auto& [module, indexes] : by_module) {
    std::vector<uint64_t> addresses;
    for (size_t i : indexes) addresses.push_back(frames[i].lookup);
    std::vector<std::string> lines = run_addr2line(module, addresses);
    if (lines.size() != 2 * indexes.size()) continue;
    for (size_t k = 0; k < indexes.size(); ++k) {
      Frame& f = frames[indexes[k]];
      if (lines[2 * k] != "??") f.function = lines[2 * k];
      read_location(lines[2 * k + 1], f);
    }
  }

  std::string out;
  size_t copied = 0;
  for (const Frame& f : frames) {
    out.append(text, copied, f.line_start - copied);
    if (f.line > 0) {
      out += f.file + " (" + std::to_string(f.line) + "): " + f.function;
    } else {
      out.append(text, f.line_start, f.line_end - f.line_start);
      out += f.function;
    }
    copied = f.line_end;
  }
  out.append(text, copied, std::string::npos);
  return out;
}

}  // namespace qx::net
