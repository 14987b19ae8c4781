#include "app/saved_file_actions.h"

#include <sys/wait.h>

#include <QFileDialog>
#include <QStandardPaths>

#include <cerrno>
#include <memory>
#include <mutex>

#include "framework/files/file_helpers.h"
#include "framework/process/process.h"
#include "framework/settings/reg_edit.h"
#include "framework/text/text_convert.h"
#include "usage/big_data_log.h"

namespace {

// The registry values are read into a 512-byte buffer: longer texts count as unreadable.
constexpr size_t kMaxValueUnits = 512 / sizeof(char16_t);

bool read_short_string(RegistryRoot root, const std::wstring& key, const std::wstring& name, std::string& out) {
  ReadRegEdit reg(root, key);
  std::wstring value;
  if (!reg.read_string(name, value) || value.size() + 1 > kMaxValueUnits) return false;
  out = qx::utils::wstring_to_utf8(value);
  return true;
}

}  // namespace

std::string find_client_path() {
  std::string path;
  if (!read_short_string(HKEY_CURRENT_USER, L"Software\\PalVo\\PalvoClient", L"Path", path)) return std::string();
  return qx::utils::path_exists(path) ? path : std::string();
}

std::string find_player_path() {
  std::string folder;
  if (!read_short_string(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PalvoClient",
                         L"Install_Dir", folder)) {
    return std::string();
  }
  return qx::utils::path_join(folder, "PalvoDesktop.exe");
}

bool upload_path_is_safe(const std::string& file_name) {
  return file_name.find_first_of("|\"") == std::string::npos;
}

std::string upload_address(const std::string& file_name) {
  std::string address = "zeb://|upload|type=1|file=" + file_name;
  static const char* const kFields[][2] = {
      {"src", "\"\""}, {"title", "\"\""}, {"tags", "原创"}, {"cat", "电视剧"},
      {"cpr", "\"\""}, {"pub", "\"\""},   {"pwd", "\"\""},  {"brief", "\"\""},
  };
  for (const auto& field : kFields) address += std::string("|") + field[0] + "=" + field[1];
  return address + "|";
}

int start_program(const std::string& program, const std::vector<std::string>& args) {
  return qx::utils::run_process(program, args, 0, false, true, false);
}

void open_with_desktop(const QUrl& url, QObject* context, std::function<void()> cannot_open) {
  // xdg-open ends with an error when the desktop has no program for the address; its end is
  // watched on another thread, which may outlive the context.
  struct Guard {
    std::mutex lock;
    bool alive = true;
  };
  auto guard = std::make_shared<Guard>();
  QObject::connect(context, &QObject::destroyed, [guard] {
    std::lock_guard<std::mutex> hold(guard->lock);
    guard->alive = false;
  });
  auto report = [guard, context, cannot_open = std::move(cannot_open)] {
    std::lock_guard<std::mutex> hold(guard->lock);
    if (guard->alive) QMetaObject::invokeMethod(context, cannot_open, Qt::QueuedConnection);
  };
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  const int started = opener.isEmpty() ? -ENOENT
                                       : qx::utils::run_process_watched(
                                             opener.toStdString(), {url.toEncoded().toStdString()}, [report](int status) {
                                               if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report();
                                             });
  if (started != 0) report();
}

bool play_file(const std::string& file, QObject* context, std::function<void()> cannot_open) {
  if (!qx::utils::path_exists(file)) return false;
  const std::string player = find_player_path();
  if (player.empty()) {
    open_with_desktop(QUrl::fromLocalFile(QString::fromStdString(file)), context, std::move(cannot_open));
  } else if (start_program(player, {file}) != 0) {
    cannot_open();
  }
  return true;
}

void open_folder(const QString& field_text, QObject* context, std::function<void()> cannot_open) {
  const QString folder = field_text.trimmed();
  if (!folder.isEmpty()) open_with_desktop(QUrl::fromLocalFile(folder), context, std::move(cannot_open));
}

HandOff hand_to_client(const std::string& file_name) {
  big_data_Log::CaptureInfo info;
  info.ver = "1.0.6.8188";
  info.ctype = "2";
  info.ext3 = "uploadtozeb";
  big_data_Log::instance()->report_bigdata_capture(info, true);

  const std::string client = find_client_path();
  if (client.empty()) return HandOff::no_client;
  if (!qx::utils::path_exists(file_name)) return HandOff::missing_file;
  if (!upload_path_is_safe(file_name)) return HandOff::unsafe_path;
  return start_program(client, {upload_address(file_name)}) == 0 ? HandOff::started : HandOff::start_failed;
}

std::vector<std::string> sound_settings_command() {
  static const std::vector<std::vector<std::string>> kCandidates = {
      {"pavucontrol", "--tab=4"},
      {"gnome-control-center", "sound"},
      {"kcmshell5", "kcm_pulseaudio"},
  };
  for (const auto& candidate : kCandidates) {
    const QString found = QStandardPaths::findExecutable(QString::fromStdString(candidate[0]));
    if (found.isEmpty()) continue;
    std::vector<std::string> command = candidate;
    command[0] = found.toStdString();
    return command;
  }
  return {};
}

QString folder_field_text(const QString& chosen) {
  return chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/');
}

QString video_file_filter() {
  return QStringLiteral(
      "All video formats (*.wmv *.avi *.dat *.asf *.mpeg *.mpg *.rm *.rmvb *.ram *.flv *.mp4 *.3gp *.mov *.divx "
      "*.dv *.vob *.mkv *.qt *.cpk *.fli *.flc *.f4v *.m4v *.mod *.m2t *.swf *.webm *.mts *.m2ts)");
}

SavedFileChooser& saved_file_chooser() {
  static SavedFileChooser chooser{
      [](const QString& caption, const QString& start) {
        return QFileDialog::getExistingDirectory(nullptr, caption, start, QFileDialog::ShowDirsOnly);
      },
      [](QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
        return QFileDialog::getOpenFileNames(parent, caption, start, filter);
      },
  };
  return chooser;
}
