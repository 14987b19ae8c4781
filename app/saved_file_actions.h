#pragma once
// What the saved-file bar hands to other programs: the desktop client and its player (found
// through the registry store), the upload address, the system's sound settings, and the folder
// and file choosers. Programs always start with an argument vector, their standard streams on
// /dev/null and none of our descriptors.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

class QObject;
class QWidget;

// The desktop client's path (current user, "Software\PalVo\PalvoClient", "Path") as UTF-8 when
// it names an existing file or folder; otherwise "".
std::string find_client_path();

// The player (local machine, "...\Uninstall\PalvoClient", "Install_Dir", then
// "PalvoDesktop.exe"); "" when the install folder cannot be read. The player itself may be missing.
std::string find_player_path();

// False for a path the upload address cannot carry: its fields are separated by "|" and its
// empty values are written as two double quotes.
bool upload_path_is_safe(const std::string& file_name);

// "zeb://|upload|type=1|file=<file_name>|src=""|title=""|tags=原创|cat=电视剧|cpr=""|pub=""|pwd=""|brief=""|"
std::string upload_address(const std::string& file_name);

// Starts program with args and does not wait; 0 when it started, else a negative errno.
int start_program(const std::string& program, const std::vector<std::string>& args);

// Asks the desktop to open url with its program for it (xdg-open). When no program can (no
// xdg-open, it cannot start, or it ends with an error), cannot_open runs later on the context's
// thread, unless the context is gone by then.
void open_with_desktop(const QUrl& url, QObject* context, std::function<void()> cannot_open);

// Plays an existing file or folder: with the player when the registry names one, else with the
// desktop's default program; cannot_open as for open_with_desktop (also when the player cannot
// start). False when file is missing.
bool play_file(const std::string& file, QObject* context, std::function<void()> cannot_open);

// Opens the folder of the path field's text (trimmed) with the desktop's file manager; nothing
// for a blank text. cannot_open as for open_with_desktop.
void open_folder(const QString& field_text, QObject* context, std::function<void()> cannot_open);

enum class HandOff { started, no_client, missing_file, unsafe_path, start_failed };
// Sends the "uploadtozeb" usage report (in every case), then starts the desktop client with the
// upload address of file_name as its one argument.
HandOff hand_to_client(const std::string& file_name);

// The first sound-settings program found in PATH with its arguments (the input page where the
// program has one); empty when none is installed.
std::vector<std::string> sound_settings_command();

// The output folder's text as the path field holds it: the chosen folder with a final "/".
QString folder_field_text(const QString& chosen);

// The file dialog's filter: "All video formats" with every video pattern the client accepts.
QString video_file_filter();

// The dialogs of the bar. Tests replace them to answer without a person.
struct SavedFileChooser {
  // (caption, start folder) -> the chosen folder, or "" when cancelled.
  std::function<QString(const QString&, const QString&)> folder;
  // (parent, caption, start folder, filter) -> the chosen files, empty when cancelled.
  std::function<QStringList(QWidget*, const QString&, const QString&, const QString&)> files;
};
SavedFileChooser& saved_file_chooser();
