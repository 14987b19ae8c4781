#include "app/cap_rubber_band.h"

#include <QPainter>
#include <QPaintEvent>
#include <QPen>

struct CapRubberBand::Imp {
  QPixmap pixmap;
  QRect marked;  // in X pixels; empty: the whole widget
};

CapRubberBand::CapRubberBand(Shape shape, QWidget* parent)
    : QRubberBand(shape, parent), imp_(std::make_shared<Imp>()) {}

void CapRubberBand::setPixmap(const QPixmap& pixmap) {
  imp_->pixmap = pixmap;
  update();
}

QPixmap CapRubberBand::pixmap() const { return imp_->pixmap; }

void CapRubberBand::set_marked_pixels(const QRect& pixels) {
  imp_->marked = pixels;
  update();
}

void CapRubberBand::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Painted in X pixels: the picture lies pixel for pixel, the border on the marked pixels' edge.
  const qreal ratio = devicePixelRatioF();
  painter.scale(1 / ratio, 1 / ratio);
  const QRect marked = imp_->marked.isEmpty() ? QRect(QPoint(0, 0), size() * ratio) : imp_->marked;
  painter.setClipRect(marked);
  if (!imp_->pixmap.isNull()) {
    const QRect picture(QPoint(0, 0), imp_->pixmap.size());  // the picture's own pixels
    painter.drawPixmap(QRect(marked.topLeft(), picture.size()), imp_->pixmap, picture);
  }
  painter.setPen(QPen(QBrush(QColor(QStringLiteral("#3FA7FF"))), 8 * ratio, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(marked);
}
