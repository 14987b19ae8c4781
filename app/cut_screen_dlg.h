#pragma once
// The capture frame: a borderless, see-through, always-on-top window whose coloured border (its
// outer 4 screen pixels) marks the recorded area. While editable it can be dragged and resized (by
// its 8-pixel edge band) within the whole X screen; otherwise every click passes through it and
// only its border ring is part of the window, so a grab of its inside never contains it.

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <memory>

#include "app/frame_geometry.h"
#include "app/frameless_window.h"

class CutScreenDlg : public QWidget {
  Q_OBJECT

 public:
  explicit CutScreenDlg(QWidget* parent = nullptr);

  void set_border_color(const QColor& color);
  void set_editable(bool editable);
  bool is_editable() const { return editable; }
  // The size of the whole X screen in its own pixels, within which the frame is dragged and
  // resized (the root window's when the frame is built).
  void set_screen_size(QSize pixels);
  // The screen's picture taken when the area was chosen (one picture pixel for each screen
  // pixel), and the screen position of its corner in X pixels.
  // Without a compositing manager a see-through window shows black, so while the frame is
  // editable its inside shows the part of this picture that lies below it.
  void set_backdrop(const QPixmap& picture, QPoint origin);

 signals:
  void signal_move(QPoint pt);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Imp;

  void init();
  void apply_input_mode();
  void update_shape();
  void update_cursor(QPoint local);

  std::shared_ptr<Imp> imp_;
  WindowDrag drag_;  // in X pixels
  bool editable = true;
  int screen_width = 0;  // the whole X screen, in its pixels
  int screen_height = 0;
  // a resize by the edge band in progress; in X pixels
  FrameZone resize_zone = FrameZone::Nowhere;
  QRect resize_start;
  QPoint resize_press;
};
