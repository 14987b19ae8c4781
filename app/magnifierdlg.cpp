#include "app/magnifierdlg.h"

#include <QMetaObject>
#include <QPainter>
#include <QRect>

namespace {
constexpr int kPieceWidth = 40;
constexpr int kPieceHeight = 30;
constexpr int kZoomWidth = 120;
constexpr int kZoomHeight = 90;
}  // namespace

struct magnifierdlg::Imp {
  QPixmap zoom;
};

magnifierdlg::magnifierdlg(QWidget* parent) : QWidget(parent), imp_(std::make_shared<Imp>()) {
  setAttribute(Qt::WA_TranslucentBackground);
  ui.setupUi(this);
  QMetaObject::connectSlotsByName(this);
}

magnifierdlg::~magnifierdlg() { imp_.reset(); }

void magnifierdlg::set_zoom_pixmap(QPixmap pixmap) {
  imp_->zoom = pixmap.scaled(kZoomWidth, kZoomHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  ui.label_zoom->setPixmap(imp_->zoom);
}

void magnifierdlg::set_resolution(int width, int height) {
  ui.label_resolution->setText(QString::number(width) + QStringLiteral(" \u00D7 ") + QString::number(height));
}

QPixmap magnifier_piece(const QPixmap& screenshot, QPoint cursor) {
  if (screenshot.isNull()) return QPixmap();
  const QRect wanted(cursor.x() - kPieceWidth / 2, cursor.y() - kPieceHeight / 2, kPieceWidth, kPieceHeight);
  QPixmap piece(kPieceWidth, kPieceHeight);
  piece.fill(Qt::black);
  const QRect available = wanted.intersected(screenshot.rect());
  if (!available.isEmpty()) {
    // Pixel for pixel, whatever scale the screenshot is shown at.
    QPixmap part = screenshot.copy(available);
    part.setDevicePixelRatio(1);
    QPainter painter(&piece);
    painter.drawPixmap(available.topLeft() - wanted.topLeft(), part);
  }
  return piece;
}

QPoint magnifier_box_position(QPoint cursor, QSize screen) {
  int x = cursor.x() + 2;
  int y = cursor.y() + 40;
  if (cursor.x() + 130 > screen.width()) x = cursor.x() - 122;
  if (cursor.y() + 130 > screen.height()) y = cursor.y() - 140;
  return QPoint(x, y);
}
