#include "platform/x11/place_repaint.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/shape.h>

#include "platform/x11/compositing.h"
#include "platform/x11/top_level_windows.h"
#include "platform/x11/x_error_trap.h"

namespace qx::platform::x11 {
namespace {

// Drawing that stops for this long has settled: a window's background comes first, its program's
// picture a few milliseconds later.
constexpr auto kQuiet = std::chrono::milliseconds(30);
// A place that keeps moving (a video) is taken this long after it was first drawn whole.
constexpr auto kMovingSettle = std::chrono::milliseconds(100);
// Without the extension nothing tells; a few frames' time is given.
constexpr auto kBlindSettle = std::chrono::milliseconds(100);

}  // namespace

PlaceRepaint::PlaceRepaint(Display* display, unsigned long window, int reach) : display_(display), window_(window) {
  if (display_ == nullptr) return;
  drawn_ = XCreateRegion();
  place_ = XCreateRegion();
  outer_window_ = root_child_of(display_, window_);
  add_place(reach);
  int error_base = 0;
  if (XDamageQueryExtension(display_, &damage_event_base_, &error_base))
    damage_ = XDamageCreate(display_, DefaultRootWindow(display_), XDamageReportRawRectangles);
  XSync(display_, False);
}

// What of the screen the window covers: its shape (a shaped window leaves the rest to what lies
// beneath, which is never drawn anew), with `reach` pixels round the window, on the screen.
void PlaceRepaint::add_place(int reach) {
  XWindowAttributes outer;
  XWindowAttributes root;
  if (XGetWindowAttributes(display_, outer_window_, &outer) == 0 ||
      XGetWindowAttributes(display_, DefaultRootWindow(display_), &root) == 0)
    return;
  const int x = outer.x + outer.border_width;
  const int y = outer.y + outer.border_width;
  int count = 0;
  int ordering = 0;
  XRectangle* shape = nullptr;
  int error_base = 0;
  if (XShapeQueryExtension(display_, &shape_event_base_, &error_base))
    shape = XShapeGetRectangles(display_, outer_window_, ShapeBounding, &count, &ordering);
  if (shape != nullptr) {
    for (int i = 0; i < count; ++i) XUnionRectWithRegion(&shape[i], place_, place_);
    XFree(shape);
  } else {
    XRectangle whole{0, 0, static_cast<unsigned short>(outer.width), static_cast<unsigned short>(outer.height)};
    XUnionRectWithRegion(&whole, place_, place_);
  }
  XOffsetRegion(place_, x, y);
  if (reach > 0) {
    const int outer_width = outer.width + 2 * outer.border_width;
    const int outer_height = outer.height + 2 * outer.border_width;
    XRectangle round{static_cast<short>(outer.x - reach), static_cast<short>(outer.y - reach),
                     static_cast<unsigned short>(outer_width + 2 * reach),
                     static_cast<unsigned short>(outer_height + 2 * reach)};
    XUnionRectWithRegion(&round, place_, place_);
  }
  Region screen = XCreateRegion();
  XRectangle all{0, 0, static_cast<unsigned short>(root.width), static_cast<unsigned short>(root.height)};
  XUnionRectWithRegion(&all, screen, screen);
  XIntersectRegion(place_, screen, place_);
  XDestroyRegion(screen);
}

PlaceRepaint::~PlaceRepaint() {
  if (display_ == nullptr) return;
  if (damage_ != 0) XDamageDestroy(display_, damage_);
  if (window_damage_ != 0) XDamageDestroy(display_, window_damage_);
  if (watching_unmap_ || watching_shape_) {
    // A window manager ends its frame round a window that goes, and the selection with it: the
    // server's refusal is then expected.
    XErrorTrap frame_gone(display_);
    if (watching_unmap_) XSelectInput(display_, outer_window_, NoEventMask);
    if (watching_shape_) XShapeSelectInput(display_, outer_window_, NoEventMask);
  }
  XDestroyRegion(drawn_);
  XDestroyRegion(place_);
  XSync(display_, False);
}

void PlaceRepaint::count_from_unmap() {
  if (display_ == nullptr || outer_window_ == 0) return;
  XSelectInput(display_, outer_window_, StructureNotifyMask);
  watching_unmap_ = true;
  XSync(display_, False);
}

void PlaceRepaint::count_from_shape_change() {
  if (display_ == nullptr || outer_window_ == 0) return;
  if (shape_event_base_ == 0) {
    // Without the extension no shape changes: what is drawn counts at once.
    start_counting();
    return;
  }
  XShapeSelectInput(display_, outer_window_, ShapeNotifyMask);
  watching_shape_ = true;
  XSync(display_, False);
}

void PlaceRepaint::redraw_all() {
  if (display_ == nullptr) return;
  XRectangle box;
  XClipBox(place_, &box);
  redraw_root_part(display_, box.x, box.y, box.width, box.height);
}

bool PlaceRepaint::clear_and_count(Display* owner) {
  if (display_ == nullptr) return false;
  if (owner != nullptr) XSync(owner, False);
  // The window's own report of the clear marks, among the screen's, the first drawing that can no
  // longer show it. What was reported before, the window's first report included, is dropped.
  if (damage_ != 0) window_damage_ = XDamageCreate(display_, window_, XDamageReportRawRectangles);
  XSync(display_, False);
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
  }
  if (!clear_to_transparent(display_, window_)) {
    if (window_damage_ != 0) XDamageDestroy(display_, window_damage_);
    window_damage_ = 0;
    return false;
  }
  if (damage_ == 0) start_counting();
  return true;
}

void PlaceRepaint::start_counting() {
  if (counting_) return;
  counting_ = true;
  counting_since_ = Clock::now();
}

void PlaceRepaint::add_drawn(int x, int y, int width, int height) {
  XRectangle r{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(width),
               static_cast<unsigned short>(height)};
  XUnionRectWithRegion(&r, drawn_, drawn_);
  last_drawn_ = Clock::now();
  if (covered_) return;
  Region left = XCreateRegion();
  XSubtractRegion(place_, drawn_, left);
  if (XEmptyRegion(left)) {
    covered_ = true;
    covered_at_ = last_drawn_;
  }
  XDestroyRegion(left);
}

void PlaceRepaint::read_events() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (damage_ != 0 && event.type == damage_event_base_ + XDamageNotify) {
      const auto* drawn = reinterpret_cast<const XDamageNotifyEvent*>(&event);
      if (drawn->damage == window_damage_)
        start_counting();
      else if (counting_)
        add_drawn(drawn->area.x, drawn->area.y, drawn->area.width, drawn->area.height);
    } else if ((event.type == UnmapNotify && event.xunmap.window == outer_window_) ||
               (event.type == DestroyNotify && event.xdestroywindow.window == outer_window_) ||
               (watching_shape_ && event.type == shape_event_base_ + ShapeNotify &&
                reinterpret_cast<const XShapeEvent*>(&event)->window == outer_window_)) {
      start_counting();
    }
  }
}

bool PlaceRepaint::repainted() {
  if (display_ == nullptr) return true;
  read_events();
  if (!counting_) return false;
  const Clock::time_point now = Clock::now();
  if (damage_ == 0) return now - counting_since_ >= kBlindSettle;
  if (XEmptyRegion(place_)) return true;
  return covered_ && (now - last_drawn_ >= kQuiet || now - covered_at_ >= kMovingSettle);
}

}  // namespace qx::platform::x11
