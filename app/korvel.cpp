#include "app/korvel.h"

Korvel* g_main_window = nullptr;

Korvel::Korvel(QWidget* parent) : QMainWindow(parent) {
  g_main_window = this;
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  ui.setupUi(this);
}

Korvel::~Korvel() {
  if (g_main_window == this) g_main_window = nullptr;
}

void Korvel::refresh_capture_devices() {}

void Korvel::slot_end_capture() {}
void Korvel::slot_select_area() {}
void Korvel::slot_begin_area_capture() {}
void Korvel::slot_open_dir() {}
void Korvel::slot_select_folder() {}
void Korvel::slot_capture() {}
void Korvel::slot_confirm_select_area() {}
void Korvel::slot_cancel_select_area() {}
void Korvel::slot_pause_capture() {}
void Korvel::slot_stop_capture() {}
void Korvel::slot_continue_capture() {}
void Korvel::slot_help() {}
void Korvel::slot_min() {}
void Korvel::slot_close() {}
void Korvel::slot_feedback() {}
void Korvel::slot_info_play() {}
void Korvel::slot_info_close() {}
void Korvel::trayiconActivated(QSystemTrayIcon::ActivationReason) {}
void Korvel::slot_change_sound_setting(int) {}
void Korvel::slot_refresh_shortcut(QString&) {}
void Korvel::slot_config_sound() {}
void Korvel::slot_upload_file() {}
void Korvel::slot_upload_file_dir() {}
void Korvel::upload_zeb(std::string) {}
void Korvel::slot_move_screendlg(QPoint) {}
