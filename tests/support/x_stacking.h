#pragma once
// Where a window lies in the screen's stacking order, for tests on a private X server: the child
// of the root that holds it (the window itself, or the frame a window manager put around it),
// whether a window is a child of the root, the one right above a window, and whether one window
// lies above another.

#include <X11/Xlib.h>

namespace palvo::test {

inline Window root_child_of(Display* d, Window window) {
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

// Asked of the root, so that a window that is gone makes no X error.
inline bool is_root_child(Display* d, Window window) {
  Window root_back = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  bool found = false;
  if (XQueryTree(d, DefaultRootWindow(d), &root_back, &parent, &children, &count))
    for (unsigned int i = 0; i < count && !found; ++i) found = children[i] == window;
  if (children != nullptr) XFree(children);
  return found;
}

// The child of the root right above the one that holds `window` in the stacking order; 0 when
// none is, or the window is not on the screen.
inline Window root_child_right_above(Display* d, Window window) {
  const Window holder = root_child_of(d, window);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
  Window above = 0;
  for (unsigned int i = 0; i + 1 < count; ++i)  // the list runs bottom to top
    if (children[i] == holder) above = children[i + 1];
  if (children != nullptr) XFree(children);
  return above;
}

// Whether `upper`, with its frame, lies above `lower`; false when either is not on the screen.
inline bool stacked_above(Display* d, Window upper, Window lower) {
  const Window a = root_child_of(d, upper);
  const Window b = root_child_of(d, lower);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return false;
  int at_a = -1, at_b = -1;  // the list runs bottom to top
  for (unsigned int i = 0; i < count; ++i) {
    if (children[i] == a) at_a = static_cast<int>(i);
    if (children[i] == b) at_b = static_cast<int>(i);
  }
  if (children != nullptr) XFree(children);
  return at_a >= 0 && at_b >= 0 && at_a > at_b;
}

}  // namespace palvo::test
