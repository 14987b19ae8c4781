#include "crash/crash_handler.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "framework/files/data_folders.h"
#include "framework/files/file_helpers.h"
#include "crash/argument_area.h"
#include "crash/crash_dump.h"
#include "crash/process_maps.h"
#include "tests/crash/crash_test_support.h"
#include "tests/support/timing.h"

namespace {

using palvo::test::CrashRun;
using palvo::test::file_exists;
using palvo::test::file_mode;
using palvo::test::read_whole;
using palvo::test::split_query;

std::string helper_path() {
  char resolved[PATH_MAX];
  return ::realpath(CRASH_HELPER_PATH, resolved) != nullptr ? resolved : CRASH_HELPER_PATH;
}

uint64_t hex(const std::string& text) { return std::strtoull(text.c_str(), nullptr, 16); }

std::string value_of(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& key) {
  for (const auto& [k, v] : pairs) {
    if (k == key) return v;
  }
  return "<missing>";
}

struct CrashMode {
  const char* mode;
  int signal;
  uint32_t code;
  const char* module;  // the file that holds the faulting code
  const char* trigger = "crash_helper";  // our program, when its code is among the frames
};

std::ostream& operator<<(std::ostream& out, const CrashMode& m) { return out << m.mode; }

class CrashModeTest : public ::testing::TestWithParam<CrashMode> {};

TEST_P(CrashModeTest, WritesBothFilesRelaunchesAndDiesWithItsSignal) {
  const CrashMode& m = GetParam();
  if (palvo::test::kAddressSanitizer &&
      (std::string(m.mode) == "library_thread_stack_overflow" || std::string(m.mode) == "filter_locked")) {
    GTEST_SKIP() << "the sanitizer's runtime owns thread starts and signal actions here";
  }
  CrashRun run;
  int status = run.run(CRASH_HELPER_PATH, m.mode);
  ASSERT_TRUE(status != -1 && WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), m.signal);

  ASSERT_TRUE(file_exists(run.log_path()));
  ASSERT_TRUE(file_exists(run.dump_path()));
  EXPECT_EQ(file_mode(run.log_path()), 0600u);
  EXPECT_EQ(file_mode(run.dump_path()), 0600u);
  EXPECT_EQ(file_mode(run.feedback()), 0700u);

  // The relaunch: our own absolute path and exactly six entries.
  auto launches = run.relaunches(1);
  ASSERT_EQ(launches.size(), 1u);
  const auto& args = launches[0];
  ASSERT_EQ(args.size(), 6u);
  EXPECT_EQ(args[0], helper_path());
  EXPECT_EQ(args[1], "--crash-report");
  EXPECT_EQ(args[2], "--pid=");
  EXPECT_EQ(args[3], "PalvoKorvel");
  EXPECT_EQ(args[4], "--crashinfo=");

