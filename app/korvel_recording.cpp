// Recording control on the GUI thread: start with its checks, pause, continue, stop, the error
// bar, the tray's two looks and the info bar.

#include <QColor>
#include <QMetaObject>

#include <utility>

#include "app/capture_reports.h"
#include "app/korvel_imp.h"
#include "app/screen_pixels.h"
#include "engine/output_naming.h"
#include "framework/files/file_helpers.h"
#include "framework/settings/reg_edit.h"
#include "framework/text/text_convert.h"

namespace {

const QColor kRecordingBorder(0x3C, 0xFF, 0x00);
const QColor kPausedBorder(0xFF, 0x00, 0x00);
// After the file's name when a sound source was cut off during the recording.
constexpr char kSoundLostNote[] = "（录制中声音曾断开，以静音补齐）";

}  // namespace

void Korvel::slot_begin_area_capture() {
  // One recording at a time: a second start would drop a thread that still runs.
  if (session_->running()) return;
  RegEdit marker(HKEY_CURRENT_USER, L"Software\\Palvo\\PalvoClient", true);
  marker.write_dword(L"use_capture", 1);

  // The folder must take new files, or the recording would fail only when the engine opens its
  // output.
  const std::string folder = ui.lineEdit_path->text().trimmed().toStdString();
  if (const FolderFault fault = output_folder_fault(folder); fault != FolderFault::none) {
    refuse_start(folder_fault_message(fault), ERROR_SAVE_PATH);
    imp_->folder_error_shown = true;
    return;
  }
  CutScreenDlg* frame = imp_->cut_screen_dlg;
  // What the frame covers in the screen's own pixels, which the grab counts.
  const QRect framed = frame->screen_pixels();
  if (!frame_large_enough(framed.width(), framed.height())) {
    refuse_start(capture_error_message(ERROR_AREA_TOO_SMALL), ERROR_AREA_TOO_SMALL);
    return;
  }

  imp_->state = CAPTURE_RECORDING;
  imp_->control_bar->set_mode(kBarRecording);
  m_nCapWidth = capture_extent(framed.width());
  m_nCapHeight = capture_extent(framed.height());

  SettingData setting;
  setting.save_dir = qx::utils::utf8_to_wstring(folder);
  setting.sound_type = sound_type_for_text(ui.comboBox_mic->currentText());
  setting.quality = quality_for_text(ui.comboBox_quality->currentText());
  setting.file_type = file_type_for_text(ui.comboBox_type->currentText());

  // Fixed now, on this thread: where the frame's inside is, and the name from the time. The
  // engine creates the file and, when the name is taken, moves to the next number.
  std::wstring name;
  make_output_file_name(name, setting.file_type);
  if (name.empty()) name = L"1.flv";
  const GrabTarget target{framed.x() + kFrameBorder, framed.y() + kFrameBorder, m_nCapWidth, m_nCapHeight,
                          qx::utils::path_join(folder, qx::utils::wstring_to_utf8(name))};
  imp_->last_file = qx::utils::utf8_to_wstring(target.path);
  imp_->last_dir = setting.save_dir;

  frame->set_editable(false);
  frame->set_border_color(kRecordingBorder);
  set_tray_mode(kTrayRecording);
  const int number = ++imp_->recording_number;
  RecordingSession::Listener listener;
  // The control bar's clock counts from the moment frames can flow.
  listener.started = [this, number] { post_to_recording(number, [this] { imp_->control_bar->start_counting(); }); };
  // The control bar says so while the sound is cut off (silence is recorded meanwhile).
  listener.sound_notice = [this, number](bool cut) {
    post_to_recording(number, [this, cut] { imp_->control_bar->show_sound_notice(cut); });
  };
  // An error that arrives once the stop has run was shown by the stop, from the outcome.
  listener.failed = [this, number](int code) {
    post_to_recording(number, [this, code] { show_error_widget(capture_error_message(code), code); });
  };
  // A recording whose file cannot grow ends by itself; the user is told as for a full disk, and
  // the stop runs as from the stop button.
  listener.ended_early = [this, number](int write_error) {
    post_to_recording(number, [this, write_error] {
      const int code = write_error_code(write_error);
      show_error_widget(capture_error_message(code), code);
    });
  };
  session_->start(target, setting, std::move(listener));
}

// Runs `action` on the GUI thread while recording `number` still runs (or is paused); a late word
// from an earlier recording is dropped.
void Korvel::post_to_recording(int number, std::function<void()> action) {
  QMetaObject::invokeMethod(
      this,
      [this, number, action = std::move(action)] {
        if (number == imp_->recording_number && (imp_->state == CAPTURE_RECORDING || imp_->state == CAPTURE_PAUSED))
          action();
      },
      Qt::QueuedConnection);
}

RecordingSession& Korvel::recording_session() { return *session_; }

void Korvel::grab_area_thread(SettingData settingData) { session_->grab_area_thread(std::move(settingData)); }

bool Korvel::grab_frame(int x, int y, int width, int height) { return session_->grab_frame(x, y, width, height); }

// The frame with its frozen picture and the bar go away, so the user is not left behind a still
// screen: the main window comes back with the red bar, and a new selection starts afresh.
void Korvel::refuse_start(const QString& msg, int errorcode) {
  hide_selection_frame();
  show_error_widget(msg, errorcode);
}

