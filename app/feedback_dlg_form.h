#pragma once
// The feedback dialog's widgets: a white title strip that drags the window, then the dark body
// with the description, the contact, their tips, the failure text and the support group.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

class Ui_FeedbackDlg {
 public:
  QVBoxLayout* verticalLayout;
  QWidget* widget;
  QVBoxLayout* verticalLayout_2;
  QWidget* widget_title;
  QPushButton* pushButton_close;
  QLabel* label_logo;
  QWidget* widget_body;
  QLabel* label;
  QLabel* label_2;
  QTextEdit* textEdit_feedback;
  QPushButton* pushButton_ok;
  QPushButton* pushButton_cancel;
  QLabel* label_tip_icon1;
  QLabel* label_tip_text1;
  QLabel* label_tip_icon2;
  QLabel* label_tip_text2;
  QLineEdit* lineEdit_contact;
  QLabel* label_fail;
  QLineEdit* lineEdit_qq;

  void setupUi(QWidget* FeedbackDlg);
  void retranslateUi(QWidget* FeedbackDlg);
};
