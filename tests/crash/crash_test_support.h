#pragma once
// Runs the crash helper program in a folder of its own and reads what the crash left behind.

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_env.h"

extern char** environ;

namespace palvo::test {

inline std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool file_exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

inline unsigned file_mode(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// "key=value&..." in order.
inline std::vector<std::pair<std::string, std::string>> split_query(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, '&')) {
    size_t eq = item.find('=');
    if (eq == std::string::npos) pairs.emplace_back(item, "");
    else pairs.emplace_back(item.substr(0, eq), item.substr(eq + 1));
  }
  return pairs;
}

class CrashRun {
 public:
  // The data folder and the record folder lie in a fresh temporary folder.
  CrashRun() : data_(dir_.file("data")), records_(dir_.file("records")) {
    ::mkdir(data_.c_str(), 0700);
    ::mkdir(records_.c_str(), 0700);
  }

  const std::string& data() const { return data_; }
  const std::string& records() const { return records_; }
  std::string feedback() const { return data_ + "/palvo/feedback"; }
  std::string log_path() const { return feedback() + "/crash_log.zip"; }
  std::string dump_path() const { return feedback() + "/crash_minidump.zip"; }
  std::string temp(const std::string& name) const { return dir_.file(name); }

  // Starts program with one argument, environment: ours with the data and record folders
  // replaced, plus `extra` ("NAME=value").
  pid_t start(const std::string& program, const std::string& mode, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry = *e;
      if (entry.rfind("XDG_DATA_HOME=", 0) == 0 || entry.rfind("CRASH_HELPER_", 0) == 0) continue;
      env.push_back(entry);
    }
    env.push_back("XDG_DATA_HOME=" + data_);
    env.push_back("CRASH_HELPER_RECORD_DIR=" + records_);
    for (const auto& e : extra) env.push_back(e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program_copy = program, mode_copy = mode;
    char* argv[] = {program_copy.data(), mode_copy.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    return pid;
  }

  // The wait status; -1 when the program did not end within the limit (it is killed then).
  static int wait(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) return status;
      if (done < 0) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
  }

  int run(const std::string& program, const std::string& mode, const std::vector<std::string>& extra = {}) {
    pid_t pid = start(program, mode, extra);
    return pid < 0 ? -1 : wait(pid);
  }

  // Argument vectors of every relaunched process, waiting up to `settle` for `expected` of them.
  std::vector<std::vector<std::string>> relaunches(size_t expected,
                                                  std::chrono::milliseconds settle = std::chrono::seconds(5)) const {
    auto end = std::chrono::steady_clock::now() + settle;
    std::vector<std::vector<std::string>> found;
    do {
      found.clear();
      if (DIR* dir = ::opendir(records_.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
          std::string name = entry->d_name;
          if (name.rfind("relaunch_", 0) != 0 || name.find(".part") != std::string::npos) continue;
          std::string text = read_whole(records_ + "/" + name);
          std::vector<std::string> args;
          size_t start = 0;
          for (size_t nul; (nul = text.find('\0', start)) != std::string::npos; start = nul + 1) {
            args.push_back(text.substr(start, nul - start));
          }
          found.push_back(args);
        }
        ::closedir(dir);
      }
      if (found.size() >= expected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return found;
  }

 private:
  TempDir dir_;
  std::string data_;
  std::string records_;
};

}  // namespace palvo::test
