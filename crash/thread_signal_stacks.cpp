// Alternate signal stacks for every thread. A thread overflowing its stack can only be reported
// from a second stack, and the kernel keeps one per thread: threads started by libraries (the
// sound server's, the toolkit's, the resolver's) get theirs from the process's own
// pthread_create, which runs before the C library's in symbol lookup.

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "crash/crash_handler.h"
#include "platform/sanitizer_build.h"

namespace {

constexpr size_t kAltStackBytes = 256 * 1024;

std::atomic<bool> g_prepare_new_threads{false};

struct ThreadSignalStack {
  void* block = nullptr;
  ~ThreadSignalStack() {
    if (block == nullptr) return;
    stack_t off {};
    off.ss_flags = SS_DISABLE;
    stack_t current {};
    // Only our own stack is taken away; one that someone set since stays.
    if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == block) ::sigaltstack(&off, nullptr);
    ::munmap(block, kAltStackBytes);
  }
};

}  // namespace

void CCatchException::prepare_thread() {
  thread_local ThreadSignalStack stack;
  if (stack.block != nullptr) return;
  stack_t current {};
  if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kAltStackBytes) {
    return;
  }
  void* block = ::mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return;
  stack_t next {};
  next.ss_sp = block;
  next.ss_size = kAltStackBytes;
  if (::sigaltstack(&next, nullptr) != 0) {
    ::munmap(block, kAltStackBytes);
    return;
  }
  stack.block = block;
}

void CCatchException::prepare_new_threads(bool on) { g_prepare_new_threads.store(on); }

#if !PALVO_SANITIZER_BUILD

namespace {

using ThreadRoutine = void* (*)(void*);
using CreateThread = int (*)(pthread_t*, const pthread_attr_t*, ThreadRoutine, void*);

struct ThreadStart {
  ThreadRoutine routine;
  void* argument;
};

void* run_prepared(void* value) {
  ThreadStart start = *static_cast<ThreadStart*>(value);
  std::free(value);
  CCatchException::prepare_thread();
  return start.routine(start.argument);
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, ThreadRoutine routine,
                              void* argument) {
  static const CreateThread create = reinterpret_cast<CreateThread>(::dlsym(RTLD_NEXT, "pthread_create"));
  if (create == nullptr) return EAGAIN;
  if (!g_prepare_new_threads.load(std::memory_order_relaxed)) return create(thread, attributes, routine, argument);
  auto* start = static_cast<ThreadStart*>(std::malloc(sizeof(ThreadStart)));
  if (start == nullptr) return create(thread, attributes, routine, argument);
  *start = ThreadStart{routine, argument};
  const int result = create(thread, attributes, &run_prepared, start);
  if (result != 0) std::free(start);
  return result;
}

#endif
