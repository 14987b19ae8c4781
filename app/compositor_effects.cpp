#include "app/compositor_effects.h"

#include <QCoreApplication>
#include <QEvent>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QWidget>

#include <cstring>
#include <memory>
#include <vector>

#include "app/screen_pixels.h"
#include "app/toolkit_display.h"
#include "platform/x11/compositing.h"
#include "platform/x11/screen_grabber.h"
#include "platform/x11/top_level_windows.h"
#include "platform/x11/x_display.h"

namespace {

namespace x11 = qx::platform::x11;

constexpr int kWaitMs = 1000;

// A window made anew by the toolkit loses its marks: they are set again before each mapping.
class ShadowlessOnShow : public QObject {
 public:
  explicit ShadowlessOnShow(QWidget* window) : QObject(window) { window->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) mark(static_cast<QWidget*>(watched));
    return false;
  }
  static void mark(QWidget* window) {
    if (window->internalWinId() != 0) x11::mark_without_shadow(toolkit_display(), window->internalWinId());
  }
};

// The screen's pixels in an area, kept to tell when they change.
class AreaWatch {
 public:
  explicit AreaWatch(const QRect& area) : area_(area) { grab(pixels_); }
  bool changed() {
    std::vector<uint8_t> now;
    return grab(now) && now != pixels_;
  }

 private:
  bool grab(std::vector<uint8_t>& out) {
    x11::ScreenImage image;
    if (area_.isEmpty() || !grabber_.grab(area_.x(), area_.y(), area_.width(), area_.height(), image)) return false;
    const size_t row = static_cast<size_t>(image.width) * static_cast<size_t>(grabber_.layout().bits_per_pixel / 8);
    out.resize(row * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
      std::memcpy(out.data() + row * static_cast<size_t>(y), image.data + static_cast<ptrdiff_t>(image.stride) * y,
                  row);
    return true;
  }

  QRect area_;
  x11::ScreenGrabber grabber_;
  std::vector<uint8_t> pixels_;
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
  std::unique_ptr<AreaWatch> place;
  // Only a compositing manager paints the place anew later than the server unmaps the window.
  if (x11::compositing_manager_running(display.get())) {
    place = std::make_unique<AreaWatch>(screen_pixels_of(window).intersected(screen_scale_of(window).pixels));
    window->setUpdatesEnabled(false);
    kept_mapped_ = x11::clear_to_transparent(toolkit_display(), id);
    if (!kept_mapped_) window->setUpdatesEnabled(true);
  }
  if (!kept_mapped_) {
    window->hide();
    if (display) wait_for([&] { return !x11::shown_on_screen(display.get(), id); });
  }
  if (place) wait_for([&] { return place->changed(); });
}

WindowOffScreen::~WindowOffScreen() {
  if (!kept_mapped_) return;
  window_->hide();
  window_->setUpdatesEnabled(true);
}
