#pragma once
// The framework's thread pool: a list of I/O services, each kept alive by a work guard and run by
// worker threads. Work is posted with `dispatch`. Workers share only reference-counted state with
// the pool object, so a worker that outlives a bounded join never touches a destroyed pool.

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/thread/thread.hpp>

#include "framework/common/log_manager.h"
#include "framework/common/module.h"

namespace qx::common {

class Mpm : public Module {
 public:
  using io_service = boost::asio::io_context;

  enum StopFlags { JOIN = 1, DRAIN = 2, JOIN_BOUNDED = 4 };
  static constexpr int kBoundedJoinMs = 1000;

  explicit Mpm(bool verbose);
  // Stops a running pool with a bounded join first.
  ~Mpm() override;

  int init(int threads, int reserved, int io_services, const char* name);
  using Module::init;
  int fini() override;
  int start() override;
  int stop(int flags) override;
  int run() override;
  int join(int milliseconds);
  io_service* next_io_service(int unused = 0);
  int get_io_service(io_service** out, int unused = 0);
  std::ostream& dump(std::ostream& out, int detail) override;

  int state() const override { return shared_->state.load(); }
  void set_state(int state) override { shared_->state.store(state); }

  size_t io_service_count() const;
  size_t thread_count() const;

  // Posts a copy of the callable to the service (never runs it inline). -1 for a null service or
  // when posting fails.
  template <typename Handler>
  static int dispatch(io_service* service, Handler&& handler) {
    if (service == nullptr) return -1;
    try {
      boost::asio::post(*service, std::forward<Handler>(handler));
    } catch (const std::bad_alloc&) {
      Log_Manager::instance()->log(Log_Manager::LM_ERROR,
                                   "Mpm::dispatch:too many handler pending in io service\n");
      return -1;
    }
    return 0;
  }

 private:
  struct Shared {
    std::atomic<int> state{FINISHED};
  };
  struct Worker {
    std::shared_ptr<boost::thread> thread;
    std::shared_ptr<std::atomic<pid_t>> tid;  // 0 once the worker has ended
  };
  using Work = boost::asio::executor_work_guard<io_service::executor_type>;

  void add_missing_services_locked();
  static void worker_body(std::shared_ptr<Shared> shared, std::shared_ptr<io_service> service,
                          std::shared_ptr<std::atomic<pid_t>> tid, std::string name, bool verbose);

  const bool verbose_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  mutable std::recursive_mutex lock_;
  std::vector<std::shared_ptr<io_service>> io_services_;
  std::vector<std::shared_ptr<Work>> works_;
  std::vector<Worker> threads_;
  int next_index_ = 0;
  int thread_count_ = 0;
  int reserved_count_ = 0;
  int io_service_count_ = 0;
};

}  // namespace qx::common
