#pragma once
// Messages between instances of the program: the main window binds a Unix-domain datagram socket
// named after its title in the runtime folder; another instance sends it a message (bring to
// front, disk full) or a block of data. The receiver takes only datagrams whose sender runs
// under our own uid and whose message is one it knows; the sender writes only to a socket that
// belongs to our uid.

#include <cstdint>
#include <string>
#include <vector>

namespace qx::platform {

struct WindowMessage {
  // A posted message number, or kCopyData for a data block.
  int32_t msg = 0;
  int64_t wparam = 0;
  int64_t lparam = 0;
  std::vector<uint8_t> data;
};

constexpr int32_t kCopyData = 0x004A;
// Largest data block a message carries.
constexpr size_t kMaxWindowMessageData = 65536;

// The socket path for a window title: "window-" + the title's letters, digits, "-", "." and
// "_" (others become "_") in the runtime folder; "" when it cannot be made or does not fit.
std::string window_socket_path(const std::string& title);

// Sends one message; timeout_ms bounds the wait for room in the receiver's queue (0: no wait).
// 0 when it went out; -ENOENT / -ECONNREFUSED when nobody listens there, -EPERM when the socket
// is not ours, another negated errno otherwise.
int send_window_datagram(const std::string& socket_path, const WindowMessage& message, unsigned timeout_ms);

class WindowMessageListener {
 public:
  // Binds socket_path (a stale socket file there is replaced), accepting the given messages
  // (kCopyData included only when listed).
  WindowMessageListener(const std::string& socket_path, std::vector<int32_t> accepted);
  ~WindowMessageListener();
  WindowMessageListener(const WindowMessageListener&) = delete;
  WindowMessageListener& operator=(const WindowMessageListener&) = delete;

  bool ok() const { return fd_ >= 0; }
  // For a socket notifier: readable when a datagram waits.
  int fd() const { return fd_; }
  // Waits up to timeout_ms (negative: no limit) for an accepted message; refused datagrams are
  // dropped on the way. False on time-out or error.
  bool receive(int timeout_ms, WindowMessage& out);
  // Datagrams dropped so far for a foreign sender or an unknown message.
  int refused() const { return refused_; }

 private:
  bool read_one(WindowMessage& out);

  std::string path_;
  std::vector<int32_t> accepted_;
  int fd_ = -1;
  int refused_ = 0;
};

}  // namespace qx::platform
