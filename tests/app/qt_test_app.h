#pragma once
// The QApplication of an app test process. Each process gets a private X server, so the
// screenshots and clicks of one test never meet the windows of another test running beside it.

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <string>
#include <utility>

#include "app/ui_runtime.h"
#include "tests/support/private_x_server.h"
#include "tests/support/x_screen_setup.h"

namespace palvo::test {

// The private X server of this process: the screen Xvfb is given and the X resources loaded
// before the toolkit connects (as `xrdb` loads them). Tests that run in a process of their own
// (tests/support/own_process.h) choose them before their first qt_test_app().
struct TestDisplay {
  std::string screen = "1280x720x24";
  std::string resources;
};
inline TestDisplay& test_display() {
  static TestDisplay display;
  return display;
}

inline QApplication& qt_test_app() {
  static PrivateXServer server(test_display().screen.c_str());
  static const bool resources_loaded = load_x_resources(server.display(), test_display().resources);
  (void)resources_loaded;
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    QApplication* made = make_ui_application(argc, argv).release();
    // As the program has them, from its first window on.
    install_window_manager_mends();
    return made;
  }();
  return *app;
}

// Runs the event loop until `done` holds or the time is up; returns whether it holds.
template <typename Condition>
bool wait_until(Condition done, int timeout_ms = 3000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeout_ms) return false;
    QTest::qWait(10);
  }
  return true;
}

// The screen's pixels in that rectangle, as the X server holds them.
inline QImage grab_screen(const QRect& area) {
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

inline QColor screen_pixel(int x, int y) { return grab_screen(QRect(x, y, 1, 1)).pixelColor(0, 0); }

// The first and last column of `picture` that hold a pixel unlike its top left one (its ground,
// where text is written): {-1, -1} when none does.
inline std::pair<int, int> ink_columns(const QImage& picture) {
  const QColor ground = picture.pixelColor(0, 0);
  int first = -1, last = -1;
  for (int x = 0; x < picture.width(); ++x)
    for (int y = 0; y < picture.height(); ++y)
      if (picture.pixelColor(x, y) != ground) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

}  // namespace palvo::test
