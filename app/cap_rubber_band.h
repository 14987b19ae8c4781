#pragma once
// The rectangle that follows the mouse while an area is dragged out on the frozen screenshot: the
// chosen part of the screenshot inside a blue border.

#include <QPixmap>
#include <QRubberBand>

#include <memory>

class CapRubberBand : public QRubberBand {
 public:
  CapRubberBand(Shape shape, QWidget* parent);

  void setPixmap(const QPixmap& pixmap);
  QPixmap pixmap() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Imp;
  std::shared_ptr<Imp> imp_;
};
