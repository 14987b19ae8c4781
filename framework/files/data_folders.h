#pragma once
// Where the system's files go: the program's own folder, the temporary folder, the per-user data
// folder ("palvo" below $XDG_DATA_HOME) and the documents-side "Palvo Files" folder.
// Folders come back without a trailing "/" unless a function says otherwise.

#include <string>

namespace qx::utils {

// Full path of the running executable (/proc/self/exe); "" when it cannot be read.
std::string get_module_path();
// Path of the shared object a dlopen handle names; the executable for a null handle.
std::string get_module_file_path(void* module);
// The executable's folder with its trailing "/".
std::string get_module_directory();
std::string get_module_file_name();
// $TMPDIR (absolute) or "/tmp", with a trailing "/".
std::string get_temp_path();
// Up to 1024 bytes of a file directly in the temporary folder, up to the first NUL. Names
// holding "/" or equal to "." or ".." are refused (""), so nothing outside that folder is read.
std::string read_temp_file_text(const std::string& name);
// The folder of the system's programs; it lies on the system volume.
std::string get_system_directory();

// which = 1: $XDG_DATA_HOME (default ~/.local/share) joined with "palvo"; other values: the
// all-users data folder (/var/lib) joined with "palvo". With create the chain is made 0700
// (result ignored). A failed look-up falls back to the program's folder.
std::string get_app_data_path(int which = 1, bool create = true);
// The documents folder (XDG_DOCUMENTS_DIR of user-dirs.dirs, else ~/Documents) joined with
// "Palvo Files".
std::string get_user_data_path(bool create);

}  // namespace qx::utils
