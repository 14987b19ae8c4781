#pragma once
// The rectangle that follows the mouse while an area is dragged out on the frozen screenshot: the
// chosen part of the screenshot inside a blue border. Its widget may be larger than what it marks
// where the toolkit's units are wider than the screen's pixels: it then marks the X pixels given
// to it, exactly.

#include <QPixmap>
#include <QRubberBand>

#include <memory>

class CapRubberBand : public QRubberBand {
 public:
  CapRubberBand(Shape shape, QWidget* parent);

  void setPixmap(const QPixmap& pixmap);
  QPixmap pixmap() const;
  // What the band marks inside its widget, in X pixels from its corner: the whole widget unless
  // set.
  void set_marked_pixels(const QRect& pixels);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Imp;
  std::shared_ptr<Imp> imp_;
};
