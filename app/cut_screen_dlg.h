#pragma once
// The capture frame: a borderless, always-on-top window whose coloured border (its outer 4 screen
// pixels) marks the recorded area. It lies on the exact screen pixels it is given, at any scale of
// the toolkit's. While editable it can be dragged by its inside and resized by its 8-pixel edge
// band within the whole X screen, and its inside shows the live screen: where a compositing
// manager runs the window is see-through; where none runs only its border ring is part of the
// window and an input-only window over it takes the pointer. Otherwise every click passes through
// it and only its ring is part of the window, so a grab of its inside never contains it.

#include <QColor>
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
  ~CutScreenDlg() override;

  void set_border_color(const QColor& color);
  void set_editable(bool editable);
  bool is_editable() const { return editable; }
  // The size of the whole X screen in its own pixels, within which the frame is dragged and
  // resized (the root window's when the frame is built).
  void set_screen_size(QSize pixels);
  // Puts the frame on those X pixels (grown to the smallest frame when smaller), exactly, at any
  // scale. The toolkit's own placing (setGeometry, move, resize) works too, on the pixels its
  // scale reaches.
  void place_on_pixels(const QRect& pixels);
  // The X pixels the frame covers.
  QRect screen_pixels() const;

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
  void hideEvent(QHideEvent* event) override;

 private:
  struct Imp;

  void init();
  void apply_input_mode();
  void follow_toolkit_geometry();
  void update_server_window();
  void update_cursor(QPoint pixel);
  // On the frame and on the input-only window over it.
  void show_cursor(Qt::CursorShape shape);
  // The pointer, in X pixels: from the toolkit's mouse events or from the input-only window.
  void pointer_pressed(QPoint pixel);
  void pointer_moved(QPoint pixel);
  void pointer_released();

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
