#include "net/redirect_origin.h"

#include <curl/curl.h>
#include <strings.h>

#include <memory>

namespace qx::utils {
namespace {

struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
};

std::string part_of(CURLU* url, CURLUPart part, unsigned int flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return std::string();
  std::string value = text;
  curl_free(text);
  return value;
}

bool read_origin(const std::string& text, Origin& origin) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;
  origin.scheme = part_of(url.get(), CURLUPART_SCHEME);
  origin.host = part_of(url.get(), CURLUPART_HOST);
  origin.port = part_of(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  return !origin.scheme.empty() && !origin.host.empty() && !origin.port.empty();
}

bool same_text(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

bool redirect_keeps_origin(const std::string& from, const std::string& to) {
  Origin here, there;
  if (!read_origin(from, here) || !read_origin(to, there)) return false;
  const bool to_http = same_text(there.scheme, "http");
  const bool to_https = same_text(there.scheme, "https");
  if ((!to_http && !to_https) || !same_text(here.host, there.host)) return false;
  if (same_text(here.scheme, there.scheme)) return here.port == there.port;
  // Moving up to TLS on the same host may change the port, as http's 80 becomes https's 443.
  return to_https && same_text(here.scheme, "http");
}

}  // namespace qx::utils
