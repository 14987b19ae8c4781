// The request layer against the loopback server: attempts, passes, limits, TLS, traces.

#include "net/openapi_caller.h"

#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/response_cache.h"
#include "tests/net/net_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/test_env.h"

#if defined(__SANITIZE_ADDRESS__)
#define NET_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NET_TEST_UNDER_ASAN 1
#endif
#endif

namespace qx::utils {
namespace {

using palvo::test::ClosedPort;
using palvo::test::HttpTestServer;
using palvo::test::Reply;
using palvo::test::ServicesFile;
using palvo::test::ShortRetryPause;
using palvo::test::TraceCapture;
using std::chrono::milliseconds;

struct Outcome {
  oa_result_header header;
  std::string reply;
};

Outcome get(const std::string& url, int retries = 3, int timeout = 5, bool use_cache = false) {
  Outcome o;
  PalvoOpenApiCaller caller;
  o.reply = caller.Get(url, &o.header, retries, timeout, use_cache);
  return o;
}

Outcome post(const std::string& url, const std::string& body, int retries = 3, int timeout = 5) {
  Outcome o;
  PalvoOpenApiCaller caller;
  o.reply = caller.Post(url, body, &o.header, retries, timeout, false);
  return o;
}

size_t count_of(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t pos = text.find(piece); pos != std::string::npos; pos = text.find(piece, pos + 1)) ++n;
  return n;
}

TEST(RequestPasses, EmptyJsonRepeatsThePassUntilTheRetryCountIsUsedUp) {
  HttpTestServer server;
  server.on("/empty", Reply::json("{}"));
  const struct {
    int retries;
    size_t requests;
  } cases[] = {{3, 3}, {1, 1}, {0, 1}, {-4, 1}};
  for (const auto& c : cases) {
    size_t before = server.request_count();
    Outcome o = get(server.url("/empty"), c.retries);
    EXPECT_EQ(o.header.code, 1002) << c.retries;
    EXPECT_EQ(o.header.description, "JsonParseEmpty");
    EXPECT_EQ(server.request_count() - before, c.requests) << "retries " << c.retries;
  }
}

TEST(RequestAttempts, ClosedPortGivesCouldNotConnectAfterFourAttemptsOneSecondApart) {
  {
    ShortRetryPause pause;
    ClosedPort closed;
    Outcome o = get(closed.url("/x"));
    EXPECT_EQ(o.header.code, 7);
    EXPECT_EQ(o.header.type, "CURL");
    EXPECT_EQ(o.header.description, "CURL_ERROR");
    EXPECT_TRUE(o.reply.empty());
  }
  // The attempts are counted and timed where they arrive, which no load on the machine changes:
  // four of them, each at least the real pause after the one before.
  HttpTestServer server;
  server.on("/reset", Reply::reset_connection());
  Outcome o = get(server.url("/reset"));
  EXPECT_NE(o.header.code, 0);
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 4u);
  for (size_t i = 1; i < seen.size(); ++i)
    EXPECT_GE(seen[i].received - seen[i - 1].received, std::chrono::milliseconds(1000)) << "attempt " << i + 1;
}

TEST(RequestAttempts, StallPastTheTimeOutFailsThatAttemptAndTheNextOneSucceeds) {
  ShortRetryPause pause;
  HttpTestServer server;
  auto script = [&] {
    server.on_sequence("/slow", {Reply::stalled(milliseconds(2000), Reply::json(R"({"late":1})")),
                                 Reply::json(R"({"ok":1})")});
  };
  script();
  Outcome once = get(server.url("/slow"), 0, 1);
  EXPECT_EQ(once.header.code, 28);
  script();
  Outcome twice = get(server.url("/slow"), 1, 1);
  EXPECT_EQ(twice.header.code, 0);
  EXPECT_EQ(twice.reply, R"({"ok":1})");
  EXPECT_EQ(server.request_count(), 3u);
}

TEST(RequestAttempts, TimeOutOfZeroStillEndsAStalledTransfer) {
  HttpTestServer server;
  server.on("/slow", Reply::stalled(milliseconds(5000), Reply::json(R"({"ok":1})")));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(get(server.url("/slow"), 0, 0).header.code, 28);
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(4500));
}

