#pragma once
// The box that follows the cursor while an area is chosen: the 40 x 30 screen pixels around the
// cursor enlarged three times under a cross-hair, and the size of the current selection.

#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include <memory>

#include "app/magnifier_form.h"

class magnifierdlg : public QWidget {
  Q_OBJECT

 public:
  explicit magnifierdlg(QWidget* parent = nullptr);
  ~magnifierdlg() override;

  // Shows the picture scaled to exactly 120 x 90 (no aspect, no smoothing).
  void set_zoom_pixmap(QPixmap pixmap);
  // "<width> × <height>"
  void set_resolution(int width, int height);

 private:
  struct Imp;
  Ui_magnifierdlg ui;
  std::shared_ptr<Imp> imp_;
};

// The 40 x 30 pixels of the screenshot centred on the cursor's pixel (which lands at 20, 15), the
// cursor given in the screenshot's pixels; whatever lies beyond the screenshot is black, so the
// piece is never stretched. Null when the screenshot is null.
QPixmap magnifier_piece(const QPixmap& screenshot, QPoint cursor);

// Where the box stands for a cursor on a screen of that size: right of and below the cursor,
// flipped to the other side where it would leave the screen.
QPoint magnifier_box_position(QPoint cursor, QSize screen);
