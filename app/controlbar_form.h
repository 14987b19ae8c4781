#pragma once
// The control bar's widgets, left to right: the elapsed time (120 pixels), a separator, the left
// button place (cancel or stop), a separator, the right button place (confirm, pause or continue).

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

class Ui_controlbar {
 public:
  QWidget* widget;
  QWidget* widget_time;
  QLabel* label_time;
  QWidget* widget_2;
  QPushButton* pushButton_cancel;
  QPushButton* pushButton_stop;
  QWidget* widget_3;
  QPushButton* pushButton_ok;
  QPushButton* pushButton_pause;
  QPushButton* pushButton_continue;
  QFrame* frame;
  QFrame* frame_2;

  void setupUi(QWidget* controlbar);
  void retranslateUi(QWidget* controlbar);
};
