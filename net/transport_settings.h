#pragma once
// Deployment settings of the web-API transport, read from the services file.

#include <cstdint>
#include <string>

namespace qx::utils {

// "webapi_max_reply_bytes": the largest reply body kept in memory (default 16 MiB, at most 1 GiB).
uint64_t transport_max_reply_bytes();
// Redirects followed per transfer, each on the request's own origin (net/easy_handle.h).
constexpr long kTransportMaxRedirects = 5;
// TCP keep-alive of the web-API connections: the first probe after this much silence, then one
// every interval.
constexpr int kTransportKeepAliveIdleSeconds = 60;
constexpr int kTransportKeepAliveIntervalSeconds = 10;

}  // namespace qx::utils
