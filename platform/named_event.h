#pragma once
// Named events shared by the threads of one process: the counterpart of Windows named events.
// A name maps to one live event while any handle to it exists; create-or-open keeps the first
// creator's reset mode and state, and the event dies with its last handle.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace qx::platform {

class Event {
 public:
  Event(bool manual_reset, bool initially_set);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Manual reset: stays set and releases every waiter. Auto reset: releases exactly one waiter,
  // or stays set until the next wait consumes it.
  void set();
  void reset();
  // Waits until set; a negative timeout waits without limit. Returns false on time-out.
  bool wait(int timeout_ms);
  bool manual_reset() const { return manual_; }
  bool is_set() const;

 private:
  const bool manual_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  bool signaled_;
};

using EventHandle = std::shared_ptr<Event>;

// Returns the live event of that name, or creates it with the given mode (not set).
// `created` tells which happened. An empty name always gives a new unnamed event.
EventHandle create_or_open_event(const std::string& name, bool manual_reset, bool* created = nullptr);

// Returns the live event of that name, or null.
EventHandle open_event(const std::string& name);

}  // namespace qx::platform
