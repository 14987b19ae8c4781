#pragma once
// A compositing manager on the display that DISPLAY names, as desktops run them: one that draws
// shadows under windows (picom --shadow), one that fades windows in and out (xcompmgr -c -f), or
// that one with its shadows and no fades (xcompmgr -c).
// It is running, and owns the screen's compositing selection, once the constructor returns.

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/quiet_child.h"

namespace palvo::test {

enum class CompositorKind {
  Shadows,      // picom --shadow: a shadow under every window
  Fades,        // xcompmgr -c -f: windows fade in and out, soft shadows under windows without alpha
  SoftShadows,  // xcompmgr -c: soft shadows under windows without alpha, no fades
};

class PrivateCompositor {
 public:
  explicit PrivateCompositor(CompositorKind kind) {
    std::vector<const char*> argv;
    if (kind == CompositorKind::Shadows)
      // No configuration file of the machine's: its rules could leave some windows without shadow.
      argv = {"picom", "--backend", "xrender", "--shadow", "--no-vsync", "--config", "/dev/null", nullptr};
    else if (kind == CompositorKind::Fades)
      argv = {"xcompmgr", "-c", "-f", nullptr};
    else
      argv = {"xcompmgr", "-c", nullptr};
    // Both report the X errors of windows that go while they paint them.
    pid_ = start_quiet_child(argv);
    if (!wait_for_selection()) {
      stop();
      throw std::runtime_error(std::string(argv[0]) + " did not start");
    }
  }
  ~PrivateCompositor() { stop(); }
  PrivateCompositor(const PrivateCompositor&) = delete;
  PrivateCompositor& operator=(const PrivateCompositor&) = delete;

 private:
  // A compositing manager owns "_NET_WM_CM_S<screen>" once it paints the screen.
  static bool wait_for_selection() {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(d));
    const Atom selection = XInternAtom(d, name.c_str(), False);
    bool owned = false;
    for (int i = 0; i < 1000 && !owned; ++i) {
      owned = XGetSelectionOwner(d, selection) != None;
      if (!owned) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(d);
    // Its first full paint follows the selection closely.
    if (owned) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return owned;
  }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
};

}  // namespace palvo::test
