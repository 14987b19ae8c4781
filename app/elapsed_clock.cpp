#include "app/elapsed_clock.h"

#include <chrono>
#include <utility>

#include "framework/system/guarded_thread.h"

namespace {
// How long one wait at the pause gate may last before the stop flag is read again.
constexpr int kGateWaitMs = 50;
}  // namespace

ElapsedClock::ElapsedClock(EventHandle pause_gate, Tick on_tick)
    : pause_gate_(std::move(pause_gate)), on_tick_(std::move(on_tick)) {}

ElapsedClock::~ElapsedClock() { stop(); }

void ElapsedClock::start() {
  stop();
  seconds_ = 0;
  stop_counting_ = false;
  // A fault of the count is traced and ends it; the bar's time then stands still.
  thread_ = qx::utils::start_guarded_thread("ElapsedClock", [this] { count(); });
}

void ElapsedClock::stop() {
  {
    std::lock_guard<std::mutex> hold(wake_lock_);
    stop_counting_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  seconds_ = 0;
}

void ElapsedClock::count() {
  while (!stop_counting_) {
    if (pause_gate_ && !pause_gate_->wait(kGateWaitMs)) continue;
    const auto passed = std::chrono::steady_clock::now();
    if (on_tick_) on_tick_(seconds_);
    std::unique_lock<std::mutex> hold(wake_lock_);
    // A full second from the moment the gate let us through, unless a stop comes first.
    if (wake_.wait_until(hold, passed + std::chrono::seconds(1), [this] { return stop_counting_.load(); })) break;
    seconds_ += 1;
  }
}
