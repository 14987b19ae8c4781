#include "platform/x11/compositing.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <xcb/xcb.h>

#include <cstring>
#include <string>

#include "platform/x11/x_error_trap.h"

namespace qx::platform::x11 {

namespace {

// The window that holds the screen's selection of that kind ("_NET_WM_CM_S", "WM_S").
Window selection_owner(Display* display, const char* kind = "_NET_WM_CM_S") {
  const std::string selection = kind + std::to_string(DefaultScreen(display));
  const Atom atom = XInternAtom(display, selection.c_str(), False);
  return atom != None ? XGetSelectionOwner(display, atom) : None;
}

}  // namespace

bool compositing_manager_running(Display* display) {
  return display != nullptr && selection_owner(display) != None;
}

bool window_manager_composites(Display* display) {
  if (display == nullptr) return false;
  const Window compositing = selection_owner(display);
  const Window managing = selection_owner(display, "WM_S");
  // The server gives each client's resources the same high bits, and every client the same mask.
  const XID client_bits = ~XID{xcb_get_setup(XGetXCBConnection(display))->resource_id_mask};
  return compositing != None && managing != None && (compositing & client_bits) == (managing & client_bits);
}

bool screen_composited(Display* display) {
  int event_base = 0, error_base = 0;
  if (display == nullptr || !XCompositeQueryExtension(display, &event_base, &error_base)) return false;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return false;
  const int depth = DefaultDepth(display, DefaultScreen(display));
  bool composited = false;
  for (unsigned int i = count; i-- > 0;) {
    // Windows can go meanwhile.
    XErrorTrap gone(display);
    XWindowAttributes a;
    if (XGetWindowAttributes(display, children[i], &a) == 0 || a.map_state != IsViewable || a.c_class != InputOutput ||
        a.depth != depth)
      continue;
    // Only a redirected window has a picture off the screen to name; the server refuses it for one
    // drawn straight onto the screen.
    XErrorTrap not_redirected(display);
    const Pixmap picture = XCompositeNameWindowPixmap(display, children[i]);
    composited = !not_redirected.caught();
    if (composited) XFreePixmap(display, picture);
    break;
  }
  if (children != nullptr) XFree(children);
  return composited;
}

bool xcompmgr_running(Display* display) {
  if (display == nullptr) return false;
  const Window owner = selection_owner(display);
  XTextProperty name{};
  if (owner == None || XGetWMName(display, owner, &name) == 0) return false;
  static constexpr char kName[] = "xcompmgr";
  const bool xcompmgr = name.value != nullptr && name.format == 8 && name.nitems == sizeof kName - 1 &&
                        std::memcmp(name.value, kName, sizeof kName - 1) == 0;
  if (name.value != nullptr) XFree(name.value);
  return xcompmgr;
}

void redraw_root_part(Display* display, int x, int y, int width, int height) {
  if (display == nullptr || width <= 0 || height <= 0) return;
  XEvent exposed{};
  exposed.xexpose.type = Expose;
  exposed.xexpose.display = display;
  exposed.xexpose.window = DefaultRootWindow(display);
  exposed.xexpose.x = x;
  exposed.xexpose.y = y;
  exposed.xexpose.width = width;
  exposed.xexpose.height = height;
  exposed.xexpose.count = 0;
  XSendEvent(display, DefaultRootWindow(display), False, ExposureMask, &exposed);
  XFlush(display);
}

void redraw_round(Display* display, unsigned long window, int reach) {
  if (display == nullptr || window == 0) return;
  XErrorTrap gone(display);
  XWindowAttributes a;
  if (XGetWindowAttributes(display, window, &a) == 0) return;
  Window child = 0;
  int x = 0, y = 0;
  if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) return;
  redraw_root_part(display, x - a.border_width - reach, y - a.border_width - reach,
                   a.width + 2 * (a.border_width + reach), a.height + 2 * (a.border_width + reach));
}

void mark_without_shadow(Display* display, unsigned long window) {
  if (display == nullptr || window == 0) return;
  const unsigned long none = 0;  // Xlib takes 32-bit items as longs
  XChangeProperty(display, window, XInternAtom(display, "_COMPTON_SHADOW", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&none), 1);
  XFlush(display);
}

std::optional<unsigned long> window_opacity(Display* display, unsigned long window) {
  if (display == nullptr || window == 0) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<unsigned long> opacity;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False), 0, 1, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 1 && data != nullptr)
    opacity = *reinterpret_cast<const unsigned long*>(data) & 0xFFFFFFFFul;  // Xlib hands 32-bit items as longs
  if (data != nullptr) XFree(data);
  return opacity;
}

void set_window_opacity(Display* display, unsigned long window, std::optional<unsigned long> opacity) {
  if (display == nullptr || window == 0) return;
  const Atom atom = XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False);
  if (opacity)
    XChangeProperty(display, window, atom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&*opacity), 1);
  else
    XDeleteProperty(display, window, atom);
  XFlush(display);
}

bool properties_followed(Display* display, unsigned long window) {
  if (display == nullptr || window == 0) return false;
  // A window manager's frame can be gone by now.
  XErrorTrap frame_gone(display);
  XWindowAttributes a;
  return XGetWindowAttributes(display, window, &a) != 0 && (a.all_event_masks & PropertyChangeMask) != 0;
}

OpacityRestatement::OpacityRestatement(Display* display, unsigned long window, unsigned long outer)
    : display_(window != 0 ? display : nullptr), window_(window), outer_(outer) {
  if (display_ == nullptr) return;
  opacity_ = XInternAtom(display_, "_NET_WM_WINDOW_OPACITY", False);
  framed_ = outer_ != 0 && outer_ != window_;
  // What an earlier one on this connection was told is no news of this one.
  XSync(display_, False);
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
  }
  // The window manager ends its frame when the window goes, whenever that is.
  XErrorTrap frame_gone(display_);
  if (framed_) XSelectInput(display_, outer_, PropertyChangeMask);
  held_ = window_opacity(display_, window_);
  set_window_opacity(display_, window_, held_ ? *held_ : 0xFFFFFFFFul);  // none said as opaque
  passed_on_ = !framed_;
  if (passed_on_) redraw_round(display_, outer_ != 0 ? outer_ : window_, kXcompmgrShadowReach);
}

bool OpacityRestatement::passed_on() {
  if (display_ == nullptr) return false;
  while (!passed_on_ && XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    passed_on_ = event.type == PropertyNotify && event.xproperty.window == outer_ && event.xproperty.atom == opacity_;
    // The compositing manager was told of it before it hears of this.
    if (passed_on_) redraw_round(display_, outer_, kXcompmgrShadowReach);
  }
  return passed_on_;
}

OpacityRestatement::~OpacityRestatement() {
  if (display_ == nullptr) return;
  XErrorTrap frame_gone(display_);
  // Taken away only now: a window manager reads the window's property as it passes it on, and
  // one gone by then passes nothing on.
  if (!held_) set_window_opacity(display_, window_, std::nullopt);
  if (framed_) XSelectInput(display_, outer_, NoEventMask);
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