  // The crash info: every key in order, the address close to the faulting function.
  auto info = split_query(args[5]);
  std::vector<std::string> keys;
  for (const auto& pair : info) keys.push_back(pair.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"runstate", "trigger", "crashexe", "crashdll", "code", "address", "base",
                                            "rva", "osv", "korvel"}));
  std::string expect = read_whole(run.records() + "/expect.txt");
  uint64_t function = hex(expect.substr(0, expect.find(' ')));
  uint64_t module_base = hex(expect.substr(expect.find(' ') + 1));
  uint64_t address = hex(value_of(info, "address"));
  EXPECT_GE(address, function);
  EXPECT_LT(address - function, 512u);
  EXPECT_EQ(hex(value_of(info, "base")), module_base);
  EXPECT_EQ(hex(value_of(info, "rva")), address - module_base);
  EXPECT_EQ(hex(value_of(info, "code")), m.code);
  EXPECT_EQ(value_of(info, "runstate"), "0");
  EXPECT_EQ(value_of(info, "trigger"), m.trigger);
  EXPECT_EQ(value_of(info, "crashexe"), "crash_helper");
  EXPECT_EQ(value_of(info, "crashdll"), m.module);
  EXPECT_EQ(value_of(info, "korvel"), "1.0.6.8188");

  // The crash text: frame lines first, then the sections in order.
  std::string text = read_whole(run.log_path());
  char first_line[64];
  std::snprintf(first_line, sizeof first_line, "%016llX (%s): : \n", static_cast<unsigned long long>(address), m.module);
  EXPECT_EQ(text.rfind(first_line, 0), 0u) << text.substr(0, 200);
  std::vector<std::string> sections = {"\r\n\r\ncrash report generating[V1.0]", "\r\nmemory ", " MB - avaliable ",
                                       "\r\ncrash EXE: [1.0.6.8188]" + helper_path() + "\r\n", "crash DLL: [",
                                       "\r\n" + std::string(70, '-') + "\r\n", "[Address*=*", "] [code*=*",
                                       "\r\nUserName:", "\r\nOS-Version: ", "extra line from the helper\r\n"};
  size_t at = 0;
  for (const auto& section : sections) {
    size_t found = text.find(section, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << section;
    at = found + section.size();
  }
  char code_text[64];
  std::snprintf(code_text, sizeof code_text, "[Address*=*%llx] [code*=*%-8x,*%s]",
                static_cast<unsigned long long>(address), m.code, CCatchException::exception_code_name(m.code));
  EXPECT_NE(text.find(code_text), std::string::npos) << code_text;

  // The dump parses and agrees with the crash info.
  qx::net::CrashDump dump;
  ASSERT_TRUE(qx::net::parse_crash_dump(read_whole(run.dump_path()), dump));
  EXPECT_EQ(dump.signal.signal, static_cast<uint64_t>(m.signal));
  EXPECT_EQ(dump.signal.instruction_pointer, address);
  EXPECT_EQ(dump.signal.exception_code, m.code);
  ASSERT_FALSE(dump.frames.empty());
  EXPECT_EQ(dump.frames[0], address);
  EXPECT_NE(dump.maps.find("crash_helper"), std::string::npos);
  // From the stack pointer, or from the stack's lowest byte when an overflow left it below.
  EXPECT_GE(dump.stack_start, dump.signal.stack_pointer);
  EXPECT_LT(dump.stack_start - dump.signal.stack_pointer, qx::net::kDumpStackBytes);
  EXPECT_GT(dump.stack.size(), 0u);
  EXPECT_LE(dump.stack.size(), qx::net::kDumpStackBytes);
  EXPECT_FALSE(dump.registers.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CrashModeTest,
    ::testing::Values(CrashMode{"null_write", SIGSEGV, 0xC0000005, "crash_helper"},
                      CrashMode{"divide_by_zero", SIGFPE, 0xC0000094, "crash_helper"},
                      CrashMode{"illegal_instruction", SIGILL, 0xC000001D, "crash_helper"},
                      CrashMode{"bus_error", SIGBUS, 0xC0000006, "crash_helper"},
                      CrashMode{"stack_overflow", SIGSEGV, 0xC00000FD, "crash_helper"},
                      CrashMode{"thread_fault", SIGSEGV, 0xC0000005, "crash_helper"},
                      CrashMode{"thread_stack_overflow", SIGSEGV, 0xC00000FD, "crash_helper"},
                      CrashMode{"library_fault", SIGSEGV, 0xC0000005, "libcrash_helper_lib.so"},
                      // A thread the program never prepared, started by a library: only the
                      // library's recursion is on its stack.
                      CrashMode{"library_thread_stack_overflow", SIGSEGV, 0xC00000FD, "libcrash_helper_lib.so", ""},
                      // The default action put back after the lock does not take the report away.
                      CrashMode{"filter_locked", SIGSEGV, 0xC0000005, "crash_helper"},
                      // operator new faults while holding its lock: the handler takes no lock.
                      CrashMode{"allocator_lock", SIGSEGV, 0xC0000005, "crash_helper"}),
    [](const ::testing::TestParamInfo<CrashMode>& info) { return std::string(info.param.mode); });

// After the lock, changes to the fault signals' actions from anywhere change nothing, other
// signals stay free, and the handler itself still restores what was there before it.
TEST(CrashHandler, ALockedFilterKeepsTheFaultSignalsOurs) {
  if (palvo::test::kAddressSanitizer) GTEST_SKIP() << "the sanitizer's runtime owns signal actions here";
  struct sigaction before {};
  before.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGBUS, &before, nullptr), 0);
  CCatchException* handler = CCatchException::instance();
  ASSERT_EQ(handler->install(0, "PalvoKorvel", nullptr), 0);
  auto action_of = [](int signal) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return reinterpret_cast<void*>(current.sa_sigaction);
  };
  void* ours = action_of(SIGSEGV);
  ASSERT_NE(ours, reinterpret_cast<void*>(SIG_DFL));

  CCatchException::lock_unhandled_exception_filter();
  struct sigaction other {};
  other.sa_handler = SIG_DFL;
  EXPECT_EQ(::sigaction(SIGSEGV, &other, nullptr), 0);
  EXPECT_NE(std::signal(SIGFPE, SIG_IGN), SIG_ERR);
  EXPECT_EQ(action_of(SIGSEGV), ours);
  EXPECT_EQ(action_of(SIGFPE), ours);

  ASSERT_NE(std::signal(SIGUSR1, SIG_IGN), SIG_ERR);
  EXPECT_EQ(action_of(SIGUSR1), reinterpret_cast<void*>(SIG_IGN));

  handler->uninstall();
  EXPECT_EQ(action_of(SIGBUS), reinterpret_cast<void*>(SIG_IGN));
}

