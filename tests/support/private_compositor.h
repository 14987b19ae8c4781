#pragma once
// A compositing manager on the display that DISPLAY names, as desktops run them: one that draws
// shadows under windows (picom --shadow), one that fades windows in and out (xcompmgr -c -f, and
// picom -f as many users start it, without a settings file), or xcompmgr with its shadows and no
// fades (xcompmgr -c).
// It is running, owns the screen's compositing selection and draws the screen once the constructor
// returns.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/compositing.h"
#include "tests/support/quiet_child.h"

namespace palvo::test {

enum class CompositorKind {
  Shadows,      // picom --shadow: a shadow under every window
  Fades,        // xcompmgr -c -f: windows fade in and out, soft shadows under windows without alpha
  SoftShadows,  // xcompmgr -c: soft shadows under windows without alpha, no fades
  PicomFades,   // picom -f: windows fade in and out, and so do changes of their opacity; no shadows
};

class PrivateCompositor {
 public:
  explicit PrivateCompositor(CompositorKind kind) {
    // No configuration file of the machine's: its rules could leave some windows without shadow.
    const std::vector<const char*> picom = {"picom", "--backend", "xrender", "--no-vsync", "--config", "/dev/null"};
    std::vector<const char*> argv;
    if (kind == CompositorKind::Shadows) {
      argv = picom;
      argv.push_back("--shadow");
    } else if (kind == CompositorKind::PicomFades) {
      argv = picom;
      argv.push_back("-f");
    } else if (kind == CompositorKind::Fades) {
      argv = {"xcompmgr", "-c", "-f"};
    } else {
      argv = {"xcompmgr", "-c"};
    }
    argv.push_back(nullptr);
    // Both report the X errors of windows that go while they paint them.
    pid_ = start_quiet_child(argv);
    if (!drawing()) {
      stop();
      throw std::runtime_error(std::string(argv[0]) + " did not start");
    }
  }
  ~PrivateCompositor() { stop(); }
  PrivateCompositor(const PrivateCompositor&) = delete;
  PrivateCompositor& operator=(const PrivateCompositor&) = delete;

 private:
  using Clock = std::chrono::steady_clock;

  // A compositing manager owns "_NET_WM_CM_S<screen>" once it has taken the screen's windows into
  // its hands, and draws the whole screen with its first picture: it draws once the screen shows
  // a change of a window that only it brings onto the screen. The probe is one pixel in the
  // screen's corner, out of the window managers' hands.
  static bool drawing() {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return false;
    const auto give_up = Clock::now() + std::chrono::seconds(20);  // a loaded machine takes seconds
    const auto until = [&](const std::function<bool()>& done) {
      while (!done()) {
        if (Clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return true;
    };
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(d));
    const Atom selection = XInternAtom(d, name.c_str(), False);
    bool drawn = until([&] { return XGetSelectionOwner(d, selection) != None; });
    XSetWindowAttributes unmanaged{};
    unmanaged.override_redirect = True;
    unmanaged.background_pixel = 0;
    const Window probe = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &unmanaged);
    XMapWindow(d, probe);
    XSync(d, False);
    // Drawn into off the screen, where only the manager's drawing brings it.
    drawn = drawn && until([&] { return qx::platform::x11::screen_composited(d); });
    if (drawn) {
      constexpr unsigned long kProbeColour = 0x3366CC;
      const GC gc = XCreateGC(d, probe, 0, nullptr);
      XSetForeground(d, gc, kProbeColour);
      XFillRectangle(d, probe, gc, 0, 0, 1, 1);
      XFreeGC(d, gc);
      XSync(d, False);
      drawn = until([&] {
        XImage* corner = XGetImage(d, DefaultRootWindow(d), 0, 0, 1, 1, AllPlanes, ZPixmap);
        if (corner == nullptr) return false;
        const unsigned long shown = XGetPixel(corner, 0, 0) & 0xFFFFFF;
        XDestroyImage(corner);
        return shown == kProbeColour;  // also once a fade-in has ended
      });
    }
    XDestroyWindow(d, probe);
    XCloseDisplay(d);
    return drawn;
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
