#include "platform/x11/top_level_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

#include "platform/x11/x_error_trap.h"

namespace qx::platform::x11 {

namespace {

// A property of 32-bit items (windows or cardinals); empty when the window lacks it.
std::vector<unsigned long> long_property(Display* d, Window w, const char* name, Atom type) {
  std::vector<unsigned long> values;
  Atom actual_type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const Atom atom = XInternAtom(d, name, False);
  if (XGetWindowProperty(d, w, atom, 0, 1 << 16, False, type, &actual_type, &format, &count, &remaining, &data) ==
          Success &&
      actual_type == type && format == 32 && data != nullptr) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);  // Xlib hands 32-bit items as longs
    values.assign(items, items + count);
  }
  if (data != nullptr) XFree(data);
  return values;
}

// A window manager that follows the desktop conventions names a check window that names itself.
bool window_manager_runs(Display* d, Window root) {
  const std::vector<unsigned long> check = long_property(d, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (check.size() != 1) return false;
  const std::vector<unsigned long> self = long_property(d, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  return self.size() == 1 && self[0] == check[0];
}

bool is_own(const std::vector<unsigned long>& own, Window w) {
  return std::find(own.begin(), own.end(), w) != own.end();
}

// Left, right, top and bottom widths, as the window properties below give them.
struct Extents {
  int left = 0, right = 0, top = 0, bottom = 0;
};

Extents extents_property(Display* d, Window w, const char* name) {
  const std::vector<unsigned long> values = long_property(d, w, name, XA_CARDINAL);
  if (values.size() != 4) return Extents{};
  return Extents{static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                 static_cast<int>(values[3])};
}

// The window at (x, y) of that size in root coordinates as a person sees it: with the frame round it
// (the window manager's, or its own border), and without the see-through shadow margins that a window
// drawing its own title bar keeps inside itself.
TopLevelWindow visible_window(Display* d, Window w, int x, int y, int width, int height, const Extents& frame) {
  const Extents shadow = extents_property(d, w, "_GTK_FRAME_EXTENTS");
  return TopLevelWindow{w, x - frame.left + shadow.left, y - frame.top + shadow.top,
                        x + width + frame.right - shadow.right, y + height + frame.bottom - shadow.bottom};
}

// Managed clients: their position comes from the root, their frame from `_NET_FRAME_EXTENTS`.
void add_client(Display* d, Window root, Window w, std::vector<TopLevelWindow>& out) {
  XWindowAttributes a;
  if (XGetWindowAttributes(d, w, &a) == 0 || a.map_state != IsViewable) return;
  int x = 0;
  int y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(d, w, root, 0, 0, &x, &y, &child)) return;
  out.push_back(visible_window(d, w, x, y, a.width, a.height, extents_property(d, w, "_NET_FRAME_EXTENTS")));
}

}  // namespace

unsigned long root_child_of(Display* d, unsigned long window) {
  Window w = window;
  for (;;) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return w;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) return w;
    w = parent;
  }
}

bool frame_adds_nothing(Display* d, unsigned long window) {
  const Window outer = root_child_of(d, window);
  if (outer == window) return true;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  const bool queried = XQueryTree(d, window, &root, &parent, &children, &count) != 0;
  if (children != nullptr) XFree(children);
  if (!queried || parent != outer) return false;
  XWindowAttributes frame;
  XWindowAttributes inner;
  int x = 0;
  int y = 0;
  Window child = 0;
  if (XGetWindowAttributes(d, outer, &frame) == 0 || XGetWindowAttributes(d, window, &inner) == 0 ||
      !XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child))
    return false;
  // Both as they take the screen, borders included.
  return frame.depth == inner.depth && frame.x == x - inner.border_width && frame.y == y - inner.border_width &&
         frame.width + 2 * frame.border_width == inner.width + 2 * inner.border_width &&
         frame.height + 2 * frame.border_width == inner.height + 2 * inner.border_width;
}

bool is_mapped(Display* d, unsigned long window) {
  XWindowAttributes a;
  return XGetWindowAttributes(d, window, &a) != 0 && a.map_state != IsUnmapped;
}

void follow_frame(Display* d, unsigned long frame) {
  // The window manager ends a frame as its window goes, whenever that is.
  XErrorTrap frame_gone(d);
  XSelectInput(d, frame, StructureNotifyMask);
}

std::vector<TopLevelWindow> list_top_level_windows(Display* d, const std::vector<unsigned long>& own) {
  std::vector<TopLevelWindow> windows;
  if (d == nullptr) return windows;
  const Window root = DefaultRootWindow(d);

  if (window_manager_runs(d, root)) {
    const std::vector<unsigned long> stacking = long_property(d, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    if (!stacking.empty()) {
      for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)  // the list runs bottom to top
        if (!is_own(own, *it)) add_client(d, root, *it, windows);
      return windows;
    }
  }

  Window root_back = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, root, &root_back, &parent, &children, &count)) return windows;
  for (unsigned int i = count; i-- > 0;) {  // bottom to top as well
    const Window w = children[i];
    XWindowAttributes a;
    if (is_own(own, w) || XGetWindowAttributes(d, w, &a) == 0) continue;
    if (a.map_state != IsViewable || a.override_redirect) continue;
    const int border = a.border_width;
    windows.push_back(
        visible_window(d, w, a.x + border, a.y + border, a.width, a.height, Extents{border, border, border, border}));
  }
  if (children != nullptr) XFree(children);
  return windows;
}

}  // namespace qx::platform::x11
