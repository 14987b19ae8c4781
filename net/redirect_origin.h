#pragma once
// Where a redirect may take a request that carries what only its own origin should see (a login
// cookie, a client secret, a signed body).

#include <string>

namespace qx::utils {

// True when `to` (an absolute URL) lies on the origin of `from`: the same scheme, host and port,
// or the step from http to https on the same host. Never from https to http, never to a scheme
// other than those two; false when either URL cannot be read. Hosts compare without case, and a
// port left out is the scheme's own.
bool redirect_keeps_origin(const std::string& from, const std::string& to);

}  // namespace qx::utils
