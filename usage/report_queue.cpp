#include "usage/report_queue.h"

#include <chrono>
#include <utility>

#include "framework/common/debug_trace.h"

ReportQueue::ReportQueue(std::string name, size_t limit) : state_(std::make_shared<State>()) {
  state_->name = std::move(name);
  state_->limit = limit > 0 ? limit : 1;
}

bool ReportQueue::post(qx::common::Mpm& pool, Task task) {
  std::unique_lock<std::mutex> guard(state_->lock);
  if (state_->tasks.size() >= state_->limit) {
    state_->tasks.pop_front();
    debug_trace("PALVO::ReportQueue(%s): queue full, the oldest waiting report is dropped\n",
                state_->name.c_str());
  }
  state_->tasks.push_back(std::move(task));
  if (state_->draining) return true;
  state_->draining = true;
  guard.unlock();
  std::shared_ptr<State> state = state_;
  if (qx::common::Mpm::dispatch(pool.next_io_service(), [state] { drain(state); }) == 0) return true;
  guard.lock();
  state_->tasks.clear();
  state_->draining = false;
  state_->idle.notify_all();
  return false;
}

void ReportQueue::drain(const std::shared_ptr<State>& state) {
  for (;;) {
    Task task;
    {
      std::lock_guard<std::mutex> guard(state->lock);
      if (state->tasks.empty()) {
        state->draining = false;
        state->idle.notify_all();
        return;
      }
      task = std::move(state->tasks.front());
      state->tasks.pop_front();
    }
    try {
      task();
    } catch (...) {
      debug_trace("PALVO::ReportQueue(%s): a report ended with an exception\n", state->name.c_str());
    }
  }
}

bool ReportQueue::wait_idle(int timeout_ms) const {
  std::unique_lock<std::mutex> guard(state_->lock);
  return state_->idle.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                               [this] { return !state_->draining && state_->tasks.empty(); });
}

void ReportQueue::clear() {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->tasks.clear();
}

size_t ReportQueue::waiting() const {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->tasks.size();
}
