// Clicks at a point of the X screen as a user would (XTest) and prints the milliseconds until a
// window that covers the whole screen is mapped: for korvel, from the click on its record button to
// the frozen screen of a selection. Exits 1 when none comes within ten seconds.
//
// Usage: click_to_layer X Y

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

bool covers_screen(Display* d, Window window) {
  XWindowAttributes a;
  return XGetWindowAttributes(d, window, &a) != 0 && a.width == DisplayWidth(d, DefaultScreen(d)) &&
         a.height == DisplayHeight(d, DefaultScreen(d));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s X Y\n", argv[0]);
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XTestFakeMotionEvent(d, DefaultScreen(d), std::atoi(argv[1]), std::atoi(argv[2]), CurrentTime);
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  while (XPending(d) > 0) {
    XEvent skipped;
    XNextEvent(d, &skipped);
  }

  const Clock::time_point clicked = Clock::now();
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
  const Clock::time_point give_up = clicked + std::chrono::seconds(10);
  while (Clock::now() < give_up) {
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (event.type == MapNotify && covers_screen(d, event.xmap.window)) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clicked).count();
        std::printf("%lld\n", static_cast<long long>(ms));
        XCloseDisplay(d);
        return 0;
      }
    }
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    ::poll(&fd, 1, 50);
  }
  XCloseDisplay(d);
  return 1;
}
