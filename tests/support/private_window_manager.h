#pragma once
// A window manager on the display that DISPLAY names, for tests that must behave alike with and
// without one: a light one (openbox), metacity, which keeps the focus from a program the user is
// not working with as GNOME's and KDE's window managers do (and composites the screen, as it does
// by default), fvwm, which puts its title bar and border round every window (also round one that
// asks for none), and icewm, which holds a window two frames deep. None reads the settings of the
// machine's user. It is running once the constructor returns.

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/quiet_child.h"
#include "tests/support/test_env.h"
#include "tests/support/x_stacking.h"

namespace palvo::test {

enum class WindowManagerKind { Openbox, Metacity, Fvwm, Icewm };

class PrivateWindowManager {
 public:
  explicit PrivateWindowManager(WindowManagerKind kind = WindowManagerKind::Openbox) {
    const std::vector<std::string> words = command_line(kind);
    std::vector<const char*> argv;
    for (const std::string& word : words) argv.push_back(word.c_str());
    argv.push_back(nullptr);
    // metacity warns of every setting and service a full desktop would give it.
    pid_ = start_quiet_child(argv);
    // It announces itself before it handles windows; it is ready once it framed a probe window and
    // let it go again.
    if (!probe_framed()) throw std::runtime_error("the window manager did not start");
  }
  ~PrivateWindowManager() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  PrivateWindowManager(const PrivateWindowManager&) = delete;
  PrivateWindowManager& operator=(const PrivateWindowManager&) = delete;

 private:
  // fvwm and icewm look for the user's settings in the home folder: they get a folder of their
  // own and an empty settings file (fvwm keeps its built-in defaults, without the panels of the
  // system's sample settings).
  std::vector<std::string> command_line(WindowManagerKind kind) const {
    const std::string settings = home_.file("settings");
    std::ofstream{settings};
    const std::string home = "HOME=" + home_.path();
    switch (kind) {
      case WindowManagerKind::Openbox: return {"openbox", "--sm-disable"};
      case WindowManagerKind::Metacity: return {"metacity", "--sm-disable"};
      case WindowManagerKind::Fvwm: return {"env", home, "fvwm", "-f", settings};
      case WindowManagerKind::Icewm:
        return {"env", home, "ICEWM_PRIVCFG=" + home_.path(), "icewm", "--config=" + settings};
    }
    return {};
  }

  static bool probe_framed() {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return false;
    const Window root = DefaultRootWindow(d);
    const Window probe = XCreateSimpleWindow(d, root, 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(d, probe);
    Window frame = 0;
    for (int i = 0; i < 1000 && frame == 0; ++i) {
      Window root_back = 0, parent = 0;
      Window* children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(d, probe, &root_back, &parent, &children, &count) && parent != root) frame = parent;
      if (children != nullptr) XFree(children);
      if (frame == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XDestroyWindow(d, probe);
    // The next client's first window takes the probe's id: the window manager, still holding the
    // probe's frame, would take that window for the probe and keep it in the probe's small frame.
    bool released = frame == 0;
    for (int i = 0; i < 1000 && !released; ++i) {
      released = !is_root_child(d, frame);
      if (!released) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(d);
    return frame != 0 && released;
  }

  TempDir home_;
  pid_t pid_ = -1;
};

}  // namespace palvo::test
