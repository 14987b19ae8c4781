#pragma once
// The difference between the desktop client's web-site clock and ours.

#include <cstdint>

namespace qx::utils {

// The longest a server time query takes, from its start to its last byte.
constexpr int kServerTimeLimitMs = 5000;

// Server time minus local time in seconds, read from the Date header of the site's home page
// (setting "desktop_site_url"); 0 when no server time was obtained within kServerTimeLimitMs.
int get_server_time_offset();

// Seconds since the epoch on the site's clock: local time plus that offset, summed in 64 bits.
int64_t server_clock_seconds();

}  // namespace qx::utils
