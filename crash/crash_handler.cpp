#include "crash/crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "framework/files/data_folders.h"
#include "framework/files/file_helpers.h"
#include "crash/argument_area.h"
#include "crash/crash_dump.h"
#include "crash/crash_text.h"
#include "crash/fault_signals.h"
#include "crash/process_maps.h"

extern char** environ;

namespace {

using qx::net::CrashFacts;
using qx::net::CrashSetting;
using qx::net::FixedText;

using qx::net::kFaultSignals;
constexpr int kSignalCount = qx::net::kFaultSignalCount;
constexpr int kMaxFrames = 64;
constexpr size_t kTextBytes = 102400;
constexpr size_t kInfoBytes = 2048;
constexpr size_t kMapsBytes = 1 << 20;
constexpr size_t kTagBytes = 256;
constexpr int kRelaunchWaitMs = 1000;
// A handler that hangs (a lock held by the faulting code) must not keep the process alive.
constexpr unsigned kHandlerLimitSeconds = 20;
constexpr uint32_t kStackOverflow = 0xC00000FD;

// Everything the handler reads is prepared here by install, before the handler is in place.
struct Prepared {
  char exe_path[PATH_MAX] = {};
  char folder[PATH_MAX] = {};
  char log_path[PATH_MAX] = {};
  char dump_path[PATH_MAX] = {};
  char tag[kTagBytes] = {};
  char user_name[1024] = {};
  char os_text[256] = {};
  int os_numbers[4] = {0, 0, 0, 0};
  int64_t utc_offset = 0;
  char* argv[7] = {};
  qx::net::ArgumentArea argument_area;
};

Prepared g_prepared;
char g_text_block[kTextBytes];
char g_info_block[kInfoBytes];
char g_maps_block[kMapsBytes];
uint64_t g_frames[kMaxFrames];

// The flattened extra lines: append-only until cleared, published by their length.
char g_extra_block[CCatchException::kExtraLinesBytes];
std::atomic<size_t> g_extra_length{0};

std::atomic<pid_t> g_owner{0};
std::atomic<int> g_first_signal{0};
std::atomic<bool> g_installed{false};
struct sigaction g_previous[kSignalCount];
bool g_previous_set = false;  // some signal had a handler other than the default before us

pid_t current_tid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

void copy_text(char* out, size_t capacity, const std::string& text) {
  size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

[[noreturn]] void end_process(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  qx::net::set_fault_action(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::syscall(SYS_tgkill, ::getpid(), current_tid(), signal);
  // Only reached when the signal could not end us.
  ::syscall(SYS_exit_group, 128 + signal);
  for (;;) ::pause();
}

struct Registers {
  uint64_t ip = 0, sp = 0, fp = 0;
  uint32_t architecture = 0;
  const uint64_t* all = nullptr;
  uint32_t count = 0;
};

Registers registers_of(const ucontext_t* context) {
  Registers r;
#if defined(__x86_64__)
  const greg_t* g = context->uc_mcontext.gregs;
  r.ip = static_cast<uint64_t>(g[REG_RIP]);
  r.sp = static_cast<uint64_t>(g[REG_RSP]);
  r.fp = static_cast<uint64_t>(g[REG_RBP]);
  r.architecture = qx::net::kArchX86_64;
  r.all = reinterpret_cast<const uint64_t*>(g);
  r.count = NGREG;
#elif defined(__aarch64__)
  r.ip = context->uc_mcontext.pc;
  r.sp = context->uc_mcontext.sp;
  r.fp = context->uc_mcontext.regs[29];
  r.architecture = qx::net::kArchAarch64;
  r.all = reinterpret_cast<const uint64_t*>(context->uc_mcontext.regs);
  r.count = 34;  // x0-x30, sp, pc, pstate lie in this order
#endif
  return r;
}

// The faulting address first, then the return addresses the unwinder finds behind the
// signal frame. backtrace was run once by install, so nothing is loaded here.
int collect_frames(uint64_t ip, uint64_t* out, int capacity) {
  void* raw[kMaxFrames + 16];
  int n = ::backtrace(raw, kMaxFrames + 16);
  int count = 0;
  out[count++] = ip;
  int start = -1;
  for (int i = 0; i < n; ++i) {
    if (reinterpret_cast<uint64_t>(raw[i]) == ip) {
      start = i + 1;
      break;
    }
  }
  for (int i = start; start >= 0 && i < n && count < capacity; ++i) out[count++] = reinterpret_cast<uint64_t>(raw[i]);
  return count;
}

void make_folder_chain(const char* folder) {
  char path[PATH_MAX];
  size_t length = strnlen(folder, sizeof path - 1);
  std::memcpy(path, folder, length);
  path[length] = '\0';
  for (size_t i = 1; i <= length; ++i) {
    if (path[i] == '/' || path[i] == '\0') {
      char keep = path[i];
      path[i] = '\0';
      ::mkdir(path, 0700);
      path[i] = keep;
    }
  }
  ::chmod(folder, 0700);
}

int create_private_file(const char* path) {
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) ::fchmod(fd, 0600);
  return fd;
}

void write_all(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<size_t>(n);
  }
}

// Our own executable again, argv of exactly six entries; the child only execs.
void relaunch() {
  if (g_prepared.exe_path[0] == '\0') return;
  long child = ::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
  if (child == 0) {
    // Raw system calls only: a library wrapper may take a lock some other thread of the parent
    // held at the moment of the copy.
    uint64_t no_signals = 0;
    ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &no_signals, nullptr, sizeof no_signals);
    ::syscall(SYS_execve, g_prepared.exe_path, g_prepared.argv, environ);
    ::syscall(SYS_exit_group, 127);
  }
  if (child < 0) return;
  for (int waited = 0; waited < kRelaunchWaitMs; waited += 10) {
    int status = 0;
    if (::waitpid(static_cast<pid_t>(child), &status, WNOHANG) != 0) return;
    struct timespec pause {0, 10 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

// Both files: the crash text as built, and the dump.
void write_dump_files(int signal, const siginfo_t* info, const Registers& regs, const CrashFacts& facts,
                      const FixedText& text) {
  make_folder_chain(g_prepared.folder);
  int fd = create_private_file(g_prepared.log_path);
  if (fd >= 0) {
    write_all(fd, text.data(), text.size());
    ::close(fd);
  }
  fd = create_private_file(g_prepared.dump_path);
  if (fd < 0) return;
  qx::net::DumpSignal record;
  record.signal = static_cast<uint64_t>(signal);
  record.si_code = static_cast<uint64_t>(static_cast<int64_t>(info->si_code));
  record.si_errno = static_cast<uint64_t>(static_cast<int64_t>(info->si_errno));
  record.exception_code = facts.code;
  record.fault_address = reinterpret_cast<uint64_t>(info->si_addr);
  record.exception_address = facts.address;
  record.pid = static_cast<uint64_t>(::getpid());
  record.tid = static_cast<uint64_t>(current_tid());
  record.time = static_cast<uint64_t>(facts.now);
  record.instruction_pointer = regs.ip;
  record.stack_pointer = regs.sp;
  record.frame_pointer = regs.fp;
  if (!facts.has_record) {
    record.sender_pid = static_cast<uint64_t>(info->si_pid);
    record.sender_uid = static_cast<uint64_t>(info->si_uid);
  }
  qx::net::DumpParts parts;
  parts.signal = &record;
  parts.architecture = regs.architecture;
  parts.registers = regs.all;
  parts.register_count = regs.count;
  parts.frames = facts.frames;
  parts.frame_count = static_cast<uint32_t>(facts.frame_count);
  parts.maps = facts.maps;
  parts.maps_length = facts.maps_length;
  // After a stack overflow the stack pointer lies just below the stack's mapping.
  qx::net::MapEntry stack;
  if (qx::net::find_mapping_at_or_above(facts.maps, facts.maps_length, regs.sp, stack) &&
      stack.start <= regs.sp + qx::net::kDumpStackBytes) {
    parts.stack_start = stack.start > regs.sp ? stack.start : regs.sp;
    uint64_t left = stack.end - parts.stack_start;
    parts.stack_length = static_cast<size_t>(left < qx::net::kDumpStackBytes ? left : qx::net::kDumpStackBytes);
    parts.stack_length = qx::net::length_below_area(parts.stack_start, parts.stack_length, g_prepared.argument_area);
  }
  qx::net::write_crash_dump(fd, parts);
  ::close(fd);
}

// The handler's body on the first faulting thread: stack section, callback, the rest of the
// crash text and the crash info, both files, the relaunch.
void on_exception(int signal, const siginfo_t* info, const ucontext_t* context) {
  Registers regs = registers_of(context);
  CrashFacts facts;
  facts.has_record = info->si_code > 0;
  facts.address = regs.ip;
#if defined(__x86_64__)
  // int3 reports the instruction behind it.
  if (signal == SIGTRAP && (info->si_code == SI_KERNEL || info->si_code == TRAP_BRKPT)) facts.address = regs.ip - 1;
#endif
  if (facts.has_record) {
    facts.code = CCatchException::exception_code_for(signal, info->si_code, reinterpret_cast<uint64_t>(info->si_addr),
                                                     regs.sp);
  } else {
    facts.address = 0;
  }
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  facts.now = now.tv_sec;
  facts.maps = g_maps_block;
  facts.maps_length = qx::net::read_self_maps(g_maps_block, sizeof g_maps_block);
  facts.frames = g_frames;
  facts.frame_count = collect_frames(regs.ip, g_frames, kMaxFrames);

  FixedText text(g_text_block, sizeof g_text_block);
  qx::net::append_stack_section(text, facts);

  CCatchException* handler = CCatchException::get();
  CCatchException::Callback callback = handler != nullptr ? handler->callback_for_handler() : nullptr;
  if (callback != nullptr) callback(text.data(), static_cast<int>(text.size()));

  CrashSetting setting;
  setting.exe_path = g_prepared.exe_path;
  setting.user_name = g_prepared.user_name;
  std::memcpy(setting.os_numbers, g_prepared.os_numbers, sizeof setting.os_numbers);
  setting.os_text = g_prepared.os_text;
  setting.utc_offset = g_prepared.utc_offset;
  setting.trigger_modules = handler != nullptr ? &handler->trigger_modules() : nullptr;
  setting.extra = g_extra_block;
  setting.extra_length = g_extra_length.load(std::memory_order_acquire);
  FixedText info_text(g_info_block, sizeof g_info_block);
  qx::net::write_crash_log(text, info_text, facts, setting);

  write_dump_files(signal, info, regs, facts, text);
  relaunch();
}

void unhandled_exception_filter(int signal, siginfo_t* info, void* context) {
  pid_t self = current_tid();
  pid_t expected = 0;
  if (!g_owner.compare_exchange_strong(expected, self)) {
    if (expected == self) end_process(g_first_signal.load());  // a fault inside the handler
    for (;;) ::pause();  // another thread handles the crash and ends the process
  }
  g_first_signal.store(signal);
  ::alarm(kHandlerLimitSeconds);
  on_exception(signal, info, static_cast<const ucontext_t*>(context));
  end_process(signal);
}

void prepare_environment(const std::string& tag) {
  Prepared& p = g_prepared;
  copy_text(p.exe_path, sizeof p.exe_path, qx::utils::get_module_path());
  std::string folder = CCatchException::feedback_folder();
  copy_text(p.folder, sizeof p.folder, folder);
  copy_text(p.log_path, sizeof p.log_path, qx::utils::path_join(folder, CCatchException::kLogFileName));
  copy_text(p.dump_path, sizeof p.dump_path, qx::utils::path_join(folder, CCatchException::kDumpFileName));
  copy_text(p.tag, sizeof p.tag, tag);

  struct passwd entry {};
  struct passwd* found = nullptr;
  char scratch[4096];
  if (::getpwuid_r(::geteuid(), &entry, scratch, sizeof scratch, &found) == 0 && found != nullptr) {
    copy_text(p.user_name, sizeof p.user_name, found->pw_name);
  }

  struct utsname names {};
  if (::uname(&names) == 0) {
    // "6.1.0-13-amd64": the first three numbers; the fourth stays 0.
    const char* r = names.release;
    for (int i = 0; i < 3 && *r != '\0'; ++i) {
      int value = 0;
      while (*r >= '0' && *r <= '9') value = value * 10 + (*r++ - '0');
      p.os_numbers[i] = value;
      if (*r != '.') break;
      ++r;
    }
    copy_text(p.os_text, sizeof p.os_text, names.version);
  }
  const size_t maps_length = qx::net::read_self_maps(g_maps_block, sizeof g_maps_block);
  p.argument_area = qx::net::find_argument_area(g_maps_block, maps_length);

  time_t now = ::time(nullptr);
  struct tm local {};
  if (::localtime_r(&now, &local) != nullptr) p.utc_offset = local.tm_gmtoff;

  static char crash_report[] = "--crash-report";
  static char pid_arg[] = "--pid=";
  static char info_arg[] = "--crashinfo=";
  g_info_block[0] = '\0';
  p.argv[0] = p.exe_path;
  p.argv[1] = crash_report;
  p.argv[2] = pid_arg;
  p.argv[3] = p.tag;
  p.argv[4] = info_arg;
  p.argv[5] = g_info_block;
  p.argv[6] = nullptr;

  // The first backtrace loads the unwinder; afterwards it runs without loading anything.
  void* warm[2];
  ::backtrace(warm, 2);
}

}  // namespace

CCatchException::CCatchException() : trigger_modules_{qx::utils::get_module_file_name()}, pool_(true) {}

CCatchException::~CCatchException() = default;

CCatchException::Callback CCatchException::callback_for_handler() const { return callback_; }

std::string CCatchException::feedback_folder() {
  return qx::utils::path_join(qx::utils::get_app_data_path(1, true), kFeedbackFolder);
}

int CCatchException::install(int /*unused*/, const char* tag, Callback callback) {
  tag_ = tag != nullptr ? tag : "";
  callback_ = callback;
  prepare_environment(tag_);
  prepare_thread();
  prepare_new_threads(true);

  struct sigaction action {};
  action.sa_sigaction = unhandled_exception_filter;
  // SA_NODEFER: a fault inside the handler comes back to it, which then ends the process
  // with the first signal instead of the kernel's choice.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  bool first = !g_installed.exchange(true);
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction previous {};
    qx::net::set_fault_action(kFaultSignals[i], &action, &previous);
    if (first) g_previous[i] = previous;
  }
  if (first) {
    g_previous_set = false;
    for (int i = 0; i < kSignalCount; ++i) {
      if ((g_previous[i].sa_flags & SA_SIGINFO) != 0 || g_previous[i].sa_handler != SIG_DFL) g_previous_set = true;
    }
  }

  pool_.init(1, 1, 1, "mpm_log");
  pool_.start();
  qx::common::Mpm::dispatch(pool_.next_io_service(), [] { prepare_thread(); });
  return 0;
}

void CCatchException::lock_unhandled_exception_filter() { qx::net::lock_fault_actions(); }

int CCatchException::uninstall() {
  pool_.stop(0);
  pool_.fini();
  prepare_new_threads(false);
  if (g_installed.load() && g_previous_set) {
    for (int i = 0; i < kSignalCount; ++i) qx::net::set_fault_action(kFaultSignals[i], &g_previous[i], nullptr);
    g_installed.store(false);
    g_previous_set = false;
    qx::utils::Lock_Guard guard(&locker_);
    g_extra_length.store(0, std::memory_order_release);
  }
  return 0;
}

int CCatchException::add_log(const char* text, int length) {
  if (length > kMaxLogLength || length < 0) return -1;
  size_t n = text != nullptr ? strnlen(text, static_cast<size_t>(length)) : 0;
  qx::utils::Lock_Guard guard(&locker_);
  size_t used = g_extra_length.load(std::memory_order_relaxed);
  if (used + n + 2 > sizeof g_extra_block) return 0;  // bounded: a line that does not fit is dropped
  std::memcpy(g_extra_block + used, text, n);
  g_extra_block[used + n] = '\r';
  g_extra_block[used + n + 1] = '\n';
  g_extra_length.store(used + n + 2, std::memory_order_release);
  return 0;
}

std::string CCatchException::extra_text() const {
  qx::utils::Lock_Guard guard(&locker_);
  return std::string(g_extra_block, g_extra_length.load(std::memory_order_acquire));
}

std::string CCatchException::find_trigger_module(const std::string& text) const {
  int index = qx::net::find_trigger_index(text.data(), text.size(), trigger_modules_);
  return index >= 0 ? trigger_modules_[static_cast<size_t>(index)] : std::string();
}

void CCatchException::locate_address(uint64_t address, std::string& path, uint64_t& base) {
  path.clear();
  base = 0;
  if (address == 0) return;
  std::string maps(kMapsBytes, '\0');
  size_t length = qx::net::read_self_maps(&maps[0], maps.size());
  qx::net::MapEntry entry;
  if (!qx::net::find_mapping(maps.data(), length, address, entry) || entry.path == nullptr) return;
  path.assign(entry.path, entry.path_len);
  base = qx::net::module_base(maps.data(), length, entry);
}

const char* CCatchException::exception_code_name(uint32_t code) {
  static const struct {
    uint32_t code;
    const char* name;
  } kNames[] = {
      {0x80000001, "GUARD_PAGE"},           {0x80000002, "DATATYPE_MISALIGNMENT"},
      {0x80000003, "BREAKPOINT"},           {0x80000004, "SINGLE_STEP"},
      {0xC0000005, "ACCESS_VIOLATION"},     {0xC0000006, "IN_PAGE_ERROR"},
      {0xC0000008, "INVALID_HANDLE"},       {0xC000001D, "ILLEGAL_INSTRUCTION"},
      {0xC0000025, "NONCONTINUABLE_EXCEPTION"}, {0xC0000026, "INVALID_DISPOSITION"},
      {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"}, {0xC000008D, "FLT_DENORMAL_OPERAND"},
      {0xC000008E, "FLT_DIVIDE_BY_ZERO"},   {0xC000008F, "FLT_INEXACT_RESULT"},
      {0xC0000090, "FLT_INVALID_OPERATION"}, {0xC0000091, "FLT_OVERFLOW"},
      {0xC0000092, "FLT_STACK_CHECK"},      {0xC0000093, "FLT_UNDERFLOW"},
      {0xC0000094, "INT_DIVIDE_BY_ZERO"},   {0xC0000095, "INT_OVERFLOW"},
      {0xC0000096, "PRIV_INSTRUCTION"},     {kStackOverflow, "STACK_OVERFLOW"},
  };
  for (const auto& entry : kNames) {
    if (entry.code == code) return entry.name;
  }
  return "(null)";
}

uint32_t CCatchException::exception_code_for(int signal, int si_code, uint64_t fault_address, uint64_t stack_pointer) {
  switch (signal) {
    case SIGSEGV: {
      // A fault next to the stack pointer is the stack running into its guard.
      uint64_t distance = fault_address > stack_pointer ? fault_address - stack_pointer : stack_pointer - fault_address;
      return distance <= 65536 ? kStackOverflow : 0xC0000005;
    }
    case SIGBUS:
      return si_code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGFPE:
      switch (si_code) {
        case FPE_INTDIV: return 0xC0000094;
        case FPE_INTOVF: return 0xC0000095;
        case FPE_FLTDIV: return 0xC000008E;
        case FPE_FLTOVF: return 0xC0000091;
        case FPE_FLTUND: return 0xC0000093;
        case FPE_FLTRES: return 0xC000008F;
        case FPE_FLTINV: return 0xC0000090;
        case FPE_FLTSUB: return 0xC000008C;
        default: return 0xC0000090;
      }
    case SIGILL:
      return (si_code == ILL_PRVOPC || si_code == ILL_PRVREG) ? 0xC0000096 : 0xC000001D;
    case SIGTRAP:
      return si_code == TRAP_TRACE ? 0x80000004 : 0x80000003;
    default:
      return 0;
  }
}
