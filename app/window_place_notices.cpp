#include "app/window_place_notices.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QVariant>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "app/screen_pixels.h"

namespace {

template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

// Where the window stood on the screen as it was last hidden (the X pixel of its top-left), kept on
// the window.
constexpr char kShownPlace[] = "palvo_shown_place";
// The same, from the window's showing until the window manager has mapped it.
constexpr char kPlaceToKeep[] = "palvo_place_to_keep";
// Set once the window's hiding is followed.
constexpr char kHidingFollowed[] = "palvo_hiding_followed";
// Where the toolkit last heard the window stands (from the server or the window manager), in its
// own units.
constexpr char kHeardPlace[] = "palvo_heard_place";

QWindow* own_top_level(xcb_window_t window) {
  for (QWindow* top_level : QGuiApplication::topLevelWindows())
    if (top_level->handle() != nullptr && top_level->winId() == window) return top_level;
  return nullptr;
}

// A window the window manager places and frames (not a menu, a tip or one kept out of its hands).
bool managed(const QWindow* window) {
  return window->handle() != nullptr && window->parent() == nullptr &&
         (window->flags() & Qt::BypassWindowManagerHint) == 0 && window->type() != Qt::Popup &&
         window->type() != Qt::ToolTip;
}

struct ServerGeometry {
  QPoint place;  // on the root, in X pixels
  int width = 0;
  int height = 0;
  int border_width = 0;
};

// Where the window lies on the screen, whatever frames hold it; none when it is gone. Asked with
// checked requests: a window gone meanwhile is no error on stderr.
std::optional<ServerGeometry> server_geometry(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window) {
  const xcb_get_geometry_cookie_t size_asked = xcb_get_geometry(connection, window);
  const xcb_translate_coordinates_cookie_t place_asked = xcb_translate_coordinates(connection, window, root, 0, 0);
  xcb_generic_error_t* error = nullptr;
  XcbReply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(connection, size_asked, &error), std::free);
  std::free(error);
  error = nullptr;
  XcbReply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(connection, place_asked, &error),
                                                    std::free);
  std::free(error);
  if (!size || !place) return std::nullopt;
  return ServerGeometry{QPoint(place->dst_x, place->dst_y), size->width, size->height, size->border_width};
}

// The window's geometry on the screen, sent to the window as the window manager would send it.
void tell_window_its_place(xcb_connection_t* connection, xcb_window_t window, const ServerGeometry& geometry) {
  // An event travels as 32 bytes; the structure is shorter.
  alignas(xcb_configure_notify_event_t) char sent[32] = {};
  auto* notice = reinterpret_cast<xcb_configure_notify_event_t*>(sent);
  notice->response_type = XCB_CONFIGURE_NOTIFY;
  notice->event = window;
  notice->window = window;
  notice->above_sibling = XCB_NONE;
  notice->x = static_cast<int16_t>(geometry.place.x());
  notice->y = static_cast<int16_t>(geometry.place.y());
  notice->width = static_cast<uint16_t>(geometry.width);
  notice->height = static_cast<uint16_t>(geometry.height);
  notice->border_width = static_cast<uint16_t>(geometry.border_width);
  xcb_send_event(connection, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, sent);
}

// Asks the window manager to put the window itself (not its frame) on that X pixel, as a program
// moves its shown window.
void ask_to_move(xcb_connection_t* connection, xcb_window_t window, QPoint place) {
  const uint32_t values[] = {static_cast<uint32_t>(place.x()), static_cast<uint32_t>(place.y())};
  xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
}

// The X pixel of the window's top-left as the toolkit counts it.
QPoint counted_place(const QWindow* window) {
  const QRect toolkit = window->geometry();
  return to_screen_pixels(toolkit, screen_scale_under(toolkit.center())).topLeft();
}

// Where a window being hidden stands, as an X pixel: where the server has it (which the toolkit's
// units may not reach on a scaled screen, and a window manager may have moved it to without the
// toolkit hearing of it yet), unless the program moved it since the toolkit last heard of its
// place, which the window manager may not have done yet.
QPoint place_as_hidden(QWindow* window) {
  const QPoint counted = counted_place(window);
  const QVariant heard = window->property(kHeardPlace);
  if (heard.isValid() && heard.toPoint() != window->position()) return counted;
  const std::optional<ServerGeometry> geometry =
      window->handle() != nullptr ? server_geometry(QX11Info::connection(), QX11Info::appRootWindow(), window->winId())
                                  : std::nullopt;
  return geometry ? geometry->place : counted;
}

