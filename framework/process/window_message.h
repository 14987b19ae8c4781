#pragma once
// Waking or informing the running instance through its main window's message socket.

#include <string>

namespace qx::utils {

// The messages one instance sends another's main window.
constexpr int kMsgBringToFront = 2324;
constexpr int kMsgDiskFull = 2325;

// msg > 0: posts msg with wparam = size and lparam = param; 0 when it went out, -1 otherwise.
// msg <= 0: sends a data block {param, or 100 when param is 0; size bytes of data when size > 0}
// waiting up to timeout_ms; 0 whatever the receiver does with it.
// -1 when no window of that title listens.
int send_to_window(const std::string& window_title, const void* data, int size, int param, int msg,
                   unsigned timeout_ms);

}  // namespace qx::utils