TEST(CrashHandler, UncaughtThrowWritesNothingAndStartsNothing) {
  CrashRun run;
  int status = run.run(CRASH_HELPER_PATH, "uncaught_throw");
  ASSERT_TRUE(status != -1 && WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  EXPECT_FALSE(file_exists(run.log_path()));
  EXPECT_FALSE(file_exists(run.dump_path()));
  EXPECT_TRUE(run.relaunches(1, std::chrono::milliseconds(300)).empty());
}

TEST(CrashHandler, SignalFromOutsideGivesStackOnlyTextAndEmptyInfo) {
  CrashRun run;
  pid_t pid = run.start(CRASH_HELPER_PATH, "wait_for_signal");
  ASSERT_GT(pid, 0);
  for (int i = 0; i < 1000 && !file_exists(run.records() + "/ready.txt"); ++i) ::usleep(5000);
  ASSERT_TRUE(file_exists(run.records() + "/ready.txt"));
  ASSERT_EQ(::kill(pid, SIGSEGV), 0);
  int status = CrashRun::wait(pid);
  ASSERT_TRUE(status != -1 && WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);

  std::string text = read_whole(run.log_path());
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find("crash report generating"), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  auto launches = run.relaunches(1);
  ASSERT_EQ(launches.size(), 1u);
  ASSERT_EQ(launches[0].size(), 6u);
  EXPECT_EQ(launches[0][5], "");

  qx::net::CrashDump dump;
  ASSERT_TRUE(qx::net::parse_crash_dump(read_whole(run.dump_path()), dump));
  EXPECT_EQ(dump.signal.sender_pid, static_cast<uint64_t>(::getpid()));
  EXPECT_EQ(dump.signal.exception_code, 0u);
}

TEST(CrashHandler, FaultInsideTheHandlerEndsTheProcessWithTheFirstSignal) {
  CrashRun run;
  auto started = std::chrono::steady_clock::now();
  int status = run.run(CRASH_HELPER_PATH, "callback_fault");
  ASSERT_TRUE(status != -1 && WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));  // no fault loop
  EXPECT_FALSE(file_exists(run.log_path()));  // the callback runs before the files are written
  EXPECT_TRUE(run.relaunches(1, std::chrono::milliseconds(300)).empty());
}

