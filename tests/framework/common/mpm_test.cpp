#include "framework/common/mpm.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace qx::common {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Routes the process log to the trace capture for one test, and back to silence afterwards.
struct CapturedLog {
  palvo::test::TraceCapture capture;
  CapturedLog() { Log_Manager::instance()->configure(Log_Manager::DEBUGER, 0, 0xF); }
  ~CapturedLog() { Log_Manager::instance()->configure(0, 0, 0); }
};

// A gate that tasks wait on until the test opens it.
struct Gate {
  std::mutex lock;
  std::condition_variable cv;
  bool open = false;
  void wait() {
    std::unique_lock<std::mutex> guard(lock);
    cv.wait(guard, [this] { return open; });
  }
  void release() {
    std::lock_guard<std::mutex> guard(lock);
    open = true;
    cv.notify_all();
  }
};

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
  auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

TEST(Mpm, InitOnlyFromFinished) {
  Mpm pool(false);
  EXPECT_EQ(pool.init(1, 1, 1, "first"), 0);
  EXPECT_EQ(pool.state(), Module::INITIALIZED);
  EXPECT_EQ(pool.init(2, 1, 2, "second"), -1);
  EXPECT_STREQ(pool.name(), "first");
  EXPECT_EQ(pool.io_service_count(), 1u);
}

TEST(Mpm, OneThreadOneServiceRunsPostedWorkInOrder) {
  Mpm pool(true);
  ASSERT_EQ(pool.init(1, 1, 1, "single"), 0);
  ASSERT_EQ(pool.start(), 0);
  EXPECT_EQ(pool.state(), Module::STARTED);
  Mpm::io_service* service = pool.next_io_service();
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(pool.next_io_service(), service);
  Mpm::io_service* got = nullptr;
  EXPECT_EQ(pool.get_io_service(&got), 0);
  EXPECT_EQ(got, service);

  std::vector<int> order;
  std::promise<void> done;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Mpm::dispatch(service, [&order, i] { order.push_back(i); }), 0);
  Mpm::dispatch(service, [&done] { done.set_value(); });
  ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  pool.stop(Mpm::JOIN);
  EXPECT_EQ(pool.state(), Module::STOPPED);
}

TEST(Mpm, ThreadsSpreadOverServicesInRotation) {
  Mpm pool(false);
  ASSERT_EQ(pool.init(3, 0, 2, "rotation"), 0);
  ASSERT_EQ(pool.start(), 0);
  EXPECT_EQ(pool.thread_count(), 3u);
  Mpm::io_service* a = pool.next_io_service();
  Mpm::io_service* b = pool.next_io_service();
  EXPECT_NE(a, b);
  EXPECT_EQ(pool.next_io_service(), a);
  EXPECT_EQ(pool.next_io_service(), b);

  // Service 0 is run by two threads, service 1 by one: block every worker to count them.
  std::mutex lock;
  std::map<Mpm::io_service*, std::set<std::thread::id>> runners;
  Gate gate;
  std::atomic<int> arrived{0};
  for (int i = 0; i < 2; ++i)
    Mpm::dispatch(a, [&] {
      { std::lock_guard<std::mutex> g(lock); runners[a].insert(std::this_thread::get_id()); }
      ++arrived;
      gate.wait();
    });
  Mpm::dispatch(b, [&] {
    { std::lock_guard<std::mutex> g(lock); runners[b].insert(std::this_thread::get_id()); }
    ++arrived;
    gate.wait();
  });
  ASSERT_TRUE(wait_for([&] { return arrived.load() == 3; }));
  gate.release();
  pool.stop(Mpm::JOIN);
  EXPECT_EQ(runners[a].size(), 2u);
  EXPECT_EQ(runners[b].size(), 1u);
}

