#pragma once
// Choosing an area as the user does, through the real main window: the record button, the frozen
// screen, a click or a drag of xdotool's, and a click on the control bar's buttons.

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <memory>
#include <set>
#include <string>

#include "tests/app/korvel_fixture.h"
// After the fixture: Xlib comes last.
#include "tests/app/desktop_helpers.h"

namespace palvo::test {

class AreaChoosing : public KorvelTest {
 protected:
  void TearDown() override {
    x_.reset();
    KorvelTest::TearDown();
  }
  // A connection of the test's own to the X server, for what the server says of our windows.
  void open_x() {
    x_.reset(XOpenDisplay(nullptr));
    ASSERT_NE(x_, nullptr);
  }

  // The full-screen still picture of a selection, when it is shown.
  QLabel* screenshot_label() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && label->isVisible()) return label;
    return nullptr;
  }
  // Presses the record button as the user does and waits for the frozen screen. A window manager
  // maps the main window shown again only a moment after the toolkit says it is visible.
  void start_selection() {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    ASSERT_TRUE(move_pointer(on_server(*named_child<QPushButton>(*window_, "pushButton_record")).center()));
    QTest::qWait(100);
    ASSERT_TRUE(xdotool("click 1"));
    ASSERT_TRUE(wait_until([&] { return screenshot_label() != nullptr && !window_->isVisible(); }));
    QTest::qWait(300);
  }
  // A click when both points are one, else a drag from one to the other, with the left button.
  void choose_area(QPoint from, QPoint to) {
    ASSERT_TRUE(move_pointer(from));
    QTest::qWait(100);
    if (from == to) {
      ASSERT_TRUE(xdotool("click 1"));
      return;
    }
    ASSERT_TRUE(xdotool("mousedown 1"));
    QTest::qWait(100);
    ASSERT_TRUE(move_pointer((from + to) / 2));
    QTest::qWait(100);
    ASSERT_TRUE(move_pointer(to));
    QTest::qWait(100);
    ASSERT_TRUE(xdotool("mouseup 1"));
  }
  // A click of the user's on one of the bar's buttons, once the frame and the bar lie where the
  // program last put them. Both are placed while hidden and shown together; on a loaded machine the
  // X server's notices of their earlier geometry can still be on their way, and each one moves them
  // back for a moment in the toolkit (the bar follows the frame), so a click aimed then lands beside
  // the button. A round trip to the server makes sure none is left.
  void click_on_bar(QPushButton& button) {
    const auto settled = [&] {
      QGuiApplication::sync();
      return on_server(frame()) == toolkit_pixels(frame()) && on_server(bar()) == toolkit_pixels(bar());
    };
    ASSERT_TRUE(wait_until(settled, 10000)) << "the frame or the bar lies apart from where the program put it";
    const QRect target = on_server(button);
    ASSERT_TRUE(move_pointer(target.center()));
    QTest::qWait(100);
    ASSERT_TRUE(xdotool("click 1"));
  }
  // Starts a recording with the bar's start button, waits for some pictures, stops it with the
  // bar's stop button; the file it wrote.
  void record_through_bar(std::string& path) {
    const std::set<std::string> before = files_in(output_dir_);
    click_on_bar(bar_button("pushButton_ok"));
    ASSERT_TRUE(wait_recording(10000));
    ASSERT_TRUE(wait_for_pictures(5));
    click_on_bar(bar_button("pushButton_stop"));
    ASSERT_TRUE(wait_until([&] { return window_->capture_state() == 103; }, 10000));
    std::set<std::string> added;
    for (const std::string& name : files_in(output_dir_))
      if (!before.count(name)) added.insert(name);
    ASSERT_EQ(added.size(), 1u);
    path = qx::utils::path_join(output_dir_, *added.begin());
  }
  // Where the X server has the widget (a top-level with the frame a window manager drew around it),
  // in its own pixels.
  QRect on_server(QWidget& widget) {
    if (widget.isWindow()) return outer_rect_of(x_.get(), widget.winId());
    const QRect window = window_rect_of(x_.get(), widget.window()->winId());
    const qreal ratio = widget.devicePixelRatioF();
    return QRect(window.topLeft() + widget.mapTo(widget.window(), QPoint(0, 0)) * ratio, widget.size() * ratio);
  }
  // The X pixels the toolkit gave a top-level window of ours (its one screen begins at 0, 0).
  static QRect toolkit_pixels(QWidget& window) {
    const qreal ratio = window.devicePixelRatioF();
    return QRect(window.pos() * ratio, window.size() * ratio);
  }

  std::unique_ptr<Display, decltype(&XCloseDisplay)> x_{nullptr, XCloseDisplay};
};

}  // namespace palvo::test