TEST(CrashHandler, TwoThreadsFaultingTogetherRelaunchOnce) {
  CrashRun run;
  int status = run.run(CRASH_HELPER_PATH, "two_threads");
  ASSERT_TRUE(status != -1 && WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_TRUE(file_exists(run.log_path()));
  // The one relaunch may be slow to show on a loaded machine; only then is a second one looked for.
  ASSERT_EQ(run.relaunches(1).size(), 1u);
  EXPECT_EQ(run.relaunches(2, std::chrono::milliseconds(1500)).size(), 1u);
}

TEST(CrashHandler, MissingRelaunchExecutableStillWritesTheFiles) {
  CrashRun run;
  std::string copy = run.temp("crash_helper");
  ASSERT_EQ(qx::utils::copy_file(CRASH_HELPER_PATH, copy), 0);
  ASSERT_EQ(::chmod(copy.c_str(), 0700), 0);
  int status = run.run(copy, "missing_exe");
  ASSERT_TRUE(status != -1 && WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_FALSE(file_exists(copy));
  EXPECT_TRUE(file_exists(run.log_path()));
  EXPECT_TRUE(file_exists(run.dump_path()));
  EXPECT_TRUE(run.relaunches(1, std::chrono::milliseconds(300)).empty());
}

TEST(CrashHandler, ExceptionCodesOfSignals) {
  const uint64_t sp = 0x7ffc00010000;
  struct Case {
    int signal;
    int si_code;
    uint64_t fault_address;
    uint32_t code;
    const char* name;
  } cases[] = {
      {SIGSEGV, SEGV_MAPERR, 0, 0xC0000005, "ACCESS_VIOLATION"},
      {SIGSEGV, SEGV_ACCERR, sp - 8, 0xC00000FD, "STACK_OVERFLOW"},
      {SIGBUS, BUS_ADRERR, 0x1000, 0xC0000006, "IN_PAGE_ERROR"},
      {SIGBUS, BUS_ADRALN, 0x1001, 0x80000002, "DATATYPE_MISALIGNMENT"},
      {SIGFPE, FPE_INTDIV, 0, 0xC0000094, "INT_DIVIDE_BY_ZERO"},
      {SIGFPE, FPE_INTOVF, 0, 0xC0000095, "INT_OVERFLOW"},
      {SIGFPE, FPE_FLTDIV, 0, 0xC000008E, "FLT_DIVIDE_BY_ZERO"},
      {SIGFPE, FPE_FLTUND, 0, 0xC0000093, "FLT_UNDERFLOW"},
      {SIGILL, ILL_ILLOPN, 0, 0xC000001D, "ILLEGAL_INSTRUCTION"},
      {SIGILL, ILL_PRVOPC, 0, 0xC0000096, "PRIV_INSTRUCTION"},
      {SIGTRAP, SI_KERNEL, 0, 0x80000003, "BREAKPOINT"},
      {SIGTRAP, TRAP_TRACE, 0, 0x80000004, "SINGLE_STEP"},
  };
  for (const Case& c : cases) {
    uint32_t code = CCatchException::exception_code_for(c.signal, c.si_code, c.fault_address, sp);
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_STREQ(CCatchException::exception_code_name(code), c.name);
  }
  EXPECT_STREQ(CCatchException::exception_code_name(0xC0000409), "(null)");
}

TEST(CrashHandler, TriggerModuleFromTheStackText) {
  CCatchException* handler = CCatchException::instance();
  ASSERT_EQ(handler->trigger_modules(), std::vector<std::string>{qx::utils::get_module_file_name()});
  std::string own = qx::utils::get_module_file_name();
  std::string upper = own;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string text;
    std::string trigger;
  } cases[] = {
      {"00007F0000001000 (" + upper + "): : \n", own},
      {"00007F0000001000 (libc.so.6): : \n00005555AAAA0000 (" + own + "): : \n", own},
      {"no parentheses here\n00005555AAAA0000 (" + own + "): : \n", ""},
      {"crash.cpp (42): crash_here\n", ""},
      {"0000000000001000 (): : \n00005555AAAA0000 (" + own + "): : \n", own},
      {") before (\n00005555AAAA0000 (" + own + "): : \n", own},
  };
  for (const Case& c : cases) EXPECT_EQ(handler->find_trigger_module(c.text), c.trigger) << c.text;

  std::string late;  // the hundredth line is not looked at
  for (int i = 0; i < 99; ++i) late += "0000000000001000 (other.so): : \n";
  late += "00005555AAAA0000 (" + own + "): : \n";
  EXPECT_EQ(handler->find_trigger_module(late), "");
}

TEST(CrashHandler, AddLogBoundsAndFlattening) {
  CCatchException* handler = CCatchException::instance();
  std::string big(1000001, 'x');
  EXPECT_EQ(handler->add_log(big.c_str(), 1000001), -1);
  EXPECT_EQ(handler->add_log("first", 1000000), 0);
  // Only the given length is taken even when the text runs on.
  EXPECT_EQ(handler->add_log("second and more", 6), 0);
  EXPECT_EQ(handler->extra_text(), "first\r\nsecond\r\n");
  // A line that no longer fits the bounded block is dropped; the block stays as it was.
  std::string huge(CCatchException::kExtraLinesBytes, 'y');
  EXPECT_EQ(handler->add_log(huge.c_str(), static_cast<int>(huge.size())), 0);
  EXPECT_EQ(handler->extra_text(), "first\r\nsecond\r\n");
}

void test_previous_handler(int) {}

bool handler_is(int signal, void (*function)(int)) {
  struct sigaction current {};
  ::sigaction(signal, nullptr, &current);
  return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == function;
}

TEST(CrashHandler, UninstallBringsBackAPreviousHandlerAndEmptiesTheExtraLines) {
  struct sigaction previous {};
  previous.sa_handler = test_previous_handler;
  sigemptyset(&previous.sa_mask);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP}) ::sigaction(s, &previous, nullptr);
  CCatchException* handler = CCatchException::instance();
  ASSERT_EQ(handler->install(0, "PalvoKorvel", nullptr), 0);
  EXPECT_FALSE(handler_is(SIGSEGV, test_previous_handler));
  handler->add_log("kept until uninstall", 100);
  ASSERT_EQ(handler->uninstall(), 0);
  EXPECT_TRUE(handler_is(SIGSEGV, test_previous_handler));
  EXPECT_TRUE(handler_is(SIGTRAP, test_previous_handler));
  EXPECT_EQ(handler->extra_text(), "");
}