TEST(Mpm, BadConfigurationsAreLoggedAndNeverStart) {
  CapturedLog log;
  Mpm none(false);
  ASSERT_EQ(none.init(0, 0, 0, "empty"), 0);
  EXPECT_EQ(none.start(), 0);
  EXPECT_EQ(none.state(), Module::STARTING);
  // Threads but no I/O service: the same configuration error, not a division by zero.
  Mpm no_service(false);
  ASSERT_EQ(no_service.init(2, 0, 0, "noios"), 0);
  EXPECT_EQ(no_service.start(), 0);
  EXPECT_EQ(no_service.state(), Module::STARTING);
  EXPECT_EQ(no_service.thread_count(), 0u);
  EXPECT_EQ(no_service.next_io_service(), nullptr);
  EXPECT_EQ(log.capture.text(),
            "Mpm::start(empty): error config,0 thread(s) and 0 io service(s)\n"
            "Mpm::start(noios): error config,2 thread(s) and 0 io service(s)\n");
}

TEST(Mpm, DispatchToNullServiceFails) {
  EXPECT_EQ(Mpm::dispatch(nullptr, [] {}), -1);
}

// A callable that throws is traced as its worker's fault, as every thread's is, and the worker
// goes on with the next one.
TEST(Mpm, ThrowingHandlersAreTracedAndTheWorkerGoesOn) {
  palvo::test::TraceCapture trace;
  Mpm pool(false);
  pool.init(1, 1, 1, "thrower");
  pool.start();
  Mpm::io_service* service = pool.next_io_service();
  Mpm::dispatch(service, [] { throw std::runtime_error("boom"); });
  Mpm::dispatch(service, [] {
    throw boost::system::system_error(boost::system::error_code(13, boost::system::generic_category()));
  });
  Mpm::dispatch(service, [] { throw 42; });
  std::promise<void> after;
  Mpm::dispatch(service, [&after] { after.set_value(); });
  ASSERT_EQ(after.get_future().wait_for(5s), std::future_status::ready);
  pool.stop(Mpm::JOIN);
  const std::string text = trace.text();
  EXPECT_NE(text.find("PALVO::THREAD::thrower failed: boom\n"), std::string::npos) << text;
  EXPECT_NE(text.find("PALVO::THREAD::thrower failed: Permission denied"), std::string::npos) << text;
  EXPECT_NE(text.find("PALVO::THREAD::thrower failed: an exception of no standard type\n"), std::string::npos) << text;
}

TEST(Mpm, StopWithoutFlagsDropsQueuedWork) {
  auto pool = std::make_unique<Mpm>(false);
  pool->init(1, 1, 1, "drop");
  pool->start();
  Mpm::io_service* service = pool->next_io_service();
  Gate gate;
  std::atomic<bool> started{false}, first_done{false}, second_ran{false};
  Mpm::dispatch(service, [&] {
    started = true;
    gate.wait();
    first_done = true;
  });
  Mpm::dispatch(service, [&] { second_ran = true; });
  ASSERT_TRUE(wait_for([&] { return started.load(); }));
  auto begin = Clock::now();
  EXPECT_EQ(pool->stop(0), 0);
  EXPECT_LT(Clock::now() - begin, 500ms) << "stop(0) does not wait";
  EXPECT_EQ(pool->state(), Module::STOPPED);
  EXPECT_EQ(pool->stop(0), 0) << "a second stop returns at once";
  gate.release();
  ASSERT_TRUE(wait_for([&] { return first_done.load(); }));
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(second_ran.load());
  pool->fini();
  EXPECT_EQ(pool->state(), Module::FINISHED);
}

TEST(Mpm, DrainRunsEveryQueuedCallable) {
  Mpm pool(false);
  pool.init(1, 1, 1, "drain");
  pool.start();
  Mpm::io_service* service = pool.next_io_service();
  std::atomic<int> ran{0};
  for (int i = 0; i < 50; ++i)
    Mpm::dispatch(service, [&ran] {
      std::this_thread::sleep_for(1ms);
      ++ran;
    });
  pool.stop(Mpm::DRAIN);
  EXPECT_EQ(ran.load(), 50);
}

