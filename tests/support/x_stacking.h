#pragma once
// Where a window lies in the screen's stacking order, for tests on a private X server: the child
// of the root that holds it (the window itself, or the frame a window manager put around it),
// whether a window is a child of the root, the one right above a window, and whether one window
// lies above another.

#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

#include "platform/x11/top_level_windows.h"

namespace palvo::test {

// The platform's own, which the program finds frames with.
using qx::platform::x11::root_child_of;

// The children of the root, bottom to top.
inline std::vector<Window> root_children(Display* d) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> stack;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) stack.assign(children, children + count);
  if (children != nullptr) XFree(children);
  return stack;
}

// Asked of the root, so that a window that is gone makes no X error.
inline bool is_root_child(Display* d, Window window) {
  const std::vector<Window> stack = root_children(d);
  return std::find(stack.begin(), stack.end(), window) != stack.end();
}

// The child of the root right above the one that holds `window` in the stacking order; 0 when
// none is, or the window is not on the screen.
inline Window root_child_right_above(Display* d, Window window) {
  const std::vector<Window> stack = root_children(d);
  const auto holder = std::find(stack.begin(), stack.end(), root_child_of(d, window));
  return holder != stack.end() && holder + 1 != stack.end() ? *(holder + 1) : 0;
}

// Whether `upper`, with its frame, lies above `lower`; false when either is not on the screen.
inline bool stacked_above(Display* d, Window upper, Window lower) {
  const std::vector<Window> stack = root_children(d);
  const auto a = std::find(stack.begin(), stack.end(), root_child_of(d, upper));
  const auto b = std::find(stack.begin(), stack.end(), root_child_of(d, lower));
  return a != stack.end() && b != stack.end() && a > b;
}

}  // namespace palvo::test
