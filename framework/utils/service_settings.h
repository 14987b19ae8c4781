#pragma once
// Deployment settings of the maker's services: addresses, client ids, signing keys, the CA
// bundle. Read from $PALVO_SERVICES_FILE, else $XDG_CONFIG_HOME/palvo/services.ini (default
// ~/.config/palvo/services.ini). The file holds "key = value" lines; blank lines, lines starting
// with '#' or ';' and "[section]" lines are ignored. Values are never logged or traced.

#include <string>

namespace qx::utils {

// The value of `key`, or `default_value` when the file or the key is missing. Thread-safe.
std::string service_setting(const std::string& key, const std::string& default_value);

// The path the settings are read from.
std::string service_settings_path();

// Forgets what was read, so the next call reads the file again (tests).
void reload_service_settings();

}  // namespace qx::utils
