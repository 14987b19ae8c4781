#include "app/magnifier_form.h"

#include <QCoreApplication>
#include <QFont>

namespace {

QFrame* cross_hair_bar(QWidget* parent, const char* name, QRect geometry) {
  auto* bar = new QFrame(parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setGeometry(geometry);
  bar->setStyleSheet(QStringLiteral("background-color: rgb(44, 255, 51);"));
  bar->setFrameShape(QFrame::StyledPanel);
  bar->setFrameShadow(QFrame::Raised);
  return bar;
}

}  // namespace

void Ui_magnifierdlg::setupUi(QWidget* magnifierdlg) {
  if (magnifierdlg->objectName().isEmpty()) magnifierdlg->setObjectName(QStringLiteral("magnifierdlg"));
  magnifierdlg->resize(122, 122);
  magnifierdlg->setStyleSheet(QString());
  horizontalLayout = new QHBoxLayout(magnifierdlg);
  horizontalLayout->setSpacing(0);
  horizontalLayout->setContentsMargins(0, 0, 0, 0);
  horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
  widget = new QWidget(magnifierdlg);
  widget->setObjectName(QStringLiteral("widget"));
  widget->setStyleSheet(QStringLiteral("QWidget#widget { border:1px solid rgb(42, 42, 42); }"));
  verticalLayout = new QVBoxLayout(widget);
  verticalLayout->setSpacing(0);
  verticalLayout->setContentsMargins(1, 1, 1, 1);
  verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

  widget_zoom = new QWidget(widget);
  widget_zoom->setObjectName(QStringLiteral("widget_zoom"));
  label_zoom = new QLabel(widget_zoom);
  label_zoom->setObjectName(QStringLiteral("label_zoom"));
  label_zoom->setGeometry(QRect(0, 0, 120, 90));
  frame = cross_hair_bar(widget_zoom, "frame", QRect(0, 45, 120, 3));
  frame_2 = cross_hair_bar(widget_zoom, "frame_2", QRect(60, 0, 3, 90));
  verticalLayout->addWidget(widget_zoom);

  widget_pos = new QWidget(widget);
  widget_pos->setObjectName(QStringLiteral("widget_pos"));
  widget_pos->setMinimumHeight(30);
  widget_pos->setMaximumHeight(30);
  widget_pos->setStyleSheet(QStringLiteral("background-color: rgba(85, 85, 85, 220);"));
  label_resolution = new QLabel(widget_pos);
  label_resolution->setObjectName(QStringLiteral("label_resolution"));
  label_resolution->setGeometry(QRect(10, 5, 101, 20));
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(9);
  font.setBold(true);
  font.setWeight(75);
  label_resolution->setFont(font);
  label_resolution->setStyleSheet(QStringLiteral("color: rgb(255, 240, 21);\nbackground-color: transparent;"));
  verticalLayout->addWidget(widget_pos);

  horizontalLayout->addWidget(widget);
  retranslateUi(magnifierdlg);
}

void Ui_magnifierdlg::retranslateUi(QWidget* magnifierdlg) {
  magnifierdlg->setWindowTitle(QCoreApplication::translate("magnifierdlg", "magnifierdlg", nullptr));
  label_zoom->setText(QString());
  label_resolution->setText(QString());
}
