#include "platform/x11/compositing.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

namespace qx::platform::x11 {

bool compositing_manager_running(Display* display) {
  if (display == nullptr) return false;
  const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
  const Atom atom = XInternAtom(display, selection.c_str(), False);
  return atom != None && XGetSelectionOwner(display, atom) != None;
}

void mark_without_shadow(Display* display, unsigned long window) {
  if (display == nullptr || window == 0) return;
  const unsigned long none = 0;  // Xlib takes 32-bit items as longs
  XChangeProperty(display, window, XInternAtom(display, "_COMPTON_SHADOW", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&none), 1);
  XFlush(display);
}

bool clear_to_transparent(Display* display, unsigned long window) {
  if (display == nullptr || window == 0) return false;
  XWindowAttributes a;
  // A 32-bit visual holds alpha: its pixel 0 is transparent black.
  if (XGetWindowAttributes(display, window, &a) == 0 || a.depth != 32) return false;
  XGCValues values{};
  values.foreground = 0;
  const GC gc = XCreateGC(display, window, GCForeground, &values);
  XFillRectangle(display, window, gc, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height));
  XFreeGC(display, gc);
  XFlush(display);
  return true;
}

}  // namespace qx::platform::x11
