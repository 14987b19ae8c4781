#include "app/cap_rubber_band.h"

#include <QPainter>
#include <QPaintEvent>
#include <QPen>

struct CapRubberBand::Imp {
  QPixmap pixmap;
};

CapRubberBand::CapRubberBand(Shape shape, QWidget* parent)
    : QRubberBand(shape, parent), imp_(std::make_shared<Imp>()) {}

void CapRubberBand::setPixmap(const QPixmap& pixmap) {
  imp_->pixmap = pixmap;
  update();
}

QPixmap CapRubberBand::pixmap() const { return imp_->pixmap; }

void CapRubberBand::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!imp_->pixmap.isNull()) painter.drawPixmap(0, 0, imp_->pixmap);
  painter.setPen(QPen(QBrush(QColor(QStringLiteral("#3FA7FF"))), 8, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect());
}
