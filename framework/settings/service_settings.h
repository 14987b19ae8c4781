#pragma once
// Deployment settings of the maker's services: addresses, client ids, signing keys, the CA
// bundle. Read from $PALVO_SERVICES_FILE, else $XDG_CONFIG_HOME/palvo/services.ini (default
// ~/.config/palvo/services.ini). The file holds "key = value" lines (UTF-8, a byte-order mark at
// its start is skipped); blank lines, lines starting with '#' or ';' and "[section]" lines are
// ignored. Values are never logged or traced.

#include <string>

namespace qx::utils {

// The value of `key`, or `default_value` when the file or the key is missing. Thread-safe.
std::string service_setting(const std::string& key, const std::string& default_value);

// A host setting: its value when that is "host[:port]" (a host name, an IPv4 address or an IPv6
// address in brackets, and a port 1-65535). Anything else (a scheme, a path, a query, a user) is
// refused with a trace naming the key, and `default_value` is used.
std::string service_host_setting(const std::string& key, const std::string& default_value);
bool is_host_and_port(const std::string& text);

// The path the settings are read from.
std::string service_settings_path();

// Forgets what was read, so the next call reads the file again (tests).
void reload_service_settings();

}  // namespace qx::utils
