#pragma once
// The main window's widget tree: a fixed 367 x 286 panel centred in the window with the margin
// where the window paints its shadow round it.

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QWidget>

#include "app/elided_text.h"
#include "app/shortcut_line_edit.h"

class Ui_KorvelClass {
 public:
  QWidget* centralWidget;
  QHBoxLayout* horizontalLayout;
  QWidget* widget;
  QWidget* widget_title;
  QPushButton* pushButton_feedback;
  QPushButton* pushButton_min;
  QPushButton* pushButton_close;
  QLabel* label_logo;
  QPushButton* pushButton_help;
  QWidget* widget_body;
  QPushButton* pushButton_record;
  QPushButton* pushButton_open_dir;
  QFrame* frame;
  QPushButton* pushButton_upload_dir;
  QFrame* frame_2;
  QWidget* widget_bottom;
  QLabel* label;
  QLabel* label_2;
  QComboBox* comboBox_mic;
  QLabel* label_3;
  QPushButton* pushButton_setsound;
  QPushButton* pushButton_path;
  QLabel* label_4;
  QComboBox* comboBox_quality;
  MiddleElidedLineEdit* lineEdit_path;
  QWidget* widget_stop;
  QLabel* label_finish;
  ShortCutLineEdit* lineEdit_sc_end;
  QLabel* label_finish_line;
  QWidget* widget_pause;
  QLabel* label_pause;
  ShortCutLineEdit* lineEdit_sc_pause;
  QLabel* label_pause_line;
  QWidget* widget_begin;
  QLabel* label_start;
  ShortCutLineEdit* lineEdit_sc_begin;
  QLabel* label_start_line;
  QPushButton* pushButton_configsound;
  QLabel* label_5;
  QComboBox* comboBox_type;
  QWidget* widget_info;
  MiddleElidedLabel* label_info;
  QPushButton* pushButton_info_play;
  QPushButton* pushButton_info_close;
  QPushButton* pushButton_upload;

  void setupUi(QMainWindow* KorvelClass);
  void retranslateUi(QMainWindow* KorvelClass);
};
