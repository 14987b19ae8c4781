#include "app/sound_combo_box.h"

#include "app/korvel.h"

SoundComboBox::SoundComboBox(QWidget* parent) : QComboBox(parent) {}

void SoundComboBox::showPopup() {
  if (g_main_window != nullptr) g_main_window->refresh_capture_devices();
  QComboBox::showPopup();
}
