#pragma once
// Deployment settings of the web-API transport, read from the services file.

#include <cstdint>
#include <string>

namespace qx::utils {

// "ca_bundle": PEM file of the certificate authorities to trust; "" = the system's bundle.
std::string transport_ca_bundle();
// "webapi_max_reply_bytes": the largest reply body kept in memory (default 16 MiB, at most 1 GiB).
uint64_t transport_max_reply_bytes();
// Redirects followed per transfer; a redirect never goes from https to http.
constexpr long kTransportMaxRedirects = 5;

}  // namespace qx::utils
