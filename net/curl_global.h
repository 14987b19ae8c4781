#pragma once
// libcurl's process-wide set-up, done once for every user of libcurl in the process.

namespace qx::utils {

// Calls curl_global_init once; safe from any thread. Returns false when it failed.
bool ensure_curl_global_init();

}  // namespace qx::utils