void Korvel::slot_pause_capture() {
  session_->pause();
  imp_->control_bar->set_mode(kBarPaused);
  imp_->cut_screen_dlg->set_border_color(kPausedBorder);
  imp_->cut_screen_dlg->set_editable(false);
  imp_->tray_icon->setIcon(QIcon(QString::fromUtf8(kIdleIcon)));
  imp_->state = CAPTURE_PAUSED;
}

void Korvel::slot_continue_capture() {
  session_->resume();
  imp_->control_bar->set_mode(kBarRecording);
  imp_->cut_screen_dlg->set_border_color(kRecordingBorder);
  imp_->cut_screen_dlg->set_editable(false);
  imp_->state = CAPTURE_RECORDING;
  imp_->tray_icon->setIcon(QIcon(QString::fromUtf8(kRecordingIcon)));
}

// Wakes a paused thread, asks it to stop and waits until its file is finished.
void Korvel::stop_recording_now() {
  if (session_->stop()) {
    // The saved-file bar, playing and upload name the file really written.
    const RecordingOutcome& outcome = session_->outcome();
    if (!outcome.path.empty()) imp_->last_file = qx::utils::utf8_to_wstring(outcome.path);
  }
}

void Korvel::slot_stop_capture() {
  imp_->control_bar->set_mode(kBarStopped);
  const bool had_thread = session_->running();
  stop_recording_now();
  imp_->cut_screen_dlg->set_editable(true);
  imp_->cut_screen_dlg->hide();
  imp_->control_bar->hide();
  if (had_thread && imp_->state != CAPTURE_ERROR_SHOWN) show_saved_or_failed();
  imp_->state = CAPTURE_IDLE;
}

// The saved-file bar, but only for a file that is really there and complete.
void Korvel::show_saved_or_failed() {
  const RecordingOutcome& outcome = session_->outcome();
  if (outcome.cancelled) {
    // Stopped before anything was recorded: no file and no fault, only the window back.
    show_info_bar(kInfoBarHidden);
    set_tray_mode(kTrayIdle);
    show();
    return;
  }
  const std::string path = qx::utils::wstring_to_utf8(imp_->last_file);
  int failure = 0;
  if (outcome.error_code != 0)
    failure = outcome.error_code;
  else if (outcome.write_error != 0)
    failure = write_error_code(outcome.write_error);
  else if (!outcome.finished || !qx::utils::path_exists(path))
    failure = ERROR_ENCODER_OUTPUT;
  if (failure != 0) {
    imp_->state = CAPTURE_ERROR_SHOWN;  // the recording is over: no further stop is asked for
    show_error_widget(capture_error_message(failure), failure);
    return;
  }
  ui.pushButton_info_play->show();
  // A long name gives way in its middle: the words around it and the time at its end stay whole.
  ui.label_info->set_text_parts(QStringLiteral("已保存  "), QString::fromStdString(qx::utils::file_name_of(path)),
                                outcome.sound_interrupted ? QString::fromUtf8(kSoundLostNote) : QString());
  ui.widget_info->setStyleSheet(QStringLiteral("background-color: rgba(56, 198, 0, 230);"));
  show_info_bar(kInfoBarShown);
  set_tray_mode(kTrayIdle);
  show();
}

void Korvel::show_error_widget(QString msg, int errorcode) {
  if (imp_->state == CAPTURE_RECORDING || imp_->state == CAPTURE_PAUSED) emit sig_controlbar_stop_capture();
  imp_->state = CAPTURE_ERROR_SHOWN;
  ui.pushButton_info_play->hide();
  ui.label_info->setText(msg);
  ui.widget_info->setStyleSheet(QStringLiteral("background-color: rgba(250, 9, 9, 204);"));
  show_info_bar(kInfoBarShown);
  // A full disk is the folder's fault too: a folder with room chosen puts it away.
  imp_->folder_error_shown = errorcode == ERROR_DISK_FULL;
  set_tray_mode(kTrayIdle);
  show();
  report_capture_error(errorcode);
}

void Korvel::set_tray_mode(TrayMode mode) {
  if (mode != kTrayRecording && mode != kTrayIdle) return;
  const bool idle = mode == kTrayIdle;
  imp_->tray_icon->setIcon(QIcon(QString::fromUtf8(idle ? kIdleIcon : kRecordingIcon)));
  QWidget* const controls[] = {ui.pushButton_record, ui.pushButton_open_dir, ui.pushButton_path,
                               ui.lineEdit_sc_begin,  ui.lineEdit_sc_pause,  ui.lineEdit_sc_end,
                               ui.comboBox_mic,       ui.comboBox_quality,   ui.comboBox_type};
  for (QWidget* control : controls) control->setEnabled(idle);
  struct Tip {
    QWidget* widget;
    const char* text;
  };
  const Tip tips[] = {{ui.pushButton_feedback, "反馈"},
                      {ui.pushButton_min, "最小化"},
                      {ui.pushButton_close, "关闭"},
                      {ui.pushButton_help, "帮助"},
                      {ui.pushButton_open_dir, "打开文件目录"}};
  for (const Tip& tip : tips) tip.widget->setToolTip(idle ? QString::fromUtf8(tip.text) : QString());
}

void Korvel::show_info_bar(InfoBarMode mode) {
  imp_->folder_error_shown = false;
  if (mode != kInfoBarShown && mode != kInfoBarHidden) return;
  const bool shown = mode == kInfoBarShown;
  ui.widget_info->setVisible(shown);
  // The window grows or shrinks where it lies, also on an X pixel of its own at a scale above 1.
  resize_in_place(this, [this, shown] { setFixedHeight(shown ? 302 : 266); });
}
