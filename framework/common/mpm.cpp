#include "framework/common/mpm.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "platform/guarded_call.h"
#include "platform/thread_times.h"

namespace qx::common {
namespace {

Log_Manager& logger() { return *Log_Manager::instance(); }

}  // namespace

Mpm::Mpm(bool verbose) : verbose_(verbose) {}

Mpm::~Mpm() {
  const int s = state();
  if (s != STOPPED && s != FINISHED) stop(JOIN_BOUNDED);
  std::lock_guard<std::recursive_mutex> guard(lock_);
  for (Worker& w : threads_)
    if (w.thread->joinable()) w.thread->detach();
  works_.clear();
  io_services_.clear();
}

int Mpm::init(int threads, int reserved, int io_services, const char* name) {
  if (state() != FINISHED) return -1;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  set_state(INITIALIZING);
  if (name != nullptr) set_name(name);
  thread_count_ = threads;
  reserved_count_ = reserved;
  io_service_count_ = io_services;
  next_index_ = 0;
  add_missing_services_locked();
  set_state(INITIALIZED);
  return 0;
}

void Mpm::add_missing_services_locked() {
  const int wanted = std::min(std::max(thread_count_, 1), io_service_count_);
  for (int i = static_cast<int>(io_services_.size()); i < wanted; ++i) {
    auto service = std::make_shared<io_service>(thread_count_);
    works_.push_back(std::make_shared<Work>(service->get_executor()));
    io_services_.push_back(std::move(service));
  }
}

int Mpm::start() {
  if (state() != INITIALIZED) return 0;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  set_state(STARTING);
  // A thread count with no I/O service would leave workers with nothing to run.
  if ((thread_count_ <= 0 && io_service_count_ <= 0) || (thread_count_ > 0 && io_service_count_ <= 0)) {
    logger().log(Log_Manager::LM_ERROR, "Mpm::start(%s): error config,%d thread(s) and %d io service(s)\n",
                 name(), thread_count_, io_service_count_);
    return 0;
  }
  next_index_ = 0;
  add_missing_services_locked();
  set_state(STARTED);  // before any worker starts: workers run only while STARTED

  const int to_start = std::max(thread_count_ - static_cast<int>(threads_.size()), 0);
  for (int k = 0; k < to_start; ++k) {
    std::shared_ptr<io_service> service = io_services_[static_cast<size_t>(k) % io_services_.size()];
    auto tid = std::make_shared<std::atomic<pid_t>>(0);
    auto thread = std::make_shared<boost::thread>(&Mpm::worker_body, shared_, service, tid,
                                                  std::string(name()), verbose_);
    threads_.push_back(Worker{std::move(thread), std::move(tid)});
  }
  if (verbose_)
    logger().log(Log_Manager::LM_DEBUG, "Mpm::start(%s): %d thread(s) and %d io service(s) started\n", name(),
                 to_start, static_cast<int>(io_services_.size()));
  return 0;
}

void Mpm::worker_body(std::shared_ptr<Shared> shared, std::shared_ptr<io_service> service,
                      std::shared_ptr<std::atomic<pid_t>> tid, std::string name, bool verbose) {
  const pid_t self = platform::current_thread_id();
  tid->store(self);
  if (verbose) logger().log(Log_Manager::LM_DEBUG, "Mpm::(%s) thread(id = %d) started\n", name.c_str(), self);
  // The service runs at least once, so a drain that begins before this worker got here still
  // runs the queued work; after a throwing callable, traced as any thread's fault, it runs again
  // only while the pool is started.
  for (bool first = true; first || shared->state.load() == STARTED; first = false)
    if (platform::run_traced(name.c_str(), [&] { service->run(); })) break;
  tid->store(0);
}

int Mpm::stop(int flags) {
  const int s = state();
  if (s == STOPPING || s == STOPPED) return 0;
  set_state(STOPPING);
  std::lock_guard<std::recursive_mutex> guard(lock_);
  try {
    if (verbose_) {
      std::ostringstream text;
      dump(text, 0);
      logger().log(Log_Manager::LM_DEBUG, "Mpm::stop: %s", text.str().c_str());
    }
    works_.clear();
    if ((flags & DRAIN) == 0) {
      for (auto& service : io_services_) service->stop();
      for (Worker& w : threads_) w.thread->interrupt();
    }
    if (flags & (JOIN | DRAIN | JOIN_BOUNDED)) join((flags & JOIN_BOUNDED) ? kBoundedJoinMs : -1);
    for (Worker& w : threads_)
      if (w.thread->joinable()) w.thread->detach();
  } catch (...) {
    logger().log(Log_Manager::LM_ERROR, "Mpm::stop(%s): throw a exeception,ignored\n", name());
  }
  set_state(STOPPED);
  return 0;
}

int Mpm::join(int milliseconds) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  const boost::thread::id self = boost::this_thread::get_id();
  for (Worker& w : threads_) {
    // A worker never joins itself.
    if (!w.thread->joinable() || w.thread->get_id() == self) continue;
    if (milliseconds < 0)
      w.thread->join();
    else
      w.thread->try_join_for(boost::chrono::milliseconds(milliseconds));
  }
  return 0;
}

int Mpm::fini() {
  if (state() != STOPPED) return 0;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  threads_.clear();
  works_.clear();
  io_services_.clear();
  set_state(FINISHED);
  return 0;
}

int Mpm::run() {
  std::shared_ptr<io_service> service;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (io_services_.empty()) return 0;
    service = io_services_.front();
  }
  worker_body(shared_, service, std::make_shared<std::atomic<pid_t>>(0), name(), verbose_);
  return 0;
}

Mpm::io_service* Mpm::next_io_service(int) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (io_services_.empty()) return nullptr;
  if (next_index_ >= static_cast<int>(io_services_.size())) next_index_ = 0;
  io_service* service = io_services_[static_cast<size_t>(next_index_)].get();
  next_index_ = (next_index_ + 1) % static_cast<int>(io_services_.size());
  return service;
}

int Mpm::get_io_service(io_service** out, int unused) {
  *out = next_io_service(unused);
  return 0;
}

size_t Mpm::io_service_count() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return io_services_.size();
}

size_t Mpm::thread_count() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return threads_.size();
}

std::ostream& Mpm::dump(std::ostream& out, int detail) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  uint64_t total = 0;
  char piece[1024];
  for (const Worker& w : threads_) {
    const pid_t tid = w.tid->load();
    char id[32];
    if (tid == 0)
      std::snprintf(id, sizeof id, "{Not-any-thread}");
    else
      std::snprintf(id, sizeof id, "%x", static_cast<unsigned>(tid));
    platform::ThreadTimes times;
    if (tid == 0 || !platform::read_thread_times(tid, times)) {
      if (detail > 0) out << '\t' << id << " ERROR\n";
      continue;
    }
    const uint64_t sum = times.user_us + times.kernel_us;
    std::snprintf(piece, sizeof piece, " total-time=%16s, user-time=%16s,  kernel-time=%16s [microseconds]",
                  std::to_string(sum).c_str(), std::to_string(times.user_us).c_str(),
                  std::to_string(times.kernel_us).c_str());
    if (detail > 0) out << '\t' << id << piece << '\n';
    total += sum;
  }
  std::snprintf(piece, sizeof piece, " name=%12s, thread-count=%3d, ios-count=%3d total-time=%16s microseconds",
                name(), static_cast<int>(threads_.size()), static_cast<int>(io_services_.size()),
                std::to_string(total).c_str());
  out << piece << '\n';
  return out;
}

}  // namespace qx::common