TEST(RequestAttempts, PostWhoseFirstConnectionIsResetIsSentAgainWhole) {
  ShortRetryPause pause;
  HttpTestServer server;
  server.on_sequence("/form", {Reply::reset_connection(), Reply::json(R"({"ok":1})")});
  Outcome o = post(server.url("/form"), "a=1&b=%2B");
  EXPECT_EQ(o.header.code, 0);
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].connection, seen[1].connection);
  for (const auto& r : seen) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.body, "a=1&b=%2B");
  }
}

TEST(RequestAttempts, PerformMakesAtMostThreeAttempts) {
  ShortRetryPause pause;
  HttpTestServer server;
  server.on_sequence("/p", {Reply::reset_connection(), Reply::reset_connection(), Reply::json(R"({"ok":1})")});
  PalVo_Api_Caller third_time(server.url("/p"), nullptr);
  EXPECT_TRUE(third_time.Perform());
  EXPECT_EQ(server.request_count(), 3u);
  server.on("/p", Reply::reset_connection());
  PalVo_Api_Caller never(server.url("/p"), nullptr);
  EXPECT_FALSE(never.Perform());
  EXPECT_EQ(server.request_count(), 6u);
}

TEST(RequestLimits, ReplyLargerThanTheCapIsAnErrorAndNeverHeldWhole) {
  HttpTestServer server;
  const uint64_t body = 100ull << 20;
  server.on("/length", Reply::large(body, Reply::Framing::content_length));
  server.on("/chunked", Reply::large(body, Reply::Framing::chunked));
  server.on("/close", Reply::large(body, Reply::Framing::close_delimited));
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  // A time-out no loaded machine reaches: the transfer must end at the cap, not at the clock.
  EXPECT_EQ(get(server.url("/length"), 0, 120).header.code, 63);  // refused from its Content-Length
  for (const char* path : {"/chunked", "/close"}) {
    Outcome o = get(server.url(path), 0, 120);
    EXPECT_EQ(o.header.code, 23) << path;  // the write call-back refused the byte past the cap
    EXPECT_TRUE(o.reply.empty());
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
#if !defined(NET_TEST_UNDER_ASAN)
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "KiB";
#endif
}

TEST(RequestLimits, CapComesFromTheServicesFile) {
  ServicesFile services({{"webapi_max_reply_bytes", "1000"}});
  HttpTestServer server;
  server.on("/fits", Reply::json("{\"a\":\"" + std::string(992, 'x') + "\"}"));
  server.on("/over", Reply::large(1001, Reply::Framing::chunked));
  EXPECT_EQ(get(server.url("/fits"), 0).header.code, 0);  // exactly 1000 bytes
  EXPECT_EQ(get(server.url("/over"), 0).header.code, 23);
}

TEST(RequestLimits, RedirectsAreBoundedAndNeverLeaveTls) {
  HttpTestServer plain;
  HttpTestServer secure(HttpTestServer::Scheme::https);
  ServicesFile services({{"ca_bundle", palvo::test::test_ca_file()}});
  plain.on("/loop", Reply::redirect("/loop"));
  plain.on("/ok", Reply::json(R"({"where":"plain"})"));
  plain.on("/up", Reply::redirect(secure.url("/ok")));
  secure.on("/ok", Reply::json(R"({"where":"secure"})"));
  secure.on("/down", Reply::redirect(plain.url("/ok")));

  EXPECT_EQ(get(plain.url("/loop"), 0).header.code, 47);
  EXPECT_EQ(plain.request_count(), 6u) << "the first request and five redirects";

  Outcome down = post(secure.url("/down"), "client_secret=s3cr3t", 0);
  EXPECT_EQ(down.header.code, 1);
  for (const auto& r : plain.requests()) EXPECT_NE(r.path, "/ok") << "followed https -> http";

  Outcome up = get(plain.url("/up"), 0);
  EXPECT_EQ(up.header.code, 0);
  EXPECT_EQ(up.reply, R"({"where":"secure"})");
}

// What a request carries (the login cookie, a POST's client secret and signature) goes to its own
// origin and nowhere else: a redirect to another port, or to another name for the same host, ends
// the transfer with the redirect's status, and the other place is never even connected to.
TEST(RequestRedirects, ToAnotherOriginEndTheTransferAndReachNothingThere) {
  HttpTestServer origin;
  HttpTestServer elsewhere;
  origin.on("/landing", Reply::json(R"({"where":"origin"})"));
  elsewhere.on("/landing", Reply::json(R"({"where":"elsewhere"})"));
  const std::string other_port = elsewhere.url("/landing");
  const std::string other_name = "http://localhost:" + std::to_string(origin.port()) + "/landing";
  const struct {
    int status;
    const std::string& location;
  } cases[] = {{302, other_port}, {307, other_port}, {302, other_name}, {307, other_name}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " to " + c.location);
    origin.on("/api", Reply::redirect(c.location, c.status));
    const size_t before = origin.request_count();
    PalvoOpenApiCaller caller;
    caller.SetCookie("pvtk=pv-5e6f");
    oa_result_header header;
    const std::string reply =
        caller.Post(origin.url("/api"), "client_secret=sec-71d3&sign=sg-0c1d", &header, 0, 5, false);
    EXPECT_EQ(header.code, CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_EQ(caller.last_http_status(), c.status);
    EXPECT_TRUE(reply.empty()) << reply;
    EXPECT_EQ(origin.request_count() - before, 1u);
  }
  for (const auto& r : origin.requests()) EXPECT_EQ(r.path, "/api") << "followed to another name for the host";
  EXPECT_EQ(elsewhere.connection_count(), 0) << "the other port was reached";
}

// On its own origin a redirect is followed as libcurl follows one: 301, 302 and 303 fetch the new
// place with a GET, 307 and 308 send the POST again whole. The cookie goes along, and the reply is
// the new place's, never the redirect's own body.
TEST(RequestRedirects, OnTheSameOriginAreFollowedAndRead) {
  HttpTestServer server;
  server.on("/landing", Reply::json(R"({"landed":1})"));
  const std::string body = "client_secret=sec-71d3&sign=sg-0c1d";
  const struct {
    int status;
    std::string location;
    const char* method;
    std::string body;
  } cases[] = {{301, "/landing", "GET", ""},
               {302, server.url("/landing"), "GET", ""},
               {303, "landing", "GET", ""},
               {307, "/landing", "POST", body},
               {308, server.url("/landing"), "POST", body}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    Reply moved = Reply::redirect(c.location, c.status);
    moved.body = "moved";
    server.on("/api", moved);
    const size_t before = server.request_count();
    PalvoOpenApiCaller caller;
    caller.SetCookie("pvtk=pv-5e6f");
    oa_result_header header;
    EXPECT_EQ(caller.Post(server.url("/api"), body, &header, 0, 5, false), R"({"landed":1})");
    EXPECT_EQ(header.code, 0);
    const auto seen = server.requests();
    ASSERT_EQ(seen.size() - before, 2u);
    EXPECT_EQ(seen.back().path, "/landing");
    EXPECT_EQ(seen.back().method, c.method);
    EXPECT_EQ(seen.back().body, c.body);
    EXPECT_EQ(seen.back().header("Cookie"), "pvtk=pv-5e6f");
  }
}

TEST(RequestRedirects, TheTimeOutBoundsAllHopsTogether) {
  HttpTestServer server;
  server.on("/first", Reply::stalled(milliseconds(700), Reply::redirect("/second")));
  server.on("/second", Reply::stalled(milliseconds(700), Reply::json(R"({"ok":1})")));
  EXPECT_EQ(get(server.url("/first"), 0, 1).header.code, 28);
  EXPECT_EQ(server.request_count(), 2u);
}

TEST(RequestTls, PeersAreVerifiedAgainstTheConfiguredBundle) {
  ShortRetryPause pause;
  HttpTestServer secure(HttpTestServer::Scheme::https);
  secure.on("/x", Reply::json(R"({"ok":1})"));
  EXPECT_EQ(get(secure.url("/x"), 0).header.code, 60);
  EXPECT_EQ(secure.request_count(), 0u);
  ServicesFile services({{"ca_bundle", palvo::test::test_ca_file()}});
  Outcome o = get(secure.url("/x"), 0);
  EXPECT_EQ(o.header.code, 0);
  EXPECT_EQ(o.reply, R"({"ok":1})");
}

TEST(RequestTls, TlsConnectFailureRepeatsThePassWithoutASubstituteTransport) {
  ShortRetryPause pause;
  HttpTestServer plain;
  std::string https_to_plain = "https://127.0.0.1:" + std::to_string(plain.port()) + "/x";
  TraceCapture trace;
  Outcome o = get(https_to_plain, 2, 60);
  EXPECT_EQ(o.header.code, 35);
  EXPECT_EQ(count_of(trace.text(), "openapicaller: sspi"), 2u);
  EXPECT_EQ(trace.text().find("openapicaller: openssl"), std::string::npos);
}

// A host process's locator: offers a substitute GET transport and a logout service.
std::vector<std::string> g_asked;
std::string substitute_get(std::string& reply, const std::string&, int, int, bool) {
  reply = R"({"via":"substitute"})";
  return reply;
}
int host_locator(const char* key, int, int, void** service, int) {
  g_asked.push_back(key);
  if (service && std::string(key) == "service-name.vemt.openssl_caller_get") {
    *service = reinterpret_cast<void*>(&substitute_get);
    return 0;
  }
  return service ? -1 : 0;
}

TEST(RequestTls, AfterATlsFailureAHostsSubstituteTransportTakesOver) {
  ShortRetryPause pause;
  HttpTestServer plain;
  plain.on("/expired", Reply::json(R"({"error":{"code":1008,"type":"auth","description":"expired"}})"));
  g_asked.clear();
  set_service_locator(&host_locator);
  TraceCapture trace;
  Outcome o = get("https://127.0.0.1:" + std::to_string(plain.port()) + "/x", 2);
  EXPECT_EQ(o.header.code, 0);
  EXPECT_EQ(o.reply, R"({"via":"substitute"})");
  EXPECT_EQ(count_of(trace.text(), "openapicaller: openssl"), 1u);

  set_service_locator(nullptr);  // forget the substitute; the locator below only serves logout
  set_service_locator(&host_locator);
  Outcome expired = post(plain.url("/expired"), "access_token=tok-9f2e");
  EXPECT_EQ(expired.header.code, 1008);
  EXPECT_EQ(g_asked.back(), "service-name.user.logout");
  EXPECT_NE(trace.text().find("login_outtime: " + plain.url("/expired")), std::string::npos);
  set_service_locator(nullptr);
}

int logout_only_locator(const char* key, int, int, void** service, int) {
  g_asked.push_back(key);
  return service ? -1 : 0;
}

TEST(RequestErrors, NothingSentIsNeverReportedAsSuccess) {
  HttpTestServer server;
  server.on("/missing", Reply::text(404, ""));
  server.on("/x", Reply::json(R"({"ok":1})"));
  EXPECT_EQ(get("").header.code, 3);
  EXPECT_EQ(post(server.url("/x"), "").header.code, 43);
  EXPECT_EQ(get(server.url("/missing"), 0).header.code, 22);
  EXPECT_EQ(server.request_count(), 1u);
}

TEST(RequestErrors, AReplyTooDeeplyNestedToReadIsMinusThreeWithItsTextNotATransferCode) {
  HttpTestServer server;
  for (const int depth : {1002, 100000}) {
    SCOPED_TRACE(depth);
    const std::string deep = palvo::test::nested_json(depth);
    server.on("/deep", Reply::json(deep));
    for (const bool is_get : {true, false}) {
      SCOPED_TRACE(is_get ? "GET" : "POST");
      const size_t before = server.request_count();
      Outcome o;
      o.header.type = "kept";
      o.header.description = "kept";
      PalvoOpenApiCaller caller;
      o.reply = is_get ? caller.Get(server.url("/deep"), &o.header, 3, 60, false)
                       : caller.Post(server.url("/deep"), "a=1", &o.header, 3, 60, false);
      EXPECT_EQ(o.header.code, -3);
      EXPECT_EQ(o.header.type, "kept");
      EXPECT_EQ(o.header.description, "kept");
      EXPECT_TRUE(o.reply == deep) << "the reply's text comes back (" << o.reply.size() << " bytes)";
      EXPECT_EQ(server.request_count() - before, 1u) << "an unreadable reply starts no further pass";
      EXPECT_TRUE(ExistingCachePath(server.url("/deep"), true).empty()) << "nor is it kept for the next request";
    }
  }
}

// A transport whose libcurl handle could not be made.
class HandlelessCaller : public PalvoOpenApiCaller {
 public:
  HandlelessCaller() { handle_.reset(); }
};

TEST(RequestErrors, AMissingHandleEndsInTheHeaderNotInAnException) {
  HttpTestServer server;
  server.on("/x", Reply::json(R"({"ok":1})"));
  oa_result_header header;
  HandlelessCaller caller;
  std::string reply;
  EXPECT_NO_THROW(reply = caller.Post(server.url("/x"), "a=1", &header, 3, 5, false));
  EXPECT_EQ(header.code, 2);
  EXPECT_EQ(header.type, "CURL");
  EXPECT_TRUE(reply.empty());
  EXPECT_EQ(server.request_count(), 0u);
}

// A caller whose slot throws where libcurl calls it, while armed.
class FaultySlotCaller : public PalVo_Api_Caller {
 public:
  enum class Slot { header, progress, body };
  explicit FaultySlotCaller(Slot slot) : slot_(slot) {}
  void disarm() { armed_ = false; }

  size_t HeaderFunction(const char* data, size_t length) override {
    fail_in(Slot::header);
    return PalVo_Api_Caller::HeaderFunction(data, length);
  }
  int ProgressFunction() override {
    fail_in(Slot::progress);
    return PalVo_Api_Caller::ProgressFunction();
  }
  size_t WriteFunction(const char* data, size_t length) override {
    fail_in(Slot::body);
    return PalVo_Api_Caller::WriteFunction(data, length);
  }

 private:
  void fail_in(Slot slot) const {
    if (armed_ && slot == slot_) throw std::runtime_error("the slot failed");
  }
  Slot slot_;
  bool armed_ = true;
};

// A slot that throws is traced and fails its transfer as a broken one does, with the code its
// caller already handles; the caller goes on, and its next transfer works.
TEST(RequestCallbacks, AFaultInASlotFailsTheTransferAndTheNextOneWorks) {
  HttpTestServer server;
  server.on("/x", Reply::json(R"({"ok":1})"));
  const struct {
    const char* name;
    FaultySlotCaller::Slot slot;
    int code;
  } cases[] = {
      {"header", FaultySlotCaller::Slot::header, CURLE_WRITE_ERROR},
      {"progress", FaultySlotCaller::Slot::progress, CURLE_ABORTED_BY_CALLBACK},
      {"body", FaultySlotCaller::Slot::body, CURLE_WRITE_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TraceCapture trace;
    FaultySlotCaller caller(c.slot);
    EXPECT_EQ(caller.Fetch(server.url("/x"), 0, 5, false), "");
    EXPECT_EQ(caller.GetLastCode(), c.code);
    EXPECT_NE(trace.text().find("PALVO::THREAD::CurlWrapper failed: the slot failed\n"), std::string::npos)
        << trace.text();
    caller.disarm();
    EXPECT_EQ(caller.Fetch(server.url("/x"), 0, 5, false), R"({"ok":1})");
    EXPECT_EQ(caller.GetLastCode(), CURLE_OK);
  }
}

TEST(RequestHeaders, DateHeaderSetsTheServerClockOffsetOnlyWhenReadable) {
  HttpTestServer server;
  std::time_t ahead = std::time(nullptr) + 3600;
  char date[64];
  std::tm tm{};
  gmtime_r(&ahead, &tm);
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  server.on("/upper", Reply::json(R"({"ok":1})").with_date(date));
  server.on("/lower", Reply::json(R"({"ok":1})").without_date().with_header("date", date));
  server.on("/bad", Reply::json(R"({"ok":1})").with_date("not a date at all"));
  for (const char* path : {"/upper", "/lower"}) {
    int offset = 0;
    PalVo_Api_Caller caller(&offset);
    EXPECT_FALSE(caller.Fetch(server.url(path), 0, 5, false).empty()) << path;
    EXPECT_NEAR(offset, 3600, 5) << path;
  }
  int offset = 0;
  PalVo_Api_Caller caller(&offset);
  EXPECT_EQ(caller.Fetch(server.url("/bad"), 0, 5, false), R"({"ok":1})");
  EXPECT_EQ(caller.GetLastCode(), 0);
  EXPECT_EQ(offset, 0);
}

TEST(RequestHeaders, CookiesAndExtraHeadersTravelAndReceivedCookiesAreListed) {
  HttpTestServer server;
  server.on("/c", Reply::json(R"({"ok":1})").with_header("Set-Cookie", "sid=abc123; Path=/"));
  PalvoOpenApiCaller caller;
  caller.SetCookie("theme=dark");
  EXPECT_TRUE(caller.AddHeader("X-One: 1\r\nX-Two: 2"));
  EXPECT_TRUE(caller.AddHeader("X-Ignored: no line break"));
  oa_result_header header;
  caller.Get(server.url("/c"), &header, 0, 5, false);
  EXPECT_EQ(header.code, 0);
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header("X-One"), "1");
  EXPECT_EQ(seen[0].header("X-Two"), "2");
  EXPECT_FALSE(seen[0].has_header("X-Ignored"));
  ASSERT_EQ(seen[0].cookies().size(), 1u);
  EXPECT_EQ(seen[0].cookies()[0].second, "dark");
  EXPECT_EQ(caller.GetCookies(), "sid=abc123;");
}

TEST(RequestTrace, NoSecretTokenCookieOrContactValueIsEverTraced) {
  ShortRetryPause pause;
  HttpTestServer server;
  server.on("/q", Reply::json(R"({"secret_echo":"sec-71d3"})").with_header("Set-Cookie", "sid=ck-55aa0f"));
  server.on("/expired", Reply::json(R"({"error":{"code":1009,"type":"auth","description":"d"}})"));
  g_asked.clear();
  set_service_locator(&logout_only_locator);
  TraceCapture trace;
  {
    PalvoOpenApiCaller caller;
    caller.SetCookie("session=ck-77bb21");
    oa_result_header header;
    caller.Get(server.url("/q?client_id=cid-4e5f&access_token=tok-9f2e&pvtk=pv-1a2b&page=2"), &header, 1, 5, false);
  }
  post(server.url("/q"), "client_secret=sec-71d3&password=pw-8c8c&data=alice%40mail.example%20%2B1-555-0100");
  get(server.url("/expired?access_token=tok-9f2e"), 1);
  set_service_locator(nullptr);
  ASSERT_FALSE(g_asked.empty());
  EXPECT_EQ(g_asked.back(), "service-name.user.logout");
  const std::string text = trace.text();
  EXPECT_NE(text.find("login_outtime: " + server.url("/expired")), std::string::npos) << text;
  EXPECT_NE(text.find("zeb_request:[0] GET " + server.url("/q") + ";"), std::string::npos) << text;
  EXPECT_NE(text.find("PARAMS:page=<1>"), std::string::npos) << text;
  for (const char* value : {"cid-4e5f", "tok-9f2e", "pv-1a2b", "sec-71d3", "pw-8c8c", "ck-55aa0f", "ck-77bb21", "alice",
                            "555-0100", "mail.example"})
    EXPECT_EQ(text.find(value), std::string::npos) << value << " in\n" << text;
}

}  // namespace
}  // namespace qx::utils
