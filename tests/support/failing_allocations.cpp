#include "tests/support/failing_allocations.h"

#include <pthread.h>
#include <sys/prctl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PALVO_SANITIZER_OWNS_NEW 1
#endif
#endif

namespace palvo::test {
namespace {

// Read by every allocation, also before main() and after exit: constant-initialized, and the
// matching itself allocates nothing.
struct Armed {
  std::atomic<bool> on{false};
  AllocationFault::Thread thread = AllocationFault::Thread::this_one;
  pthread_t owner{};
  char name[16] = {};  // the longest name the system keeps, with its NUL
  size_t at_least = 0;
  bool then_any_size = false;
  std::atomic<int> left{0};
  std::atomic<int> failed{0};
};
Armed g_armed;

bool on_matching_thread() {
  switch (g_armed.thread) {
    case AllocationFault::Thread::this_one: return pthread_equal(pthread_self(), g_armed.owner) != 0;
    case AllocationFault::Thread::others: return pthread_equal(pthread_self(), g_armed.owner) == 0;
    case AllocationFault::Thread::named: {
      char name[16] = {};
      ::prctl(PR_GET_NAME, name);
      return std::strncmp(name, g_armed.name, sizeof name) == 0;
    }
  }
  return false;
}

[[maybe_unused]] bool should_fail(size_t size) {
  if (!g_armed.on.load(std::memory_order_acquire) || !on_matching_thread()) return false;
  if (size < g_armed.at_least && !(g_armed.then_any_size && g_armed.failed.load() > 0)) return false;
  for (int left = g_armed.left.load(); left != 0;) {
    if (left == AllocationFault::kEvery || g_armed.left.compare_exchange_weak(left, left - 1)) {
      g_armed.failed.fetch_add(1);
      return true;
    }
  }
  return false;
}

}  // namespace

FailingAllocations::FailingAllocations(const AllocationFault& fault) {
  g_armed.on = false;
  g_armed.thread = fault.thread;
  g_armed.owner = pthread_self();
  std::strncpy(g_armed.name, fault.name, sizeof g_armed.name - 1);
  g_armed.at_least = fault.at_least;
  g_armed.then_any_size = fault.then_any_size;
  g_armed.left = fault.count;
  g_armed.failed = 0;
  g_armed.on.store(available(), std::memory_order_release);
}

FailingAllocations::~FailingAllocations() {
  disarm();
}

bool FailingAllocations::available() {
#ifdef PALVO_SANITIZER_OWNS_NEW
  return false;
#else
  return true;
#endif
}

int FailingAllocations::failed() const {
  return g_armed.failed.load();
}

void FailingAllocations::disarm() {
  g_armed.on = false;
}

}  // namespace palvo::test

#ifndef PALVO_SANITIZER_OWNS_NEW

namespace {

void* allocate(size_t size) {
  if (palvo::test::should_fail(size)) throw std::bad_alloc();
  for (;;) {
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* allocate_aligned(size_t size, std::align_val_t alignment) {
  if (palvo::test::should_fail(size)) throw std::bad_alloc();
  const size_t align = std::max(static_cast<size_t>(alignment), sizeof(void*));
  for (;;) {
    void* block = nullptr;
    if (::posix_memalign(&block, align, size != 0 ? size : 1) == 0) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

template <typename Allocate>
void* allocate_or_null(Allocate&& allocate_block) noexcept {
  try {
    return allocate_block();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

// Every form, so that none of another definition is linked beside these.
void* operator new(size_t size) {
  return allocate(size);
}
void* operator new[](size_t size) {
  return allocate(size);
}
void* operator new(size_t size, std::align_val_t alignment) {
  return allocate_aligned(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return allocate_aligned(size, alignment);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return allocate_or_null([&] { return allocate(size); });
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return allocate_or_null([&] { return allocate(size); });
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_or_null([&] { return allocate_aligned(size, alignment); });
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_or_null([&] { return allocate_aligned(size, alignment); });
}

void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete(void* block, size_t, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, size_t, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(block);
}

#endif
