#include "app/controlbar_form.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "app/skin_style.h"

namespace {

constexpr int kHeight = 48;

QWidget* place(QWidget* parent, const char* name, QRect geometry) {
  auto* widget = new QWidget(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(geometry);
  return widget;
}

QPushButton* bar_button(QWidget* parent, const char* name, const QString& picture) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(QRect(0, 0, kHeight, kHeight));
  button->setFocusPolicy(Qt::NoFocus);
  button->setFlat(true);
  button->setStyleSheet(image_button_style(button->objectName(), picture, StripCells::Down, kHeight));
  return button;
}

QFrame* separator(QWidget* parent, const char* name, int x) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QString::fromLatin1(name));
  frame->setGeometry(QRect(x, 0, 1, kHeight));
  frame->setMaximumWidth(1);
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setFrameShadow(QFrame::Raised);
  frame->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 178);"));
  return frame;
}

}  // namespace

void Ui_controlbar::setupUi(QWidget* controlbar) {
  if (controlbar->objectName().isEmpty()) controlbar->setObjectName(QStringLiteral("controlbar"));
  controlbar->resize(218, kHeight);

  widget = place(controlbar, "widget", QRect(0, 0, 120, kHeight));
  widget->setMinimumWidth(120);
  widget->setMaximumWidth(120);
  widget_time = place(widget, "widget_time", QRect(0, 0, 120, kHeight));
  label_time = new QLabel(widget_time);
  label_time->setObjectName(QStringLiteral("label_time"));
  label_time->setGeometry(QRect(0, 0, 120, kHeight));
  label_time->setStyleSheet(QStringLiteral("font: 16pt \"微软雅黑\";\nbackground-color: rgba(0, 0, 0, 178);\n"
                                           "color: rgb(255, 255, 255);"));
  label_time->setAlignment(Qt::AlignCenter);

  // The time, a separator, a button, a separator and a button fill the bar's width: a column left
  // unpainted would be see-through.
  widget_2 = place(controlbar, "widget_2", QRect(121, 0, kHeight, kHeight));
  widget_2->setMaximumWidth(kHeight);
  pushButton_cancel = bar_button(widget_2, "pushButton_cancel", QStringLiteral("取消录制.png"));
  pushButton_stop = bar_button(widget_2, "pushButton_stop", QStringLiteral("停止.png"));

  widget_3 = place(controlbar, "widget_3", QRect(170, 0, kHeight, kHeight));
  widget_3->setMaximumWidth(kHeight);
  pushButton_ok = bar_button(widget_3, "pushButton_ok", QStringLiteral("确定选区.png"));
  pushButton_pause = bar_button(widget_3, "pushButton_pause", QStringLiteral("暂停.png"));
  pushButton_continue = bar_button(widget_3, "pushButton_continue", QStringLiteral("继续录制.png"));

  frame = separator(controlbar, "frame", 120);
  frame_2 = separator(controlbar, "frame_2", 169);

  retranslateUi(controlbar);

  QObject::connect(pushButton_cancel, SIGNAL(clicked()), controlbar, SLOT(slot_cancel()));
  QObject::connect(pushButton_ok, SIGNAL(clicked()), controlbar, SLOT(slot_select()));
  QObject::connect(pushButton_stop, SIGNAL(clicked()), controlbar, SLOT(slot_stop()));
  QObject::connect(pushButton_pause, SIGNAL(clicked()), controlbar, SLOT(slot_pause()));
  QObject::connect(pushButton_continue, SIGNAL(clicked()), controlbar, SLOT(slot_continue()));
  QMetaObject::connectSlotsByName(controlbar);
}

void Ui_controlbar::retranslateUi(QWidget* controlbar) {
  auto tr = [](const char* text) { return QCoreApplication::translate("controlbar", text, nullptr); };
  controlbar->setWindowTitle(tr("controlbar"));
  label_time->setText(tr("00:00:00"));
  pushButton_cancel->setToolTip(tr("取消选区"));
  pushButton_stop->setToolTip(tr("停止录制"));
  pushButton_ok->setToolTip(tr("开始录制"));
  pushButton_pause->setToolTip(tr("暂停录制"));
  pushButton_continue->setToolTip(tr("继续录制"));
  for (QPushButton* b : {pushButton_cancel, pushButton_stop, pushButton_ok, pushButton_pause, pushButton_continue})
    b->setText(QString());
}
