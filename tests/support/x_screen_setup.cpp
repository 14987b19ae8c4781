#include "tests/support/x_screen_setup.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/x11/x_display.h"
#include "platform/x11/x_error_trap.h"

namespace palvo::test {

bool load_x_resources(const std::string& display, const std::string& resources) {
  if (resources.empty()) return true;
  qx::platform::x11::XDisplay x(display.c_str());
  if (!x) return false;
  XChangeProperty(x.get(), DefaultRootWindow(x.get()), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
  XSync(x.get(), False);
  return true;
}

bool declare_monitor(const std::string& name, int x, int y, int width, int height, bool primary) {
  qx::platform::x11::XDisplay display;
  if (!display) return false;
  Display* d = display.get();
  XRRMonitorInfo* monitor = XRRAllocateMonitor(d, 0);
  if (monitor == nullptr) return false;
  monitor->name = XInternAtom(d, name.c_str(), False);
  monitor->primary = primary ? True : False;
  monitor->x = x;
  monitor->y = y;
  monitor->width = width;
  monitor->height = height;
  // 96 DPI, as `xrandr --setmonitor L 1920/508x1080/286+0+0 none` declares it.
  monitor->mwidth = width * 254 / 960;
  monitor->mheight = height * 254 / 960;
  qx::platform::x11::XErrorTrap refusal(d);
  XRRSetMonitor(d, DefaultRootWindow(d), monitor);
  XFree(monitor);
  return !refusal.caught();
}

}  // namespace palvo::test
