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
#include "framework/common/debug_trace.h"
#include "platform/x11/compositing.h"
#include "platform/x11/place_repaint.h"
#include "platform/x11/top_level_windows.h"
#include "platform/x11/window_shape.h"
#include "platform/x11/x_display.h"
#include "platform/x11/x_error_trap.h"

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
    const unsigned long id = window_->internalWinId();
    // Only the server's own news of a mapping. A window without a frame (none of a window
    // manager's, or none of jwm's for a window that asks for none) is its own frame: xcompmgr drew
    // one shown again as nothing, whatever its opacity, until the opacity was said again.
    if (event->response_type == XCB_MAP_NOTIFY) {
      const auto* mapped = static_cast<const xcb_map_notify_event_t*>(message);
      if (id != 0 && mapped->window == id && mapped->event == id &&
          x11::root_child_of(toolkit_display(), id) == id)
        await_following(id);
      return false;
    }
    if ((event->response_type & 0x7F) != XCB_REPARENT_NOTIFY) return false;
    const auto* moved = static_cast<const xcb_reparent_notify_event_t*>(message);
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

// False when it gave up.
template <typename Condition>
bool wait_for(Condition done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() >= kWaitMs) return false;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);  // sends the toolkit's pending requests
    QThread::msleep(5);
  }
  return true;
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
  Display* own = display.get();
  const bool selection_held = x11::compositing_manager_running(own);
  const bool compositing = selection_held || x11::screen_composited(own);
  // A shadow xcompmgr kept under the window goes as the window's opacity changes below, and only
  // a drawing of the screen round the window anew takes its outline away. xcompmgr is known by the
  // name of its selection, or as the one manager that goes on drawing after it lost it.
  const bool xcompmgr = compositing && (!selection_held || x11::xcompmgr_running(own));
  x11::PlaceRepaint place(own, id, xcompmgr ? x11::kXcompmgrShadowReach : 0);
  if (compositing) {
    outer_ = x11::root_child_of(own, id);
    if (x11::frame_adds_nothing(own, id)) {
      // Transparent pixels: nothing of the window is drawn, whatever the manager does next.
      window->setUpdatesEnabled(false);
      cleared_ = place.clear_and_count(toolkit_display());
      if (!cleared_) window->setUpdatesEnabled(true);
    } else if (!x11::window_manager_composites(own)) {
      // A frame that shows something of its own (a title bar, a border) is taken off the screen by
      // its shape, which a compositing manager follows at once: one that fades windows goes on
      // drawing an unmapped window, and one made transparent, for a while. A window manager that
      // composites the screen itself draws its frame as it knows it (KWin heeds neither the
      // frame's shape nor its opacity, and went on drawing the window): the window goes unmapped.
      outer_shape_ = x11::bounding_shape(own, outer_);
      place.count_from_shape_change();
      shaped_ = true;
    }
    if (cleared_ || shaped_) {
      // An opacity of none: xcompmgr drops a shadow it kept, which would darken the place seen
      // through the window, and gives none to the frame, without a wait for the window manager to
      // pass the opacity on. Asked after the clear, so that what is drawn from then on counts.
      outer_opacity_ = x11::window_opacity(own, outer_);
      x11::set_window_opacity(own, outer_, 0);
      if (shaped_) x11::set_bounding_shape(own, outer_, std::vector<x11::ScreenArea>{});
      if (xcompmgr) place.redraw_all();
    }
  }
  if (!cleared_ && !shaped_) {
    place.count_from_unmap();
    window->hide();
  }
  if (!wait_for([&] { return place.repainted(); }))
    debug_trace("PALVO::DESKTOP::the place a window left on the screen was not drawn anew within %d ms\n", kWaitMs);
}

WindowOffScreen::~WindowOffScreen() {
  if (!cleared_ && !shaped_) return;
  {
    // The opacity comes back while the window is still mapped, where it shows nothing yet (its
    // pixels cleared, its frame shaped to nothing): picom takes no notice of a change of it on a
    // window that is not mapped, and would show the window again of no opacity.
    const x11::XErrorTrap frame_gone(toolkit_display());
    x11::set_window_opacity(toolkit_display(), outer_, outer_opacity_);
  }
  window_->hide();
  if (shaped_) {
    // The window manager ends its frame as the window goes, whenever that is; one that keeps it
    // for the window's next showing gets it back as it was.
    const x11::XErrorTrap frame_gone(toolkit_display());
    x11::set_bounding_shape(toolkit_display(), outer_, outer_shape_);
  }
  if (cleared_) window_->setUpdatesEnabled(true);
}