TEST(CrashHandler, UninstallWithoutPreviousHandlerKeepsOurs) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP}) ::sigaction(s, &fallback, nullptr);
  CCatchException* handler = CCatchException::instance();
  ASSERT_EQ(handler->install(0, nullptr, nullptr), 0);
  EXPECT_EQ(handler->tag(), "");
  handler->add_log("stays", 100);
  ASSERT_EQ(handler->uninstall(), 0);
  struct sigaction current {};
  ::sigaction(SIGSEGV, nullptr, &current);
  EXPECT_NE(current.sa_flags & SA_SIGINFO, 0);
  EXPECT_NE(current.sa_flags & SA_ONSTACK, 0);
  EXPECT_EQ(handler->extra_text(), "stays\r\n");
  // The installing thread got an alternate stack of its own.
  stack_t stack {};
  ASSERT_EQ(::sigaltstack(nullptr, &stack), 0);
  EXPECT_EQ(stack.ss_flags & SS_DISABLE, 0);
  EXPECT_GE(stack.ss_size, 64u * 1024u);
}

__attribute__((noinline)) void located_function() { ::getpid(); }

TEST(CrashHandler, LocateAddressGivesTheModuleAndItsLoadBase) {
  Dl_info info{};
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(&located_function), &info), 0);
  std::string path;
  uint64_t base = 1;
  CCatchException::locate_address(reinterpret_cast<uint64_t>(&located_function), path, base);
  EXPECT_EQ(path, qx::utils::get_module_path());
  EXPECT_EQ(base, reinterpret_cast<uint64_t>(info.dli_fbase));

  CCatchException::locate_address(0, path, base);
  EXPECT_EQ(path, "");
  EXPECT_EQ(base, 0u);
}

