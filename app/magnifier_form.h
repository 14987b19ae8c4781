#pragma once
// The magnifier's widget tree: a 120 x 90 picture with a three-pixel green cross-hair over it and
// a 30-pixel bar below for the selection size, inside a one-pixel border (122 x 122 in all).

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

class Ui_magnifierdlg {
 public:
  QHBoxLayout* horizontalLayout;
  QWidget* widget;
  QVBoxLayout* verticalLayout;
  QWidget* widget_zoom;
  QLabel* label_zoom;
  QFrame* frame;
  QFrame* frame_2;
  QWidget* widget_pos;
  QLabel* label_resolution;

  void setupUi(QWidget* magnifierdlg);
  void retranslateUi(QWidget* magnifierdlg);
};
