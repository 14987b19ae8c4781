#include "platform/x11/compositing.h"

#include <X11/Xlib.h>

#include <string>

namespace qx::platform::x11 {

bool compositing_manager_running(Display* display) {
  if (display == nullptr) return false;
  const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
  const Atom atom = XInternAtom(display, selection.c_str(), False);
  return atom != None && XGetSelectionOwner(display, atom) != None;
}

}  // namespace qx::platform::x11
