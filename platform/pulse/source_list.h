#pragma once
// The sound server's capture sources (microphones and sink monitors), in the server's order.
// Names and descriptions are copied: nothing of libpulse outlives the call.

#include <string>
#include <vector>

namespace qx::platform {

struct CaptureSourceInfo {
  std::string name;         // the server's source name ("mic", "rec.monitor" ...)
  std::string description;  // the text meant for people
  bool is_monitor = false;  // the monitor of a sink (what the computer plays)
};

// Connects without autospawn and lists the sources; an empty list when there is no server, it
// does not answer within timeout_ms, or the listing failed.
std::vector<CaptureSourceInfo> list_capture_sources(int timeout_ms = 2000);

}  // namespace qx::platform
