#include "platform/window_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/runtime_folder.h"

namespace qx::platform {
namespace {

// Wire form: msg (4 bytes), wparam (8), lparam (8), data; host byte order, one machine only.
constexpr size_t kHeaderBytes = 20;

bool make_address(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

int64_t now_ms() {
  timespec ts {};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

std::string window_socket_path(const std::string& title) {
  std::string folder = runtime_folder();
  if (folder.empty() || title.empty()) return std::string();
  std::string name = "window-";
  for (char c : title) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_';
    name += plain ? c : '_';
  }
  std::string path = folder + name;
  return path.size() < sizeof(sockaddr_un::sun_path) ? path : std::string();
}

int send_window_datagram(const std::string& socket_path, const WindowMessage& message, unsigned timeout_ms) {
  sockaddr_un address;
  if (!make_address(socket_path, address) || message.data.size() > kMaxWindowMessageData) return -EINVAL;
  struct stat st {};
  if (::lstat(socket_path.c_str(), &st) != 0) return -errno;
  if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) return -EPERM;

  std::vector<uint8_t> wire(kHeaderBytes + message.data.size());
  std::memcpy(wire.data(), &message.msg, 4);
  std::memcpy(wire.data() + 4, &message.wparam, 8);
  std::memcpy(wire.data() + 12, &message.lparam, 8);
  if (!message.data.empty()) std::memcpy(wire.data() + kHeaderBytes, message.data.data(), message.data.size());

  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -errno;
  int result = 0;
  const int64_t deadline = now_ms() + timeout_ms;
  for (;;) {
    ssize_t sent = ::sendto(fd, wire.data(), wire.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
                            sizeof address);
    if (sent == static_cast<ssize_t>(wire.size())) break;
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno == EAGAIN && now_ms() < deadline) {
      // The receiver's queue is full; wait a little for it to drain.
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, static_cast<int>(std::min<int64_t>(deadline - now_ms(), 10)));
      continue;
    }
    result = sent < 0 ? -errno : -EMSGSIZE;
    break;
  }
  ::close(fd);
  return result;
}

WindowMessageListener::WindowMessageListener(const std::string& socket_path, std::vector<int32_t> accepted)
    : path_(socket_path), accepted_(std::move(accepted)) {
  sockaddr_un address;
  if (!make_address(path_, address)) return;
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path_.c_str());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

WindowMessageListener::~WindowMessageListener() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(path_.c_str());
}

bool WindowMessageListener::read_one(WindowMessage& out) {
  std::vector<uint8_t> wire(kHeaderBytes + kMaxWindowMessageData + 1);
  iovec io{wire.data(), wire.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
  msghdr header {};
  header.msg_iov = &io;
  header.msg_iovlen = 1;
  header.msg_control = control;
  header.msg_controllen = sizeof control;
  ssize_t n;
  do {
    n = ::recvmsg(fd_, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return false;

  bool from_us = false;
  for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
      ucred cred;
      std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
      from_us = cred.uid == ::geteuid();
    }
  }
  WindowMessage message;
  bool well_formed = n >= static_cast<ssize_t>(kHeaderBytes) && (header.msg_flags & MSG_TRUNC) == 0;
  if (well_formed) {
    std::memcpy(&message.msg, wire.data(), 4);
    std::memcpy(&message.wparam, wire.data() + 4, 8);
    std::memcpy(&message.lparam, wire.data() + 12, 8);
    message.data.assign(wire.begin() + kHeaderBytes, wire.begin() + n);
  }
  bool known = std::find(accepted_.begin(), accepted_.end(), message.msg) != accepted_.end();
  if (!from_us || !well_formed || !known) {
    ++refused_;
    out.msg = 0;
    return true;  // consumed, nothing to hand out
  }
  out = std::move(message);
  return true;
}

bool WindowMessageListener::receive(int timeout_ms, WindowMessage& out) {
  if (fd_ < 0) return false;
  const int64_t deadline = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
  for (;;) {
    int wait = deadline < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, deadline - now_ms()));
    pollfd p{fd_, POLLIN, 0};
    int ready = ::poll(&p, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    WindowMessage message;
    if (!read_one(message)) return false;
    if (message.msg != 0) {
      out = std::move(message);
      return true;
    }
  }
}

}  // namespace qx::platform
