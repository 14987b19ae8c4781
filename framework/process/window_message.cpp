#include "framework/process/window_message.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/window_socket.h"

namespace qx::utils {

int send_to_window(const std::string& window_title, const void* data, int size, int param, int msg,
                   unsigned timeout_ms) {
  std::string path = qx::platform::window_socket_path(window_title);
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return -1;

  qx::platform::WindowMessage message;
  if (msg > 0) {
    message.msg = msg;
    message.wparam = size;
    message.lparam = param;
    return qx::platform::send_window_datagram(path, message, 0) == 0 ? 0 : -1;
  }
  message.msg = qx::platform::kCopyData;
  message.wparam = param != 0 ? param : 100;
  if (size > 0 && data != nullptr) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    message.data.assign(bytes, bytes + size);
  }
  int sent = qx::platform::send_window_datagram(path, message, timeout_ms);
  // Nobody bound the socket: the window is gone, as when no window has the title.
  return sent == -ECONNREFUSED || sent == -ENOENT ? -1 : 0;
}

}  // namespace qx::utils
