#include "app/window_place_notices.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

QWindow* own_top_level(xcb_window_t window) {
  for (QWindow* top_level : QGuiApplication::topLevelWindows())
    if (top_level->handle() != nullptr && top_level->winId() == window) return top_level;
  return nullptr;
}

// The window's geometry on the screen, sent to the window as the window manager would send it.
// Asked with checked requests: a window gone meanwhile is no error on stderr.
void tell_window_its_place(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window) {
  const xcb_get_geometry_cookie_t size_asked = xcb_get_geometry(connection, window);
  const xcb_translate_coordinates_cookie_t place_asked = xcb_translate_coordinates(connection, window, root, 0, 0);
  xcb_generic_error_t* error = nullptr;
  XcbReply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(connection, size_asked, &error), std::free);
  std::free(error);
  error = nullptr;
  XcbReply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(connection, place_asked, &error),
                                                    std::free);
  std::free(error);
  if (!size || !place) return;
  // An event travels as 32 bytes; the structure is shorter.
  alignas(xcb_configure_notify_event_t) char sent[32] = {};
  auto* notice = reinterpret_cast<xcb_configure_notify_event_t*>(sent);
  notice->response_type = XCB_CONFIGURE_NOTIFY;
  notice->event = window;
  notice->window = window;
  notice->above_sibling = XCB_NONE;
  notice->x = place->dst_x;
  notice->y = place->dst_y;
  notice->width = size->width;
  notice->height = size->height;
  notice->border_width = size->border_width;
  xcb_send_event(connection, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, sent);
  xcb_flush(connection);
}

}  // namespace

WindowPlaceNotices::WindowPlaceNotices() {
  if (QX11Info::isPlatformX11()) QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowPlaceNotices::~WindowPlaceNotices() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowPlaceNotices::nativeEventFilter(const QByteArray& event_type, void* message, long*) {
  if (event_type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // A notice of a window's place comes from the server or, after a move of its own, from the
  // window manager (sent, with the high bit).
  if ((event->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY) {
    const auto* configured = static_cast<const xcb_configure_notify_event_t*>(message);
    if (configured->override_redirect != 0 || configured->event != configured->window) return false;
    // The place the toolkit already has, set again: the toolkit counts it as the program's own and
    // sends nothing to the server. The new place follows when the toolkit handles this notice.
    if (QWindow* window = own_top_level(configured->window)) window->setPosition(window->position());
    return false;
  }
  // Only the server's own news of a mapping: events that clients send carry the high bit.
  if (event->response_type != XCB_MAP_NOTIFY) return false;
  const auto* mapped = static_cast<const xcb_map_notify_event_t*>(message);
  // Windows without a window manager keep the place the toolkit gave them.
  if (mapped->override_redirect != 0 || mapped->event != mapped->window || own_top_level(mapped->window) == nullptr)
    return false;
  tell_window_its_place(QX11Info::connection(), QX11Info::appRootWindow(), mapped->window);
  return false;
}
