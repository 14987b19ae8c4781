#pragma once
// What our borderless windows do in place of a window manager's frame: they move with the pointer
// dragged from a grip of their own, and the main window and the feedback window paint their own
// shadow.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QEvent;
class QMouseEvent;
class QPainter;
class QWidget;

// A window dragged by the pointer: its corner keeps the offset from the pointer it had at the
// press. Points may be of any one unit; the capture frame, which lives in X screen pixels
// (app/screen_pixels.h), feeds them its own and places itself.
class WindowDrag {
 public:
  void begin(QPoint pointer, QPoint corner) {
    active_ = true;
    offset_ = pointer - corner;
  }
  void end() { active_ = false; }
  bool active() const { return active_; }
  // Where the corner goes with the pointer there.
  QPoint corner_at(QPoint pointer) const { return pointer - offset_; }

  // For a window placed in the toolkit's pixels: a left press on the grip begins a drag, the
  // window follows the pointer's moves while it lasts, a release ends it.
  void press(const QWidget& window, const QMouseEvent& event, bool on_grip);
  void follow(QWidget& window, const QMouseEvent& event) const;

 private:
  bool active_ = false;
  QPoint offset_;
};

// The margin round a borderless window where the window paints its shadow. It is see-through:
// only a compositing manager shows what lies beneath it, and without one those pixels reach the
// screen black. Where none runs as the window is shown (one can start or stop while the program
// runs), the window's shape leaves the margin out. Lives as the window's child.
class ShadowMargin : public QObject {
 public:
  // The margin's width, in the toolkit's pixels; the window's form leaves this much room.
  static constexpr int kDepth = 8;

  explicit ShadowMargin(QWidget& window);

  // The window less its margin, in the window's coordinates.
  QRect inside() const;
  // The shadow, with the window's painter: kDepth one-pixel rings inside the window's edge,
  // darker towards the window.
  void paint(QPainter& painter) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fit() const;

  QWidget& window_;
  bool composited_ = false;
};
