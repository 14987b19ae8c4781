// Crashes on demand for the crash handler tests. Started as
//   crash_helper <mode>
// it installs the crash handler with the tag "PalvoKorvel", writes "expect.txt" (the address of
// the function that will fault and the load base of its module) into $CRASH_HELPER_RECORD_DIR
// and faults as the mode says. Started again by the handler (--crash-report ...), it writes its
// arguments, NUL-separated, to "relaunch_<pid>.args" there, and with $CRASH_HELPER_RUN_REPORTER
// set it runs the reporter as the program's entry does and writes the result to
// "report_result.txt".

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "framework/files/data_folders.h"
#include "framework/system/dynamic_library.h"
#include "crash/crash_handler.h"

namespace {

std::string record_path(const char* name) {
  const char* folder = std::getenv("CRASH_HELPER_RECORD_DIR");
  return std::string(folder != nullptr ? folder : ".") + "/" + name;
}

void write_text(const std::string& path, const std::string& text) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
}

void expect_fault_in(const void* function) {
  Dl_info info{};
  if (::dladdr(function, &info) == 0) return;
  char line[128];
  std::snprintf(line, sizeof line, "%llx %llx\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(function)),
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(info.dli_fbase)));
  write_text(record_path("expect.txt"), line);
}

extern "C" __attribute__((noinline)) void crash_here_null_write() {
  volatile int* volatile target = nullptr;
  *target = 1;
}

extern "C" __attribute__((noinline)) int crash_here_divide(int value) {
  volatile int zero = 0;
  return value / zero;
}

extern "C" __attribute__((noinline)) void crash_here_illegal() { __builtin_trap(); }

volatile char* g_mapped = nullptr;
extern "C" __attribute__((noinline)) int crash_here_bus() { return g_mapped[16]; }

extern "C" __attribute__((noinline)) int crash_here_recurse(int depth) {
  if (depth < 0) return 0;  // never: only there so the recursion has an end in principle
  volatile char pad[256];
  pad[0] = static_cast<char>(depth);
  return crash_here_recurse(depth + 1) + pad[0];
}

// The allocator of this program: a lock around malloc, so a fault inside it leaves the lock held.
std::mutex g_allocator_lock;
volatile bool g_fault_in_allocator = false;

void crash_callback(const char*, int) { crash_here_null_write(); }

void prepare_bus_fault() {
  std::string path = record_path("mapped.bin");
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ::ftruncate(fd, 4096) != 0) std::exit(3);
  void* block = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
  if (block == MAP_FAILED || ::ftruncate(fd, 0) != 0) std::exit(3);
  g_mapped = static_cast<volatile char*>(block);
}

int record_relaunch(int argc, char** argv) {
  std::string text;
  for (int i = 0; i < argc; ++i) {
    text += argv[i];
    text += '\0';
  }
  // Renamed into place whole, so a reader never sees half a record.
  std::string name = record_path(("relaunch_" + std::to_string(::getpid()) + ".args").c_str());
  write_text(name + ".part", text);
  std::rename((name + ".part").c_str(), name.c_str());
  if (std::getenv("CRASH_HELPER_RUN_REPORTER") != nullptr && argc == 6) {
    int result = CCatchException::instance()->report_crash(argv[3], argv[5], false);
    write_text(record_path("report_result.txt"), std::to_string(result));
  }
  return 0;
}

}  // namespace

// Every plain form goes through the one locked allocator, so news and deletes always pair.
void* operator new(size_t size) {
  std::lock_guard<std::mutex> guard(g_allocator_lock);
  if (g_fault_in_allocator) crash_here_null_write();
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--crash-report") == 0) return record_relaunch(argc, argv);
  if (argc < 2) return 2;
  std::string mode = argv[1];

  CCatchException* handler = CCatchException::instance();
  handler->install(0, "PalvoKorvel", mode == "callback_fault" ? crash_callback : nullptr);
  handler->add_log("extra line from the helper", 100);

  if (mode == "filter_locked") {
    // Code that runs after the lock puts the default action back: the handler stays.
    CCatchException::lock_unhandled_exception_filter();
    std::signal(SIGSEGV, SIG_DFL);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(SIGSEGV, &fallback, nullptr);
    expect_fault_in(reinterpret_cast<void*>(&crash_here_null_write));
    crash_here_null_write();
  } else if (mode == "null_write" || mode == "missing_exe" || mode == "callback_fault") {
    if (mode == "missing_exe") ::unlink(qx::utils::get_module_path().c_str());
    expect_fault_in(reinterpret_cast<void*>(&crash_here_null_write));
    crash_here_null_write();
  } else if (mode == "divide_by_zero") {
    expect_fault_in(reinterpret_cast<void*>(&crash_here_divide));
    return crash_here_divide(argc);
  } else if (mode == "illegal_instruction") {
    expect_fault_in(reinterpret_cast<void*>(&crash_here_illegal));
    crash_here_illegal();
  } else if (mode == "bus_error") {
    prepare_bus_fault();
    expect_fault_in(reinterpret_cast<void*>(&crash_here_bus));
    return crash_here_bus();
  } else if (mode == "stack_overflow") {
    expect_fault_in(reinterpret_cast<void*>(&crash_here_recurse));
    return crash_here_recurse(0);
  } else if (mode == "thread_fault") {
    expect_fault_in(reinterpret_cast<void*>(&crash_here_null_write));
    std::thread worker([] { crash_here_null_write(); });
    worker.join();
  } else if (mode == "thread_stack_overflow") {
    expect_fault_in(reinterpret_cast<void*>(&crash_here_recurse));
    std::thread worker([] {
      CCatchException::prepare_thread();
      crash_here_recurse(0);
    });
    worker.join();
  } else if (mode == "library_fault") {
    qx::utils::ModuleHandle library = qx::utils::load_library(CRASH_HELPER_LIB);
    void* function = qx::utils::get_proc_address(library, "crash_helper_library_fault");
    if (function == nullptr) return 4;
    expect_fault_in(function);
    reinterpret_cast<void (*)()>(function)();
  } else if (mode == "library_thread_stack_overflow") {
    qx::utils::ModuleHandle library = qx::utils::load_library(CRASH_HELPER_LIB);
    void* recurse = qx::utils::get_proc_address(library, "crash_helper_library_recurse");
    void* start = qx::utils::get_proc_address(library, "crash_helper_library_thread_overflow");
    if (recurse == nullptr || start == nullptr) return 4;
    expect_fault_in(recurse);
    reinterpret_cast<void (*)()>(start)();
  } else if (mode == "uncaught_throw") {
    throw std::runtime_error("nobody catches this");
  } else if (mode == "wait_for_signal") {
    write_text(record_path("ready.txt"), "ready");
    for (int i = 0; i < 300; ++i) ::usleep(100000);
    return 5;
  } else if (mode == "two_threads") {
    expect_fault_in(reinterpret_cast<void*>(&crash_here_null_write));
    pthread_barrier_t barrier;
    pthread_barrier_init(&barrier, nullptr, 2);
    auto body = [&barrier] {
      pthread_barrier_wait(&barrier);
      crash_here_null_write();
    };
    std::thread a(body), b(body);
    a.join();
    b.join();
  } else if (mode == "allocator_lock") {
    expect_fault_in(reinterpret_cast<void*>(&crash_here_null_write));
    g_fault_in_allocator = true;
    int* never = new int(1);
    return *never;
  }
  return 6;
}
