#pragma once
// The framework's log. A line passes only when its level is in the level mask and goes only to
// the outputs named; the system sets neither, so every call returns -1 at once. `configure` is
// for tests and tools.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include <boost/asio/io_context.hpp>

#include "framework/common/debug_trace.h"
#include "framework/common/module.h"
#include "framework/common/singleton.h"

namespace qx::common {

class Log_Manager;
// Late loggers (threads ending at exit) must still find it.
template <>
struct SingletonLeaksAtExit<Log_Manager> : std::true_type {};

class Log_Manager : public Module, public Singleton<Log_Manager> {
 public:
  enum Level { LM_DEBUG = 1, LM_INFO = 2, LM_WARNING = 4, LM_ERROR = 8 };
  // Bits of the level argument that change how one line is handled.
  static constexpr int NO_PREFIX = 0x20;
  static constexpr int STDOUT_ONLY = 0x40;

  enum Output {
    STDOUT = 0x1,
    APPEND = 0x2,
    FILE = 0x4,
    SYSLOG = 0x8,
    DEBUGER = 0x10,
    MEM = 0x20,
    DEBUG_SERVER = 0x40,
    WRITER = 0x80,
    CUSTOM = 0x100,
  };
  enum Prefix { PREFIX_LEVEL = 0x1, PREFIX_TIME = 0x2, PREFIX_THREAD = 0x8 };

  static constexpr uint64_t kRotateBytes = 104857600;
  static constexpr size_t kWindowLimit = 65535;
  static constexpr size_t kWindowCut = 21845;

  Log_Manager() = default;
  ~Log_Manager() override;

  int init(int arg, void* data) override;
  int fini() override;
  virtual int spare();
  virtual int log(int level, const char* format, ...) PALVO_PRINTF_FORMAT(3, 4);

  // A copy of the memory window (through the writer when one is attached and selected).
  std::string window_text();

  static const char* level_name(int level);
  static std::string level_mask_text(int mask);
  static std::string outputs_text(int outputs);

  // Not used by the system: sets what the log writes, for tests and tools.
  void configure(int outputs, int prefix_flags, int level_mask, const std::string& file_path = std::string(),
                 uint64_t rotate_bytes = kRotateBytes);
  void attach_writer(boost::asio::io_context* writer);

 private:
  void write_line(const std::string& line, int level);
  int open_file_locked();
  void rotate_locked();
  std::string numbered_path(int n) const;

  std::atomic<int> outputs_{0};
  std::atomic<int> prefix_flags_{0};
  std::atomic<int> level_mask_{0};
  std::atomic<boost::asio::io_context*> writer_{nullptr};

  std::mutex output_lock_;  // file, memory window, file_bytes, file_path
  std::string file_path_;
  std::ofstream file_;
  std::string memory_;
  uint64_t file_bytes_ = 0;
  uint64_t rotate_bytes_ = kRotateBytes;

  std::mutex window_lock_;
  std::condition_variable window_cv_;
  bool window_done_ = false;
  std::string window_copy_;  // keeps its last value when the writer does not answer in time
};

}  // namespace qx::common