TEST(CrashHandler, LockGuardLeavesOnceAfterUnlock) {
  qx::utils::Locker locker;
  locker.enter();
  {
    qx::utils::Lock_Guard guard(&locker);
    guard.unlock();
    guard.unlock();
  }
  // The outer enter is still held: another thread must wait for our leave.
  std::atomic<bool> entered{false};
  std::thread other([&] {
    locker.enter();
    entered = true;
    locker.leave();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(entered.load());
  locker.leave();
  other.join();
  EXPECT_TRUE(entered.load());
}

TEST(CrashDump, StackCopiesEndBelowTheArgumentArea) {
  const qx::net::ArgumentArea area{0x7ffd0000f000, 0x7ffd00010000};
  const struct {
    uint64_t start;
    size_t length;
    size_t kept;
  } cases[] = {
      {0x7ffd00000000, 0x1000, 0x1000},        // all below
      {0x7ffd00000000, 0xf000, 0xf000},        // ends exactly at the area
      {0x7ffd00008000, 0x10000, 0x7000},       // runs into the area: cut at its start
      {0x7ffd0000f800, 0x100, 0},              // inside it
      {0x7f0000000000, 0x10000, 0x10000},      // another thread's stack, far below
      {0x7ffd00010000, 0x1000, 0x1000},        // above the mapping that holds it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qx::net::length_below_area(c.start, c.length, area), c.kept) << std::hex << c.start;
  }
  EXPECT_EQ(qx::net::length_below_area(0x7ffd00008000, 0x10000, qx::net::ArgumentArea()), 0x10000u) << "unknown area";

  // Here: the area holds the environment and the arguments, on this thread's stack.
  std::string maps(1 << 20, '\0');
  maps.resize(qx::net::read_self_maps(&maps[0], maps.size()));
  const qx::net::ArgumentArea own = qx::net::find_argument_area(maps.data(), maps.size());
  ASSERT_NE(own.start, 0u);
  const uint64_t local = reinterpret_cast<uint64_t>(&maps);
  EXPECT_LT(local, own.start) << "this frame lies below the area";
  EXPECT_GT(own.end, own.start);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const uint64_t at = reinterpret_cast<uint64_t>(*entry);
    if (at > local && at < own.end) {
      EXPECT_GE(at, own.start) << *entry;
    }
  }
}

TEST(CrashDump, WrittenDumpReadsBack) {
  palvo::test::TempDir dir;
  std::string path = dir.file("dump.bin");
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  qx::net::DumpSignal record;
  record.signal = SIGSEGV;
  record.instruction_pointer = 0x1234;
  uint64_t registers[3] = {1, 2, 3};
  uint64_t frames[2] = {0x1234, 0x5678};
  const char maps[] = "00400000-00401000 r-xp 00000000 08:01 1 /bin/x\n";
  char stack[100];
  for (int i = 0; i < 100; ++i) stack[i] = static_cast<char>(i);
  qx::net::DumpParts parts;
  parts.signal = &record;
  parts.architecture = qx::net::kArchX86_64;
  parts.registers = registers;
  parts.register_count = 3;
  parts.frames = frames;
  parts.frame_count = 2;
  parts.maps = maps;
  parts.maps_length = sizeof maps - 1;
  parts.stack_start = reinterpret_cast<uint64_t>(stack);
  parts.stack_length = sizeof stack;
  ASSERT_TRUE(qx::net::write_crash_dump(fd, parts));
  ::close(fd);

  std::string bytes = read_whole(path);
  qx::net::CrashDump dump;
  ASSERT_TRUE(qx::net::parse_crash_dump(bytes, dump));
  EXPECT_EQ(dump.signal.signal, static_cast<uint64_t>(SIGSEGV));
  EXPECT_EQ(dump.signal.instruction_pointer, 0x1234u);
  EXPECT_EQ(dump.registers, (std::vector<uint64_t>{1, 2, 3}));
  EXPECT_EQ(dump.frames, (std::vector<uint64_t>{0x1234, 0x5678}));
  EXPECT_EQ(dump.maps, std::string(maps));
  EXPECT_EQ(dump.stack, std::string(stack, sizeof stack));

  // Cut short or with another magic it is refused.
  EXPECT_FALSE(qx::net::parse_crash_dump(bytes.substr(0, bytes.size() - 120), dump));
  std::string other = bytes;
  other[0] = 'X';
  EXPECT_FALSE(qx::net::parse_crash_dump(other, dump));
}

}  // namespace
