#pragma once
// The crash handler: catches the faults no code handles (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGTRAP), writes a crash text and a dump into the feedback folder of the data folder, starts
// our own executable again in reporter mode and ends the process with the original signal.
// Uncaught C++ exceptions end in SIGABRT, which is left alone.
//
// The fault handler does only async-signal-safe work on prepared static buffers (raw frame
// addresses, /proc/self/maps read with read(2), no allocation, no locale, no library loading);
// names for the frames are looked up later by the reporter, a fresh process. The first thread
// that faults handles the crash; others wait for the process to end; a fault inside the
// handler ends the process at once with the first signal.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/common/mpm.h"
#include "framework/common/singleton.h"
#include "framework/system/locker.h"

class CCatchException : public qx::common::Singleton<CCatchException> {
 public:
  using Callback = void (*)(const char* text, int length);

  static constexpr const char* kFeedbackFolder = "feedback";
  static constexpr const char* kLogFileName = "crash_log.zip";
  static constexpr const char* kDumpFileName = "crash_minidump.zip";
  static constexpr const char* kProgramVersion = "1.0.6.8188";
  static constexpr int kMaxLogLength = 1000000;
  // The extra lines are kept flattened ("line\r\n"...) in a block of this size; a line that no
  // longer fits is dropped.
  static constexpr size_t kExtraLinesBytes = 65536;

  CCatchException();
  virtual ~CCatchException();
  CCatchException(const CCatchException&) = delete;
  CCatchException& operator=(const CCatchException&) = delete;

  // Installs the fault handler (tag: null means empty) and starts the "mpm_log" pool. Returns 0.
  int install(int unused, const char* tag, Callback callback);
  // Stops the pool. When other handlers were in place before install they come back and the
  // extra lines are emptied; otherwise our handler stays. Returns 0.
  int uninstall();
  // Appends up to length bytes of text (less when it ends before) as one extra line. -1 for a
  // length above 1000000 (or below 0), else 0.
  int add_log(const char* text, int length);
  // The extra lines as the crash text would carry them.
  std::string extra_text() const;

  // The first entry of trigger_modules that holds (letter case ignored) the text between the
  // first "(" and ")" of one of the first 99 lines; "" when none.
  std::string find_trigger_module(const std::string& text) const;
  const std::vector<std::string>& trigger_modules() const { return trigger_modules_; }
  const std::string& tag() const { return tag_; }

  // The path of the module holding address and its load base; "" and 0 when no file holds it.
  static void locate_address(uint64_t address, std::string& path, uint64_t& base);
  // The name of a Windows-style exception code, "(null)" outside the table.
  static const char* exception_code_name(uint32_t code);
  // The exception code of a fault. stack_pointer tells a stack overflow (a fault next to the
  // stack pointer) from other access violations.
  static uint32_t exception_code_for(int signal, int si_code, uint64_t fault_address, uint64_t stack_pointer);

  // Gives the calling thread its own alternate signal stack (once; freed when the thread
  // ends), so a stack overflow on it still reaches the handler. install does it for its thread
  // and the pool's.
  static void prepare_thread();
  // While on, every thread started in the process, by us or by a library, runs prepare_thread
  // first. install turns it on, uninstall off. Not in sanitizer builds, whose runtime owns
  // thread creation.
  static void prepare_new_threads(bool on);
  // Later attempts anywhere in the process to change the fault signals' handling change
  // nothing; the handler itself still can. Not in sanitizer builds.
  static void lock_unhandled_exception_filter();
  // The callback given to install, for the fault handler.
  Callback callback_for_handler() const;

  // ---- reporter mode (a fresh process started after a crash) ----
  // async: posted to the pool (0 posted, -1 not). Otherwise the report runs here: -1 when
  // another reporter runs or neither crash file exists, else 0.
  int report_crash(std::string tag, std::string crash_info, bool async);
  std::string make_query(const std::string& tag, const std::string& crash_info, const std::string& time_text);
  std::string make_upload_key(const std::string& tag, const std::string& item, const std::string& time_text);
  // The "report" value, 0 when "type" is empty or missing, -1 when the transfer or the XML failed.
  int query_report_policy(const std::string& url, const std::string* body, std::string& type);
  static std::string format_time(int64_t seconds);
  // The feedback folder and the two files in it.
  static std::string feedback_folder();

 private:
  std::vector<std::string> trigger_modules_;
  std::string tag_;
  Callback callback_ = nullptr;
  mutable qx::utils::Locker locker_;
  qx::common::Mpm pool_;
};
