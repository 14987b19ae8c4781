#pragma once
// A video playing in a player of its own (ffplay: a moving test picture, no sound) on the display
// that DISPLAY names, as users have one beside or under our windows. It is another program that
// takes the focus when clicked and, as toolkits do, tells the window manager the time of each key
// press and click it gets (`_NET_WM_USER_TIME`).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QRect>

#include <memory>
#include <stdexcept>
#include <string>

#include "tests/support/quiet_child.h"

namespace palvo::test {

class VideoPlayer {
 public:
  // The connection comes first: a player started before a failing one would be left running.
  explicit VideoPlayer(const QRect& area) : display_(XOpenDisplay(nullptr), XCloseDisplay) {
    if (!display_) throw std::runtime_error("no X display for the player's window");
    const std::string source = "testsrc=size=" + std::to_string(area.width()) + "x" + std::to_string(area.height()) +
                               ":rate=25";
    const std::string left = std::to_string(area.x());
    const std::string top = std::to_string(area.y());
    pid_ = start_quiet_child({"env", "SDL_AUDIODRIVER=dummy", "ffplay", "-v", "quiet", "-nostats", "-an", "-left",
                              left.c_str(), "-top", top.c_str(), "-f", "lavfi", "-i", source.c_str(), nullptr});
  }
  ~VideoPlayer() {
    // It can leave a polite end unanswered.
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  VideoPlayer(const VideoPlayer&) = delete;
  VideoPlayer& operator=(const VideoPlayer&) = delete;

  // The player's window once a window manager lists it among its clients; 0 before.
  Window window() {
    if (window_ == 0) window_ = find_client_of_process();
    return window_;
  }
  // The server time of the user's last key press or click in the player, as it told the window
  // manager; 0 before the first.
  unsigned long user_time() { return window() == 0 ? 0 : cardinal_of(window_, "_NET_WM_USER_TIME", 0); }

 private:
  Window find_client_of_process() {
    const Atom client_list = XInternAtom(display_.get(), "_NET_CLIENT_LIST", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_.get(), DefaultRootWindow(display_.get()), client_list, 0, 1024, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) != Success ||
        data == nullptr)
      return 0;
    Window found = 0;
    const auto* clients = reinterpret_cast<const Window*>(data);
    for (unsigned long i = 0; i < count && found == 0; ++i)
      if (process_of(clients[i]) == pid_) found = clients[i];
    XFree(data);
    return found;
  }
  long process_of(Window window) { return static_cast<long>(cardinal_of(window, "_NET_WM_PID", ~0ul)); }
  unsigned long cardinal_of(Window window, const char* name, unsigned long missing) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long value = missing;
    if (XGetWindowProperty(display_.get(), window, XInternAtom(display_.get(), name, False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count == 1)
      value = *reinterpret_cast<const unsigned long*>(data);
    if (data != nullptr) XFree(data);
    return value;
  }

  std::unique_ptr<Display, decltype(&XCloseDisplay)> display_;
  pid_t pid_ = -1;
  Window window_ = 0;
};

}  // namespace palvo::test
