#pragma once
// The one loop that runs HTTP transfers in this program, on the calling thread: an easy handle on
// a multi handle, stepped with waits of at most 50 ms for the network, so that a caller's own
// checks (a point to stop at, a limit to give up at) run between the steps. The multi handle keeps
// its connections from one transfer to the next of the same loop. A redirect that the handle
// follows is run here as the next hop of the same transfer.

#include <curl/curl.h>

#include <functional>

#include "net/easy_handle.h"

namespace qx::utils {

class TransferLoop {
 public:
  enum class Outcome {
    ended,     // the transfer is over: see result()
    stopped,   // `stop_here` held; the transfer can be run on
    given_up,  // `give_up` held before the transfer ended
  };

  TransferLoop();
  ~TransferLoop();
  TransferLoop(const TransferLoop&) = delete;
  TransferLoop& operator=(const TransferLoop&) = delete;

  // False when libcurl could not make the multi handle: no transfer can start.
  bool ready() const { return multi_ != nullptr; }
  // Puts `easy` (not owned; it outlives its time on the loop) on the loop; false when there is no
  // multi handle, `easy` has no handle, a transfer is on the loop already, or libcurl refuses.
  bool start(EasyHandle& easy);
  // Steps the transfer until it ends; after each step `stop_here` (when given) may stop there, and
  // `give_up` (when given) may end a transfer that has not ended. Run again after a stop, it goes
  // on from there; after the end it gives the end again.
  Outcome run(const std::function<bool()>& stop_here = nullptr, const std::function<bool()>& give_up = nullptr);
  // libcurl's result of the ended transfer (CURLE_FAILED_INIT when the loop itself failed).
  CURLcode result() const { return result_; }
  // Takes the transfer's handle off the loop.
  void finish();

  // start, run to the end, finish: the transfer's result.
  CURLcode perform(EasyHandle& easy);

 private:
  CURLM* multi_ = nullptr;
  EasyHandle* easy_ = nullptr;
  bool ended_ = false;
  CURLcode result_ = CURLE_OK;
};

}  // namespace qx::utils
