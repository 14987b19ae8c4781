#pragma once
// A combo box that has the main window enumerate the sound-capture devices again each time its
// list opens.

#include <QComboBox>

class SoundComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit SoundComboBox(QWidget* parent = nullptr);
  void showPopup() override;
};
