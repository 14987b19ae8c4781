#pragma once
// Reports waiting for a one-thread pool, run one after another in posting order. The queue is
// bounded: when it is full the oldest waiting report is dropped, with a trace line, so a service
// that stays down cannot make it grow without end. At most one drain run is posted to the pool
// at a time, and that run holds only the queue's shared state.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "framework/common/mpm.h"

class ReportQueue {
 public:
  using Task = std::function<void()>;

  ReportQueue(std::string name, size_t limit);

  // Queues the task and makes sure a drain run is posted to the pool. False when the pool takes
  // no work (the task is then dropped).
  bool post(qx::common::Mpm& pool, Task task);
  // Waits until no task waits or runs; false on time-out.
  bool wait_idle(int timeout_ms) const;
  // Drops every waiting task (a running one finishes).
  void clear();
  size_t waiting() const;

 private:
  struct State {
    std::string name;
    size_t limit = 0;
    mutable std::mutex lock;
    mutable std::condition_variable idle;
    std::deque<Task> tasks;
    bool draining = false;  // a drain run is posted or running
  };
  static void drain(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
};
