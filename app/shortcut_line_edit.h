#pragma once
// The hotkey field: a key press becomes the key's name, handed to the main window; the field's
// own text changes only when the main window sets it.

#include <QLineEdit>

class ShortCutLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit ShortCutLineEdit(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
