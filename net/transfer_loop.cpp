#include "net/transfer_loop.h"

#include "net/curl_global.h"

namespace qx::utils {
namespace {

constexpr int kLongestWaitMs = 50;

}  // namespace

TransferLoop::TransferLoop() {
  if (ensure_curl_global_init()) multi_ = curl_multi_init();
}

TransferLoop::~TransferLoop() {
  finish();
  if (multi_ != nullptr) curl_multi_cleanup(multi_);
}

bool TransferLoop::start(EasyHandle& easy) {
  if (multi_ == nullptr || easy_ != nullptr || !easy) return false;
  easy.begin_transfer();
  if (curl_multi_add_handle(multi_, easy.get()) != CURLM_OK) return false;
  easy_ = &easy;
  ended_ = false;
  result_ = CURLE_OK;
  return true;
}

TransferLoop::Outcome TransferLoop::run(const std::function<bool()>& stop_here, const std::function<bool()>& give_up) {
  if (easy_ == nullptr) {  // nothing on the loop: an end, failed unless a transfer ended before
    if (!ended_) result_ = CURLE_FAILED_INIT;
    ended_ = true;
    return Outcome::ended;
  }
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi_, &running) != CURLM_OK) {
      ended_ = true;
      result_ = CURLE_FAILED_INIT;
    }
    int left = 0;
    bool hop_done = false;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg == CURLMSG_DONE) {
        hop_done = true;
        ended_ = true;
        result_ = message->data.result;
      }
    }
    if (hop_done && easy_->next_hop(result_)) {
      // Taken off and put on again, the handle starts the next request.
      curl_multi_remove_handle(multi_, easy_->get());
      ended_ = curl_multi_add_handle(multi_, easy_->get()) != CURLM_OK;
      if (ended_) result_ = CURLE_FAILED_INIT;
      continue;
    }
    if (stop_here && stop_here()) return Outcome::stopped;
    if (ended_) return Outcome::ended;
    if (give_up && give_up()) return Outcome::given_up;
    curl_multi_poll(multi_, nullptr, 0, kLongestWaitMs, nullptr);
  }
}

void TransferLoop::finish() {
  if (easy_ != nullptr) {
    curl_multi_remove_handle(multi_, easy_->get());
    easy_->end_transfer();
  }
  easy_ = nullptr;
}

CURLcode TransferLoop::perform(EasyHandle& easy) {
  if (!start(easy)) return CURLE_FAILED_INIT;
  run();
  finish();
  return result_;
}

}  // namespace qx::utils
