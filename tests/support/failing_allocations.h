#pragma once
// Memory that runs out on demand, for the faults a program meets when it really does: while a
// FailingAllocations lives, the allocations it matches throw std::bad_alloc (the nothrow forms
// give null). Linking it replaces the test program's global operator new and delete, which
// allocate with malloc otherwise. A thread sanitizer keeps those operators for itself: there
// available() is false and nothing fails.

#include <cstddef>

namespace palvo::test {

struct AllocationFault {
  enum class Thread { this_one, others, named };
  Thread thread = Thread::this_one;
  const char* name = "";  // with Thread::named: the thread's name as the system keeps it
  size_t at_least = 0;    // only allocations of this many bytes or more
  int count = 1;          // how many fail; kEvery: all of them while armed
  bool then_any_size = false;  // once one has failed, at_least no longer holds: memory stays out
  static constexpr int kEvery = -1;
};

class FailingAllocations {
 public:
  // One at a time.
  explicit FailingAllocations(const AllocationFault& fault);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

  static bool available();
  // Allocations failed so far.
  int failed() const;
  // Fails nothing from now on; failed() keeps its count.
  void disarm();
};

}  // namespace palvo::test
