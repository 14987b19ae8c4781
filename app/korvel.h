#pragma once
// The recorder's main window. The widgets of the user interface reach it only through
// `g_main_window`: the control bar and the hotkey field emit its signals there.

#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QSystemTrayIcon>

#include <string>

#include "app/korvel_form.h"

class Korvel : public QMainWindow {
  Q_OBJECT

 public:
  explicit Korvel(QWidget* parent = nullptr);
  ~Korvel() override;

  // Empties the list of sound-capture devices and enumerates them again.
  void refresh_capture_devices();

 signals:
  void sig_begin_capture();
  void sig_cancel_select();
  void sig_stop_capture();
  void sig_pause_capture();
  void sig_create_capture();
  void sig_continue_capture();
  void sig_shortcut_change(QString& keystr);
  void sig_controlbar_stop_capture();
  void sig_show_error_widget(QString& msg, int errorcode = 0);
  void sig_cutscreen_move();

 private slots:
  void slot_end_capture();
  void slot_select_area();
  void slot_begin_area_capture();
  void slot_open_dir();
  void slot_select_folder();
  void slot_capture();
  void slot_confirm_select_area();
  void slot_cancel_select_area();
  void slot_pause_capture();
  void slot_stop_capture();
  void slot_continue_capture();
  void slot_help();
  void slot_min();
  void slot_close();
  void slot_feedback();
  void slot_info_play();
  void slot_info_close();
  void trayiconActivated(QSystemTrayIcon::ActivationReason reason);
  void slot_change_sound_setting(int index);
  void slot_refresh_shortcut(QString& keystr);
  void slot_config_sound();
  void slot_upload_file();
  void slot_upload_file_dir();
  void upload_zeb(std::string file_name);
  void slot_move_screendlg(QPoint pt);

 private:
  Ui_KorvelClass ui;
};

// The one main window, set by its constructor; null before and after its life.
extern Korvel* g_main_window;
