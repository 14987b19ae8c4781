#include "app/screen_pixels.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

#include "app/toolkit_display.h"
#include "platform/x11/window_shape.h"

namespace {

namespace x11 = qx::platform::x11;

ScreenScale scale_of(const QScreen* screen) {
  if (screen == nullptr) return ScreenScale{};
  const QRect geometry = screen->geometry();
  const qreal ratio = screen->devicePixelRatio();
  return ScreenScale{QRect(geometry.topLeft(), geometry.size() * ratio), ratio};
}

}  // namespace

QPoint to_screen_pixels(QPointF point, const ScreenScale& screen) {
  const QPointF origin = screen.pixels.topLeft();
  return ((point - origin) * screen.ratio + origin).toPoint();
}

QRect to_screen_pixels(const QRect& rect, const ScreenScale& screen) {
  return QRect(to_screen_pixels(QPointF(rect.topLeft()), screen), rect.size() * screen.ratio);
}

QRect from_screen_pixels(const QRect& pixels, const ScreenScale& screen) {
  const QPoint origin = screen.pixels.topLeft();
  return QRect((pixels.topLeft() - origin) / screen.ratio + origin, pixels.size() / screen.ratio);
}

ScreenScale screen_scale_at(QPoint pixel) {
  for (const QScreen* screen : QGuiApplication::screens()) {
    const ScreenScale scale = scale_of(screen);
    if (scale.pixels.contains(pixel)) return scale;
  }
  return scale_of(QGuiApplication::primaryScreen());
}

ScreenScale screen_scale_under(QPointF global) {
  const QScreen* screen = QGuiApplication::screenAt(global.toPoint());
  return scale_of(screen != nullptr ? screen : QGuiApplication::primaryScreen());
}

ScreenScale screen_scale_of(const QWidget* widget) {
  const QScreen* screen = widget->screen();
  return scale_of(screen != nullptr ? screen : QGuiApplication::primaryScreen());
}

QPoint global_to_screen_pixels(QPointF global) {
  return to_screen_pixels(global, screen_scale_under(global));
}

QRect screen_pixels_to_widget(const QWidget* widget, const QRect& pixels) {
  const QWidget* window = widget->window();
  const ScreenScale screen = screen_scale_of(window);
  const QPoint in_window = (pixels.topLeft() - screen_pixels_of(window).topLeft()) / screen.ratio;
  return QRect(in_window - widget->mapTo(window, QPoint(0, 0)), pixels.size() / screen.ratio);
}

WidgetCover cover_screen_pixels(const QWidget* widget, const QRect& pixels) {
  const QWidget* window = widget->window();
  const qreal ratio = screen_scale_of(window).ratio;
  const QPoint origin = screen_pixels_of(window).topLeft() + widget->mapTo(window, QPoint(0, 0)) * ratio;
  const QPointF first = QPointF(pixels.topLeft() - origin) / ratio;
  const QPointF end = QPointF(pixels.topLeft() + QPoint(pixels.width(), pixels.height()) - origin) / ratio;
  const QPoint from(static_cast<int>(std::floor(first.x())), static_cast<int>(std::floor(first.y())));
  const QPoint to(static_cast<int>(std::ceil(end.x())), static_cast<int>(std::ceil(end.y())));
  const QPoint inset = pixels.topLeft() - origin - (QPointF(from) * ratio).toPoint();
  return WidgetCover{QRect(from, to - QPoint(1, 1)), inset};
}

QRect screen_pixels_of(const QWidget* window) {
  return to_screen_pixels(window->geometry(), screen_scale_of(window));
}

// The toolkit puts a window on the screen that holds its centre, and converts with that screen.
// Its window made now, the server's place follows the toolkit's at once.
void place_on_screen_pixels(QWidget* window, const QRect& pixels) {
  window->setGeometry(from_screen_pixels(pixels, screen_scale_at(pixels.center())));
  x11::place_window(toolkit_display(), window->winId(), {pixels.x(), pixels.y(), pixels.width(), pixels.height()});
}

void resize_in_place(QWidget* window, const std::function<void()>& resize) {
  Display* display = toolkit_display();
  const WId id = window->internalWinId();
  const QSize before = window->size();
  QPoint place;
  const bool known = x11::window_position(display, id, place.rx(), place.ry());
  resize();
  if (!known || window->size() == before) return;
  // A hidden window's new size would reach the server only as the window is shown, with the
  // toolkit's place; it goes now, while the window is off the screen.
  if (QWindow* handle = window->windowHandle(); handle != nullptr && !window->isVisible())
    handle->resize(window->size());
  // Sent after the toolkit's own request, on its connection: the window ends where it was.
  if (to_screen_pixels(QPointF(window->geometry().topLeft()), screen_scale_of(window)) != place)
    x11::move_window(display, id, place.x(), place.y());
}

void move_to_screen_pixel(QWidget* window, QPoint pixel) {
  const QSize size = window->size() * screen_scale_at(pixel).ratio;
  window->move(from_screen_pixels(QRect(pixel, size), screen_scale_at(QRect(pixel, size).center())).topLeft());
}

QSize covering_size(QSize pixels, qreal ratio) {
  return QSize(static_cast<int>(std::ceil(pixels.width() / ratio)),
               static_cast<int>(std::ceil(pixels.height() / ratio)));
}

QPixmap grab_screen_pixels(const QRect& pixels) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr || pixels.isEmpty()) return QPixmap();
  // Window 0 is the root: the place is in root pixels, taken as the toolkit's and scaled by the
  // screen's ratio.
  if (screen->devicePixelRatio() == 1)
    return screen->grabWindow(0, pixels.x(), pixels.y(), pixels.width(), pixels.height());
  // At other ratios not every X pixel has a place of the toolkit's: the whole root is grabbed
  // (a size of -1 reaches its edge in X pixels) and the pixels are cut from it.
  QPixmap root = screen->grabWindow(0, 0, 0, -1, -1);
  if (root.isNull()) return root;
  root.setDevicePixelRatio(1);
  return root.copy(pixels);
}
