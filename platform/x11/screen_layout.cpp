#include "platform/x11/screen_layout.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <utility>

namespace qx::platform::x11 {

ScreenArea root_area(Display* d) {
  if (d == nullptr) return ScreenArea{};
  Window root = 0;
  int x = 0, y = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(d, DefaultRootWindow(d), &root, &x, &y, &width, &height, &border, &depth)) return ScreenArea{};
  return ScreenArea{0, 0, static_cast<int>(width), static_cast<int>(height)};
}

std::vector<ScreenArea> monitor_areas(Display* d) {
  std::vector<ScreenArea> areas;
  if (d == nullptr) return areas;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  // Monitors came with RandR 1.5.
  if (XRRQueryExtension(d, &event_base, &error_base) && XRRQueryVersion(d, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int count = 0;
    if (XRRMonitorInfo* monitors = XRRGetMonitors(d, DefaultRootWindow(d), True, &count)) {
      for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& m = monitors[i];
        if (m.width <= 0 || m.height <= 0) continue;
        const ScreenArea area{m.x, m.y, m.width, m.height};
        if (m.primary)
          areas.insert(areas.begin(), area);
        else
          areas.push_back(area);
      }
      XRRFreeMonitors(monitors);
    }
  }
  // An output keeps its own monitor beside the parts a user declared on it; the parts are what
  // the user sees as monitors, so a monitor that holds a smaller one is left out.
  const auto holds_smaller = [&](const ScreenArea& a) {
    for (const ScreenArea& b : areas)
      if (b.x >= a.x && b.y >= a.y && b.x + b.width <= a.x + a.width && b.y + b.height <= a.y + a.height &&
          static_cast<long long>(b.width) * b.height < static_cast<long long>(a.width) * a.height)
        return true;
    return false;
  };
  std::vector<ScreenArea> parts;
  for (const ScreenArea& a : areas)
    if (!holds_smaller(a)) parts.push_back(a);
  areas = std::move(parts);
  if (areas.empty()) {
    const ScreenArea root = root_area(d);
    if (root.width > 0) areas.push_back(root);
  }
  return areas;
}

bool pointer_position(Display* d, int& x, int& y) {
  if (d == nullptr) return false;
  Window root = 0, child = 0;
  int window_x = 0, window_y = 0;
  unsigned int mask = 0;
  return XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &window_x, &window_y, &mask) != 0;
}

}  // namespace qx::platform::x11
