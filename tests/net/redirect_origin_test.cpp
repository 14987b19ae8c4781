// Where a redirect may take a request: its own origin only, and from http up to https on the same
// host. The loopback tests show the faces; this table holds the cases they cannot reach.

#include "net/redirect_origin.h"

#include <gtest/gtest.h>

namespace qx::utils {
namespace {

TEST(RedirectOrigin, OnlyTheSameOriginOrTheStepUpToTlsOnTheSameHost) {
  const struct {
    const char* from;
    const char* to;
    bool keeps;
  } cases[] = {
      {"http://api.example.test/v2/a", "http://api.example.test/v2/b?x=1", true},
      {"http://api.example.test/a", "http://API.Example.TEST:80/b", true},  // case and the scheme's own port
      {"https://api.example.test:443/a", "https://api.example.test/b", true},
      {"http://api.example.test/a", "https://api.example.test/b", true},
      {"http://127.0.0.1:8080/a", "https://127.0.0.1:8443/b", true},
      {"http://[::1]:81/a", "http://[::1]:81/b", true},
      {"http://api.example.test/a", "http://api.example.test:8080/b", false},
      {"https://api.example.test/a", "https://api.example.test:8443/b", false},
      {"https://api.example.test/a", "http://api.example.test/b", false},
      {"http://api.example.test/a", "http://other.example.test/b", false},
      {"http://api.example.test/a", "http://example.test/b", false},
      {"http://127.0.0.1:8080/a", "http://localhost:8080/b", false},
      {"http://[::1]:81/a", "http://127.0.0.1:81/b", false},
      {"http://api.example.test/a", "https://other.example.test/b", false},
      {"http://api.example.test/a", "ftp://api.example.test/b", false},
      {"http://api.example.test/a", "file:///etc/passwd", false},
      {"http://api.example.test/a", "not a url", false},
      {"http://api.example.test/a", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(redirect_keeps_origin(c.from, c.to), c.keeps) << c.from << " -> " << c.to;
}

}  // namespace
}  // namespace qx::utils
