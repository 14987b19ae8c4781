#pragma once
// Counts the whole seconds a recording has run: one count per second while the pause gate is set,
// none while it is reset. The counting thread is owned: stop(), a new start() and the destructor
// end and join it, and every wait it makes is bounded so that it notices a stop quickly.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "framework/common/named_event.h"

class ElapsedClock {
 public:
  // Called on the counting thread each time it passes the gate, with the seconds counted so far.
  using Tick = std::function<void(int seconds)>;

  ElapsedClock(EventHandle pause_gate, Tick on_tick);
  ~ElapsedClock();
  ElapsedClock(const ElapsedClock&) = delete;
  ElapsedClock& operator=(const ElapsedClock&) = delete;

  // Starts counting from 0; a count still running is stopped first, so only one thread counts.
  void start();
  // Ends the count and waits for its thread; the seconds go back to 0.
  void stop();

  int seconds() const { return seconds_.load(); }
  bool running() const { return thread_.joinable(); }

 private:
  void count();

  EventHandle pause_gate_;
  Tick on_tick_;
  std::atomic<int> seconds_{0};
  std::atomic<bool> stop_counting_{true};
  std::mutex wake_lock_;
  std::condition_variable wake_;
  std::thread thread_;
};
