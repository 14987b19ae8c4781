#pragma once
// The recorder's main window. The widgets of the user interface reach it only through
// `g_main_window`: the control bar and the hotkey field emit its signals there.

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/korvel_form.h"
#include "app/recording_choices.h"
#include "app/selection_geometry.h"

class RecordingSession;

// One sound-capture source as the sound server lists it; informational only (a recording always
// asks the engine for the default source).
struct DeviceEntry {
  int index = 0;            // from 0 in the server's order
  std::string name;         // the server's source name
  std::string description;  // text for people, UTF-8
};

class FeedbackDlg;

// The program's name: the main window's title, the one-instance lock and the socket through which
// a second start brings the running window to the front.
inline constexpr char kInstanceName[] = "PalvoKorvelCapture";

// The looks of the tray and the controls, as set_tray_mode takes them.
enum TrayMode { kTrayRecording = 101, kTrayIdle = 103 };
// The info bar under the window, as show_info_bar takes it.
enum InfoBarMode { kInfoBarShown = 0, kInfoBarHidden = 1 };
// What a global hotkey asks for, as on_hotkey takes it.
enum HotkeyAction { kHotkeyBegin = 201, kHotkeyPause = 202, kHotkeyEnd = 203 };

class Korvel : public QMainWindow {
  Q_OBJECT

 public:
  explicit Korvel(QWidget* parent = nullptr);
  ~Korvel() override;

  // Empties the list of sound-capture devices and enumerates them again.
  void refresh_capture_devices();
  // 201: true. Otherwise whether the entry for the sound type (index 1 for 202, 2 for 203, 0
  // for others) exists; it then becomes the selected device.
  bool select_capture_device(int sound_type);
  const std::vector<DeviceEntry>& capture_devices() const { return capture_devices_; }

  // The red bar with msg; a code other than 0 is also reported. A recording still running is
  // stopped (queued, after this returns).
  void show_error_widget(QString msg, int errorcode);
  // kTrayRecording: the recording look of the tray and the controls, kTrayIdle the idle look;
  // other values do nothing.
  void set_tray_mode(TrayMode mode);
  // kInfoBarShown shows the info bar, kInfoBarHidden hides it; other values do nothing.
  void show_info_bar(InfoBarMode mode);

  // The recording state (a CaptureState) and the file of the last recording.
  int capture_state() const;
  std::wstring last_file() const;

  // Ends a running recording and waits until its file is finished, saves the settings, reports
  // the exit and quits the application. The close button, the tray's exit entry and a session
  // end (SIGTERM, SIGINT) all come here.
  void close_and_quit();

  // A key pressed anywhere on the desktop, as its virtual-key code, on the GUI thread, with the
  // server time of the press.
  void on_desktop_key(int code, unsigned long key_time = 0);
  // The global hotkeys; each acts only in its recording states. A key that acts is the user's
  // action on this program, as a click on it would be: a window shown in answer to it comes to
  // the front (`key_time`, the press's server time; 0 when unknown).
  void on_hotkey(HotkeyAction action, unsigned long key_time = 0);
  // Escape cancels a chosen area; in other states it does nothing.
  void on_escape_key(unsigned long key_time = 0);
  // The focused hotkey field reports its key's code just before it sends the key's name.
  void take_hotkey_code(int code);

 signals:
  void sig_begin_capture();
  void sig_cancel_select();
  void sig_stop_capture();
  void sig_pause_capture();
  void sig_create_capture();
  void sig_continue_capture();
  void sig_shortcut_change(QString& keystr);
  void sig_controlbar_stop_capture();
  void sig_show_error_widget(QString msg, int errorcode = 0);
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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  struct Imp;

  void init_ui();
  void init_combo_boxes();
  void init_connections();
  void init_window_messages();

  // Choosing the area.
  void update_magnifier();
  bool hover_window_at(QPoint pixel, bool place_frame);
  void show_band(const QRect& area);
  void end_selection_layer();
  void show_selection_frame();
  void hide_selection_frame();
  void read_screen_layout();
  void load_setting();
  void save_setting();
  void stop_recording_now();
  // A start refused by its checks: the chosen area is put away and the red bar shown.
  void refuse_start(const QString& msg, int errorcode);
  void show_saved_or_failed();
  void post_to_recording(int number, std::function<void()> action);

  // The recording thread's body and its grab, kept here by name; they live in the session.
  void grab_area_thread(SettingData settingData);
  bool grab_frame(int x, int y, int width, int height);

  Ui_KorvelClass ui;
  QPointer<FeedbackDlg> feedback_dlg_;  // the last feedback window opened
  // The recording: its thread, the screen, the engine's set-up; this window keeps its state.
  std::unique_ptr<RecordingSession> session_;
  std::shared_ptr<Imp> imp_;
  std::vector<DeviceEntry> capture_devices_;
  std::vector<WindowEntry> windows_;  // topmost first, the whole screen last; rebuilt per selection
  int pending_hotkey_code_ = 0;
  const DeviceEntry* selected_capture_device_ = nullptr;

 public:
  // The recording's size: the frame less its border, made even; fixed at each start.
  int m_nCapWidth = 0;
  int m_nCapHeight = 0;
  int m_nScreenWidth = 0;
  int m_nScreenHeight = 0;

  // The recording this window drives (for tests' hooks).
  RecordingSession& recording_session();
};

// The one main window, set by its constructor; null before and after its life.
extern Korvel* g_main_window;
