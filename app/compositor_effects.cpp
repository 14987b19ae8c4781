#include "app/compositor_effects.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <memory>

#include "app/toolkit_display.h"
#include "platform/x11/compositing.h"
#include "platform/x11/place_repaint.h"
#include "platform/x11/top_level_windows.h"
#include "platform/x11/x_error_trap.h"
#include "platform/x11/x_display.h"

namespace {

namespace x11 = qx::platform::x11;

constexpr int kWaitMs = 1000;
// openbox passes a property of the window on to its frame within a few milliseconds.
constexpr int kPassOnWaitMs = 50;
// How often a new frame is looked at until the compositing manager follows it.
constexpr int kFollowPollMs = 10;

// A window made anew by the toolkit loses its marks: they are set again before each mapping. A
// compositing manager reads the mark on the child of the root, so the frame a window manager puts
// round the window gets it too, as the window moves into it, and so does the outermost frame where
// the window lies deeper (icewm's). xcompmgr reads no mark, and can keep a shadow under a new frame
// (platform/x11/compositing.h): once it follows the frame, the window's opacity is said again,
// which takes the shadow away soon after the window is shown; what lies round the window, where
// the shadow reached, is then drawn anew long before any screenshot. Nothing of this waits in the
// toolkit's thread: a timer looks at the frame until it is done.
class ShadowlessOnShow : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit ShadowlessOnShow(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
    follow_poll_.setInterval(kFollowPollMs);
    connect(&follow_poll_, &QTimer::timeout, this, [this] { restate_once_followed(); });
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
    if (id != 0 && moved->window == id && moved->parent != QX11Info::appRootWindow()) {
      Display* toolkit = toolkit_display();
      unsigned long outer = 0;
      {
        // The window manager can have ended the frame already.
        const x11::XErrorTrap frame_gone(toolkit);
        outer = x11::root_child_of(toolkit, moved->parent);
        x11::mark_without_shadow(toolkit, moved->parent);
        if (outer != moved->parent) x11::mark_without_shadow(toolkit, outer);
      }
      await_following(outer);
    }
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
  void await_following(unsigned long frame) {
    stop_following();
    if (!x11::xcompmgr_running(toolkit_display())) return;
    if (own_ == nullptr) own_ = std::make_unique<x11::XDisplay>();
    frame_ = frame;
    framed_.start();
    follow_poll_.start();
  }
  void restate_once_followed() {
    const unsigned long id = window_->internalWinId();
    if (id == 0 || !window_->isVisible() || framed_.elapsed() > kWaitMs) {
      stop_following();
      return;
    }
    if (restated_ == nullptr) {
      if (!x11::properties_followed(own_->get(), frame_)) return;
      restated_ = std::make_unique<x11::OpacityRestatement>(own_->get(), id, frame_);
      restated_at_.start();
    }
    if (restated_->passed_on() || restated_at_.elapsed() >= kPassOnWaitMs) stop_following();
  }
  void stop_following() {
    follow_poll_.stop();
    restated_.reset();
  }

  QWidget* window_;
  QTimer follow_poll_;
  QElapsedTimer framed_;
  unsigned long frame_ = 0;
  std::unique_ptr<x11::XDisplay> own_;  // the connection the frames are looked at on, from the first one on
  std::unique_ptr<x11::OpacityRestatement> restated_;
  QElapsedTimer restated_at_;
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
  // A frame that may show something of its own goes with the window; one that shows nothing but
  // the window stays, as the window does, transparent.
  if (x11::compositing_manager_running(display.get()) && x11::frame_adds_nothing(display.get(), id)) {
    window->setUpdatesEnabled(false);
    // What the compositing manager reads, with an opacity of none: nothing of it is drawn,
    // whatever the manager makes of the window's alpha, and xcompmgr drops a shadow it kept under
    // it, which would darken the place seen through the window, without a wait for the window
    // manager to pass the opacity on.
    outer_ = x11::root_child_of(display.get(), id);
    outer_opacity_ = x11::window_opacity(display.get(), outer_);
    x11::set_window_opacity(toolkit_display(), outer_, 0);
    kept_mapped_ = place.clear_and_count(toolkit_display());
    if (!kept_mapped_) {
      x11::set_window_opacity(toolkit_display(), outer_, outer_opacity_);
      window->setUpdatesEnabled(true);
    }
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
  {
    // The window manager ends its frame as the window goes, whenever that is.
    const x11::XErrorTrap frame_gone(toolkit_display());
    x11::set_window_opacity(toolkit_display(), outer_, outer_opacity_);
  }
  window_->setUpdatesEnabled(true);
}
