#pragma once
// A window manager on the display that DISPLAY names, for tests that must behave alike with and
// without one, as users' desktops run them: a light one (openbox); metacity, which keeps the focus
// from a program the user is not working with as GNOME's and KDE's window managers do (and
// composites the screen, as it does by default, or leaves that to a compositing manager of the
// user's); mutter and KWin, which composite the screen themselves, and xfwm4 with and without its
// compositor; fvwm, which puts its title bar and border round every window (also round one that
// asks for none); icewm, which holds a window two frames deep; awesome with its own default
// settings (windows float, each in a frame with a title bar); jwm with its package's settings (a
// panel at the screen's foot; a window that asks for no frame gets none); and bspwm, which tiles
// windows and draws its border on the window itself, with no frame. None reads the settings of the
// machine's user; those that keep them on a session bus (mutter, KWin, xfwm4) get a bus of their
// own, as a desktop session gives them one. It is running, and handles windows, once the
// constructor returns.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/quiet_child.h"
#include "tests/support/test_env.h"
#include "tests/support/x_stacking.h"

namespace palvo::test {

enum class WindowManagerKind {
  Openbox,
  Metacity,
  MetacityUncomposited,
  Mutter,
  Kwin,
  Xfwm4,
  Xfwm4Uncomposited,
  Fvwm,
  Icewm,
  Awesome,
  Jwm,
  Bspwm,
};

class PrivateWindowManager {
 public:
  explicit PrivateWindowManager(WindowManagerKind kind = WindowManagerKind::Openbox) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) throw std::runtime_error("no X display for the window manager");
    // It announces itself before it handles windows; it is ready once it took a probe window into
    // its hands and let it go again. One that frames windows takes the probe mapped before it
    // started, as it takes every window it finds: openbox loses a map request that comes while it
    // starts.
    const bool frames = kind != WindowManagerKind::Bspwm;
    const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    if (frames) XMapWindow(d, probe);
    XSync(d, False);
    const std::vector<std::string> words = command_line(kind);
    std::vector<const char*> argv;
    for (const std::string& word : words) argv.push_back(word.c_str());
    argv.push_back(nullptr);
    // metacity warns of every setting and service a full desktop would give it. A session bus of
    // its own ends with it: the whole group is stopped.
    pid_ = start_quiet_child(argv, ChildGroup::Own);
    const char* fault = frames ? probe_framed(d, probe) : probe_managed(d, probe);
    XCloseDisplay(d);
    if (fault != nullptr) {
      stop();
      throw std::runtime_error(std::string("the window manager did not start: ") + fault);
    }
  }
  ~PrivateWindowManager() { stop(); }
  PrivateWindowManager(const PrivateWindowManager&) = delete;
  PrivateWindowManager& operator=(const PrivateWindowManager&) = delete;

 private:
  using Clock = std::chrono::steady_clock;

  // fvwm, icewm, awesome, jwm and bspwm look for the user's settings in the home folder, and
  // KWin and xfwm4 keep theirs there: they get a folder of their own and an empty settings file
  // (fvwm keeps its built-in defaults, without the panels of the system's sample settings; bspwm
  // runs no settings at all), or the settings their package gives every user (awesome's, jwm's).
  std::vector<std::string> command_line(WindowManagerKind kind) const {
    const std::string settings = home_.file("settings");
    std::ofstream{settings} << "#!/bin/sh\n";
    ::chmod(settings.c_str(), 0700);  // bspwm runs its settings file
    const std::string home = "HOME=" + home_.path();
    const std::string config_home = "XDG_CONFIG_HOME=" + home_.path();
    const auto on_own_bus = [&](std::vector<std::string> command) {
      std::vector<std::string> words = {"env", home, config_home, "dbus-run-session", "--"};
      words.insert(words.end(), command.begin(), command.end());
      return words;
    };
    switch (kind) {
      case WindowManagerKind::Openbox: return {"openbox", "--sm-disable"};
      case WindowManagerKind::Metacity: return {"metacity", "--sm-disable"};
      case WindowManagerKind::MetacityUncomposited: return {"metacity", "--sm-disable", "--no-composite"};
      case WindowManagerKind::Mutter: return on_own_bus({"mutter", "--x11", "--sm-disable"});
      case WindowManagerKind::Kwin: return on_own_bus({"kwin_x11"});
      case WindowManagerKind::Xfwm4: return on_own_bus({"xfwm4", "--compositor=on"});
      case WindowManagerKind::Xfwm4Uncomposited: return on_own_bus({"xfwm4", "--compositor=off"});
      case WindowManagerKind::Fvwm: return {"env", home, "fvwm", "-f", settings};
      case WindowManagerKind::Icewm:
        return {"env", home, "ICEWM_PRIVCFG=" + home_.path(), "icewm", "--config=" + settings};
      case WindowManagerKind::Awesome:
        return {"env", home, config_home, "awesome", "--config", "/etc/xdg/awesome/rc.lua"};
      case WindowManagerKind::Jwm: return {"env", home, "jwm"};
      case WindowManagerKind::Bspwm: return {"env", home, config_home, "bspwm", "-c", settings};
    }
    return {};
  }

  // Whether `done` comes true before the start's one time limit.
  bool until(const std::function<bool()>& done) const {
    while (!done()) {
      if (Clock::now() > give_up_) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // What went wrong, or nothing.
  const char* probe_framed(Display* d, Window probe) const {
    const Window root = DefaultRootWindow(d);
    Window frame = 0;
    const bool framed = until([&] {
      Window root_back = 0, parent = 0;
      Window* children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(d, probe, &root_back, &parent, &children, &count) && parent != root) frame = parent;
      if (children != nullptr) XFree(children);
      return frame != 0;
    });
    XDestroyWindow(d, probe);
    XSync(d, False);
    if (!framed) return "it framed no window";
    // The next client's first window takes the probe's id: the window manager, still holding the
    // probe's frame, would take that window for the probe and keep it in the probe's small frame.
    return until([&] { return !is_root_child(d, frame); }) ? nullptr : "it kept the frame of a window that went";
  }

  // For one that frames nothing (bspwm): it has the probe mapped and listed, and drops it from its
  // list once it is gone, for the same reason. bspwm leaves a map request that reaches it while it
  // starts unread until something else wakes it: the probe is mapped once it answers its own
  // client, which it does only from its main loop.
  const char* probe_managed(Display* d, Window probe) const {
    const bool managing = until([] { return std::system("bspc query -D >/dev/null 2>&1") == 0; });
    if (managing) XMapWindow(d, probe);
    XSync(d, False);
    const bool listed =
        managing && until([&] {
          XWindowAttributes a;
          return XGetWindowAttributes(d, probe, &a) != 0 && a.map_state == IsViewable && client_listed(d, probe);
        });
    XDestroyWindow(d, probe);
    XSync(d, False);
    if (!managing) return "it took no windows into its hands";
    if (!listed) return "it did not show and list a window";
    return until([&] { return !client_listed(d, probe); }) ? nullptr : "it kept a window that went in its list";
  }

  // The 32-bit items of a property of the root's.
  static std::vector<unsigned long> root_property(Display* d, const char* name, Atom type) {
    Atom found = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, name, False), 0, 4096, False, type, &found, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
      const auto* longs = reinterpret_cast<const unsigned long*>(data);  // Xlib hands 32-bit items as longs
      items.assign(longs, longs + count);
    }
    if (data != nullptr) XFree(data);
    return items;
  }
  static bool client_listed(Display* d, Window window) {
    const std::vector<unsigned long> clients = root_property(d, "_NET_CLIENT_LIST", XA_WINDOW);
    return std::find(clients.begin(), clients.end(), window) != clients.end();
  }

  // Stopped once it let the screen go: a window manager run under a bus of its own ends after the
  // bus's runner.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return;
    const std::string selection = "WM_S" + std::to_string(DefaultScreen(d));
    const Atom managing = XInternAtom(d, selection.c_str(), False);
    const auto give_up = Clock::now() + std::chrono::seconds(10);
    while (XGetSelectionOwner(d, managing) != None && Clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    XCloseDisplay(d);
  }

  TempDir home_;
  // A loaded machine starts a window manager in seconds.
  Clock::time_point give_up_ = Clock::now() + std::chrono::seconds(20);
  pid_t pid_ = -1;
};

}  // namespace palvo::test