TEST(Mpm, BoundedJoinGivesUpOnABusyWorker) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  {
    Mpm pool(false);
    pool.init(1, 1, 1, "busy");
    pool.start();
    std::atomic<bool> started{false};
    Mpm::dispatch(pool.next_io_service(), [&started, finished] {
      started = true;
      std::this_thread::sleep_for(2500ms);
      *finished = true;
    });
    ASSERT_TRUE(wait_for([&] { return started.load(); }));
    auto begin = Clock::now();
    pool.stop(Mpm::JOIN_BOUNDED);
    auto waited = Clock::now() - begin;
    EXPECT_GE(waited, 900ms);
    EXPECT_LT(waited, 2400ms);
    EXPECT_FALSE(finished->load());
  }
  // The worker outlives the pool object and ends on its own without touching it.
  EXPECT_TRUE(wait_for([&] { return finished->load(); }, 5000ms));
  std::this_thread::sleep_for(50ms);
}

TEST(Mpm, DestroyingARunningPoolIsClean) {
  auto ran = std::make_shared<std::atomic<int>>(0);
  {
    Mpm pool(true);
    pool.init(2, 0, 2, "doomed");
    pool.start();
    for (int i = 0; i < 20; ++i) Mpm::dispatch(pool.next_io_service(), [ran] { ++*ran; });
  }
  std::this_thread::sleep_for(100ms);
  EXPECT_LE(ran->load(), 20);
}

TEST(Mpm, RunsAgainAfterFini) {
  Mpm pool(false);
  pool.init(1, 1, 1, "again");
  pool.start();
  pool.stop(Mpm::JOIN);
  EXPECT_EQ(pool.fini(), 0);
  EXPECT_EQ(pool.io_service_count(), 0u);
  ASSERT_EQ(pool.init(1, 1, 1, nullptr), 0);
  EXPECT_STREQ(pool.name(), "again");
  pool.start();
  std::promise<void> done;
  Mpm::dispatch(pool.next_io_service(), [&done] { done.set_value(); });
  EXPECT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
  pool.stop(Mpm::JOIN);
}

TEST(Mpm, RunServesTheFirstServiceOnTheCallingThread) {
  Mpm pool(false);
  EXPECT_EQ(pool.run(), 0) << "no service: returns at once";
  pool.init(0, 0, 1, "caller");
  pool.start();  // no threads asked for: the caller runs the service
  Mpm::io_service* service = pool.next_io_service();
  ASSERT_NE(service, nullptr);
  std::thread::id ran_on;
  Mpm::dispatch(service, [&] {
    ran_on = std::this_thread::get_id();
    pool.stop(0);
  });
  EXPECT_EQ(pool.run(), 0);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(Mpm, DumpShowsThreadsAndTotals) {
  Mpm pool(false);
  pool.init(2, 0, 1, "dumped");
  pool.start();
  std::atomic<int> seen{0};
  for (int i = 0; i < 2; ++i) Mpm::dispatch(pool.next_io_service(), [&seen] { ++seen; });
  ASSERT_TRUE(wait_for([&] { return seen.load() == 2; }));
  std::regex shape(
      R"((\t[0-9a-f]+ total-time= {0,16}\d+, user-time= {0,16}\d+,  kernel-time= {0,16}\d+ \[microseconds\]\n){2})"
      R"( name=      dumped, thread-count=  2, ios-count=  1 total-time= {0,16}\d+ microseconds\n)");
  // Both jobs may run on one thread; the other shows in the dump once it has begun to run.
  std::string dumped;
  EXPECT_TRUE(wait_for([&] {
    std::ostringstream out;
    pool.dump(out, 1);
    dumped = out.str();
    return std::regex_match(dumped, shape);
  }, 30s)) << dumped;
  pool.stop(Mpm::JOIN);
  std::ostringstream after;
  pool.dump(after, 1);
  EXPECT_NE(after.str().find("\t{Not-any-thread} ERROR\n"), std::string::npos) << after.str();
}

}  // namespace
}  // namespace qx::common
