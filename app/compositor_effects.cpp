#include "app/compositor_effects.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QWidget>

#include <xcb/xcb.h>

#include "app/toolkit_display.h"
#include "platform/x11/compositing.h"
#include "platform/x11/place_repaint.h"
#include "platform/x11/top_level_windows.h"
#include "platform/x11/x_display.h"

namespace {

namespace x11 = qx::platform::x11;

constexpr int kWaitMs = 1000;

// A window made anew by the toolkit loses its marks: they are set again before each mapping. A
// compositing manager reads the mark on the child of the root, so the frame a window manager puts
// round the window gets it too, as the window moves into it.
class ShadowlessOnShow : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit ShadowlessOnShow(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~ShadowlessOnShow() override {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeNativeEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) mark(static_cast<QWidget*>(watched));
    return false;
  }
  bool nativeEventFilter(const QByteArray& event_type, void* message, long*) override {
    if (event_type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_REPARENT_NOTIFY) return false;
    const auto* moved = static_cast<const xcb_reparent_notify_event_t*>(message);
    const unsigned long id = window_->internalWinId();
    if (id != 0 && moved->window == id && moved->parent != QX11Info::appRootWindow())
      x11::mark_without_shadow(toolkit_display(), moved->parent);
    return false;
  }
  static void mark(QWidget* window) {
    const unsigned long id = window->internalWinId();
    if (id == 0) return;
    x11::mark_without_shadow(toolkit_display(), id);
    // Shown again inside a frame that is still there.
    const unsigned long outer = x11::root_child_of(toolkit_display(), id);
    if (outer != id) x11::mark_without_shadow(toolkit_display(), outer);
  }

 private:
  QWidget* window_;
};

template <typename Condition>
void wait_for(Condition done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < kWaitMs) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);  // sends the toolkit's pending requests
    QThread::msleep(5);
  }
}

}  // namespace

void keep_without_shadow(QWidget* window) {
  new ShadowlessOnShow(window);
  ShadowlessOnShow::mark(window);
}

void hide_at_once(QWidget* window) {
  if (window->isVisible() && x11::compositing_manager_running(toolkit_display()))
    x11::clear_to_transparent(toolkit_display(), window->internalWinId());
  window->hide();
}

WindowOffScreen::WindowOffScreen(QWidget* window) : window_(window) {
  const unsigned long id = window->internalWinId();
  if (!window->isVisible() || id == 0) return;
  x11::XDisplay display;
  x11::PlaceRepaint place(display.get(), id);
  if (x11::compositing_manager_running(display.get())) {
    window->setUpdatesEnabled(false);
    kept_mapped_ = place.clear_and_count(toolkit_display());
    if (!kept_mapped_) window->setUpdatesEnabled(true);
  }
  if (!kept_mapped_) {
    place.count_from_unmap();
    window->hide();
  }
  wait_for([&] { return place.repainted(); });
}

WindowOffScreen::~WindowOffScreen() {
  if (!kept_mapped_) return;
  window_->hide();
  window_->setUpdatesEnabled(true);
}