// Puts a hidden window that a window manager let go on that X pixel of the root: the window
// manager takes it from where it lies as it is mapped. Nothing while it is still in a frame: the
// window manager has not let it go yet, and puts it back itself.
void put_on_root(QWindow* window, QPoint place) {
  xcb_connection_t* connection = QX11Info::connection();
  const auto id = static_cast<xcb_window_t>(window->winId());
  xcb_generic_error_t* error = nullptr;
  XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, id), &error),
                                        std::free);
  std::free(error);
  if (!tree || tree->parent != tree->root) return;
  const std::optional<ServerGeometry> geometry = server_geometry(connection, tree->root, id);
  if (!geometry || geometry->place == place) return;
  ask_to_move(connection, id, place);
  xcb_flush(connection);
}

}  // namespace

WindowPlaceNotices::WindowPlaceNotices() {
  if (!QX11Info::isPlatformX11()) return;
  QCoreApplication::instance()->installNativeEventFilter(this);
  QCoreApplication::instance()->installEventFilter(this);
}

WindowPlaceNotices::~WindowPlaceNotices() {
  if (QCoreApplication::instance() == nullptr) return;
  QCoreApplication::instance()->removeNativeEventFilter(this);
  QCoreApplication::instance()->removeEventFilter(this);
}

bool WindowPlaceNotices::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWindowType() || (event->type() != QEvent::Show && event->type() != QEvent::Move)) return false;
  auto* window = static_cast<QWindow*>(watched);
  if (!managed(window)) return false;
  // The toolkit tells a window it moved only once it heard so; a move of the program's own changes
  // its place at once.
  if (event->type() == QEvent::Move) {
    window->setProperty(kHeardPlace, window->position());
    return false;
  }
  // The toolkit tells a window it is shown before it maps it.
  if (!window->property(kHidingFollowed).toBool()) {
    window->setProperty(kHidingFollowed, true);
    // Told before the toolkit unmaps the window.
    connect(window, &QWindow::visibleChanged, this, [window](bool visible) {
      if (!visible) window->setProperty(kShownPlace, place_as_hidden(window));
    });
  }
  const QVariant shown = window->property(kShownPlace);
  if (!shown.isValid()) return false;
  window->setProperty(kPlaceToKeep, shown);
  put_on_root(window, shown.toPoint());
  return false;
}

bool WindowPlaceNotices::nativeEventFilter(const QByteArray& event_type, void* message, long*) {
  if (event_type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // A notice of a window's place comes from the server or, after a move of its own, from the
  // window manager (sent, with the high bit).
  if ((event->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY) {
    const auto* configured = static_cast<const xcb_configure_notify_event_t*>(message);
    if (configured->override_redirect != 0 || configured->event != configured->window) return false;
    QWindow* window = own_top_level(configured->window);
    if (window == nullptr) return false;
    // A hidden window a window manager let go lies where the window manager left it: where its
    // frame stood (awesome) or a few pixels off (fvwm), not where the window was shown. The
    // toolkit hears of its size only, with the place where it was shown, which it keeps for the
    // window's next showing; the server's own notice would have it ask the server where the window
    // lies.
    const QVariant shown = window->property(kShownPlace);
    if (!window->isVisible() && shown.isValid()) {
      const bool sent = (configured->response_type & 0x80) != 0;
      if (sent && QPoint(configured->x, configured->y) == shown.toPoint()) return false;
      tell_window_its_place(QX11Info::connection(), configured->window,
                            ServerGeometry{shown.toPoint(), configured->width, configured->height,
                                           configured->border_width});
      xcb_flush(QX11Info::connection());
      return true;
    }
    // The place the toolkit already has, set again: the toolkit counts it as the program's own and
    // sends nothing to the server. The new place follows when the toolkit handles this notice.
    window->setPosition(window->position());
    return false;
  }
  // Only the server's own news of a mapping: events that clients send carry the high bit.
  if (event->response_type != XCB_MAP_NOTIFY) return false;
  const auto* mapped = static_cast<const xcb_map_notify_event_t*>(message);
  // Windows without a window manager keep the place the toolkit gave them.
  QWindow* window = mapped->override_redirect == 0 && mapped->event == mapped->window
                        ? own_top_level(mapped->window)
                        : nullptr;
  if (window == nullptr) return false;
  xcb_connection_t* connection = QX11Info::connection();
  const std::optional<ServerGeometry> geometry = server_geometry(connection, QX11Info::appRootWindow(), mapped->window);
  if (!geometry) return false;
  tell_window_its_place(connection, mapped->window, *geometry);
  const QRect told(geometry->place, QSize(geometry->width, geometry->height));
  window->setProperty(kHeardPlace, from_screen_pixels(told, screen_scale_at(told.center())).topLeft());
  // A window manager takes a window shown again where it lies, as awesome does, or a few pixels
  // off, as fvwm does. Asked now, every one moves the shown window to where it was.
  const QVariant keep = window->property(kPlaceToKeep);
  window->setProperty(kPlaceToKeep, QVariant());
  if (keep.isValid() && keep.toPoint() != geometry->place) ask_to_move(connection, mapped->window, keep.toPoint());
  xcb_flush(connection);
  return false;
}
