// The saved-file bar and the small buttons around it: play, open the folder, choose the folder,
// hand a file to the desktop client, help, feedback and the sound settings.

#include "app/feedback_dlg.h"
#include "app/korvel_imp.h"
#include "app/recording_choices.h"
#include "app/saved_file_actions.h"
#include "framework/files/file_helpers.h"
#include "framework/text/text_convert.h"

namespace {

constexpr char kUploadFileMissing[] = "您要上传的文件不存在";

// The red bar for a program that could not be opened, or a file it could not be given. Such news
// can come late, or while a recording runs (the upload of chosen files stays live then): it must
// not stop that recording.
std::function<void()> tell_cannot_open(Korvel* window, const char* reason) {
  return [window, reason] {
    const int state = window->capture_state();
    if (state == CAPTURE_RECORDING || state == CAPTURE_PAUSED) return;
    window->show_error_widget(QString::fromUtf8(reason), 0);
  };
}

}  // namespace

void Korvel::slot_info_play() {
  const std::string file = qx::utils::wstring_to_utf8(last_file());
  if (!file.empty() && !play_file(file, this, tell_cannot_open(this, "没有可以播放此文件的程序"))) {
    show_error_widget(capture_error_message(ERROR_FILE_MISSING), ERROR_FILE_MISSING);
  }
}

void Korvel::slot_info_close() { show_info_bar(kInfoBarHidden); }

void Korvel::slot_open_dir() {
  open_folder(ui.lineEdit_path->text(), this, tell_cannot_open(this, "没有可以打开此文件夹的程序"));
}

void Korvel::slot_select_folder() {
  const QString chosen = saved_file_chooser().folder(QStringLiteral("保存路径"), ui.lineEdit_path->text());
  if (chosen.isEmpty()) return;
  // A folder that cannot take the recording is refused now, not at the start; the field keeps
  // the folder it had.
  if (const FolderFault fault = output_folder_fault(chosen.toStdString()); fault != FolderFault::none) {
    show_error_widget(folder_fault_message(fault), 0);
    imp_->folder_error_shown = true;
    return;
  }
  ui.lineEdit_path->setText(folder_field_text(chosen));
  ui.lineEdit_path->setCursorPosition(0);
  if (imp_->folder_error_shown) show_info_bar(kInfoBarHidden);
  save_setting();
}

void Korvel::slot_upload_file() {
  const std::string file = qx::utils::wstring_to_utf8(last_file());
  if (file.empty()) return;
  if (qx::utils::path_exists(file))
    upload_zeb(file);
  else
    tell_cannot_open(this, kUploadFileMissing)();
}

void Korvel::slot_upload_file_dir() {
  const QStringList files = saved_file_chooser().files(this, QStringLiteral("open video"), ui.lineEdit_path->text(),
                                                       video_file_filter());
  if (!files.isEmpty()) upload_zeb(files.first().toStdString());
}

void Korvel::upload_zeb(std::string file_name) {
  switch (hand_to_client(file_name)) {
    case HandOff::started:
      break;
    case HandOff::no_client:
      tell_cannot_open(this, "没有找到桌面客户端，无法上传")();
      break;
    case HandOff::start_failed:
      tell_cannot_open(this, "桌面客户端无法启动，无法上传")();
      break;
    case HandOff::missing_file:
      tell_cannot_open(this, kUploadFileMissing)();
      break;
    case HandOff::unsafe_path:
      show_error_widget(QStringLiteral("文件路径中含有 | 或 \"，无法上传"), 0);
      break;
  }
}

void Korvel::slot_help() {
  // The help address was never filled in: nothing can open it.
  tell_cannot_open(this, "暂时没有帮助页面")();
}

void Korvel::slot_feedback() {
  feedback_dlg_ = new FeedbackDlg(this);
  feedback_dlg_->show();
}

void Korvel::slot_config_sound() {
  std::vector<std::string> command = sound_settings_command();
  const std::string program = command.empty() ? std::string() : command.front();
  if (!command.empty()) command.erase(command.begin());
  if (program.empty() || start_program(program, command) != 0) tell_cannot_open(this, "没有找到声音设置程序")();
}
