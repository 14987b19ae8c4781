#include "net/wininet_http.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/common/memory_io.h"
#include "framework/settings/service_settings.h"
#include "framework/text/text_convert.h"
#include "net/server_time.h"
#include "tests/net/net_test_support.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/http_test_server.h"
#include "tests/support/test_env.h"

namespace {

using palvo::test::HttpTestServer;
using palvo::test::Reply;
using namespace std::chrono_literals;

std::wstring wide(const std::string& text) { return qx::utils::utf8_to_wstring(text); }

class WinInetHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    palvo::test::connect_directly();
    write_settings("");
  }
  void TearDown() override { write_settings(""); }

  static void write_settings(const std::string& lines) {
    std::ofstream(std::getenv("PALVO_SERVICES_FILE"), std::ios::trunc) << lines;
    qx::utils::reload_service_settings();
  }

  static std::string body_of(const qx::common::Memory_Io& stream) {
    const auto& b = stream.buffer();
    return std::string(reinterpret_cast<const char*>(b.read_ptr()), b.size());
  }

  HttpTestServer server_;
};

TEST(WinInetHttpUrl, SplitTable) {
  const struct {
    const wchar_t* url;
    bool ok;
    const wchar_t* host;
    const wchar_t* path;
    int port;
    bool https;
  } cases[] = {
      {L"http://example.test:8080/report?a=1&b=2", true, L"example.test", L"/report?a=1&b=2", 8080, false},
      {L"http://example.test/", true, L"example.test", L"/", 80, false},
      {L"https://example.test/x", true, L"example.test", L"/x", 443, true},
      {L"http://[::1]:81/x", true, L"[::1]", L"/x", 81, false},
      {L"http://example.test", false, L"", L"", 0, false},            // no "/" after the host
      {L"ftp://example.test/", false, L"", L"", 0, false},
      {L"xhttp://example.test/", false, L"", L"", 0, false},          // the scheme only at the start
      {L"http://example.test:0/", false, L"", L"", 0, false},
      {L"http://example.test:65536/", false, L"", L"", 0, false},
      {L"http://example.test:80a/", false, L"", L"", 0, false},
      {L"http://example.test:/", false, L"", L"", 0, false},
      {L"http:///path", false, L"", L"", 0, false},
      {L"", false, L"", L"", 0, false},
  };
  for (const auto& c : cases) {
    std::wstring host = L"?", path = L"?";
    int port = -1;
    bool https = false;
    ASSERT_EQ(c.ok, WinInet_Http::split_url(c.url, host, path, port, &https)) << qx::utils::wstring_to_utf8(c.url);
    if (!c.ok) continue;
    EXPECT_EQ(c.host, host);
    EXPECT_EQ(c.path, path);
    EXPECT_EQ(c.port, port);
    EXPECT_EQ(c.https, https);
  }
}

TEST_F(WinInetHttp, GetSendsTheExactRequestAndStopsAfterTheHeaders) {
  server_.on("/client_initial", Reply::large(4 << 20, Reply::Framing::content_length));
  server_.on("/missing", Reply::text(404, "no"));
  WinInet_Http http;
  ASSERT_EQ(0, http.get(wide(server_.url("/client_initial?uid=a%20b&ver=1.0"))));
  EXPECT_EQ(200, http.status());
  ASSERT_EQ(1u, server_.request_count());
  const auto seen = server_.requests()[0];
  EXPECT_EQ("GET", seen.method);
  EXPECT_EQ("/client_initial?uid=a%20b&ver=1.0", seen.target);
  EXPECT_EQ("Host: 127.0.0.1:" + std::to_string(server_.port()) + "\r\nUser-Agent: ZEB/3.0\r\nAccept: */*",
            seen.raw_headers);

  WinInet_Http missing;
  EXPECT_EQ(0, missing.get(wide(server_.url("/missing"))));  // headers arrived: delivered
  EXPECT_EQ(404, missing.status());
}

TEST_F(WinInetHttp, UrlsWithControlCharactersAreNeverSent) {
  const std::string base = server_.url("/a");
  for (const std::wstring& url : {wide(base) + L"\r\nX-Injected: 1", wide(base) + L" b", wide(base) + L"\nb",
                                  wide(base) + std::wstring(1, L'\0') + L"b", wide(base) + L"\tb"}) {
    WinInet_Http http;
    EXPECT_EQ(-1, http.get(url));
    EXPECT_EQ(-1, http.open_request(url));
    EXPECT_EQ(-1, WinInet_Http().post_xml(url, "x", 1));
  }
  EXPECT_EQ(0u, server_.request_count());
  EXPECT_EQ(0, server_.connection_count());
}

TEST_F(WinInetHttp, BodyLimitsHoldWithAndWithoutALength) {
  constexpr int kMiB = 1 << 20;
  const struct {
    const char* path;
    Reply reply;
    int limit;
    int result;
    size_t body_size;
  } cases[] = {
      {"/announced", Reply::large(2 * kMiB, Reply::Framing::content_length), kMiB, -1, 0},
      {"/chunked", Reply::large(2 * kMiB, Reply::Framing::chunked), kMiB, -1, 0},
      {"/closed", Reply::large(2 * kMiB, Reply::Framing::close_delimited), kMiB, -1, 0},
      {"/small-chunked", Reply::large(kMiB / 2, Reply::Framing::chunked), kMiB, 0, kMiB / 2},
      {"/unlimited", Reply::large(2 * kMiB, Reply::Framing::chunked), 0, 0, 2 * kMiB},
      {"/exact", Reply::large(kMiB, Reply::Framing::content_length), kMiB, 0, kMiB},
  };
  for (const auto& c : cases) {
    server_.on(c.path, c.reply);
    WinInet_Http http;
    qx::common::Memory_Io stream;
    EXPECT_EQ(c.result, http.get_to_memory(wide(server_.url(c.path)), stream, c.limit)) << c.path;
    if (c.result == 0) {
      EXPECT_EQ(c.body_size, stream.buffer().size()) << c.path;
    } else {
      EXPECT_LE(stream.buffer().size(), static_cast<size_t>(c.limit)) << c.path;  // memory stays bounded
    }
  }
}

// A stream of the caller's whose writing throws.
class ThrowingStream : public qx::common::Memory_Io {
 public:
  int64_t write(const void*, size_t) override { throw std::runtime_error("the stream failed"); }
};

// A fault where libcurl calls back (memory running out for a long header line, the caller's
// stream throwing as the body reaches it) is traced and fails that request as a broken transfer
// does; the next request reads the whole reply.
TEST_F(WinInetHttp, AFaultInACallbackFailsTheRequestAndTheNextOneWorks) {
  constexpr size_t kLongLine = 20000;  // the only allocation this large on the request's thread
  server_.on("/report", Reply::text(200, "stored").with_header("X-Long", std::string(kLongLine, 'x')));
  const struct {
    const char* where;
    bool memory_runs_out;
    const char* what;
  } cases[] = {
      {"header", true, "std::bad_alloc"},
      {"body", false, "the stream failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    if (c.memory_runs_out && !palvo::test::FailingAllocations::available()) continue;
    palvo::test::TraceCapture trace;
    {
      std::optional<palvo::test::FailingAllocations> out_of_memory;
      palvo::test::AllocationFault long_line;  // on this thread, where libcurl calls back
      long_line.at_least = kLongLine;
      if (c.memory_runs_out) out_of_memory.emplace(long_line);
      ThrowingStream throwing;
      qx::common::Memory_Io kept;
      qx::common::Io& stream = c.memory_runs_out ? static_cast<qx::common::Io&>(kept) : throwing;
      EXPECT_EQ(-1, WinInet_Http().get_to_memory(wide(server_.url("/report")), stream, 0));
      if (out_of_memory) EXPECT_EQ(out_of_memory->failed(), 1);
    }
    EXPECT_NE(trace.text().find(std::string("PALVO::THREAD::WinInet_Http failed: ") + c.what + "\n"), std::string::npos)
        << trace.text();
    qx::common::Memory_Io read;
    EXPECT_EQ(0, WinInet_Http().get_to_memory(wide(server_.url("/report")), read, 0));
    EXPECT_EQ("stored", body_of(read));
  }
}

TEST_F(WinInetHttp, ABodyInDelayedPiecesArrivesWholeWithProgress) {
  std::string body;
  for (int i = 0; i < 3000; ++i) body.push_back(static_cast<char>('a' + i % 26));
  struct Seen {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<int, int>> calls;
  } seen;
  Reply pieces = Reply::dripping(body, 150ms, 1000);
  // Each piece goes out once the one before has been reported: a loaded machine that reads late
  // would otherwise take two at once.
  pieces.before_drip = [&seen](uint64_t sent) {
    std::unique_lock<std::mutex> hold(seen.lock);
    seen.changed.wait_for(hold, 10s, [&] { return seen.calls.size() >= sent / 1000; });
  };
  server_.on("/pieces", pieces);
  WinInet_Http http;
  http.set_progress_callback(
      [](int kind, int percent, void* value) {
        auto* s = static_cast<Seen*>(value);
        std::lock_guard<std::mutex> hold(s->lock);
        s->calls.emplace_back(kind, percent);
        s->changed.notify_all();
        return 0;
      },
      &seen);
  qx::common::Memory_Io stream;
  ASSERT_EQ(0, http.get_to_memory(wide(server_.url("/pieces")), stream, 1 << 20));
  EXPECT_EQ(body, body_of(stream));
  EXPECT_EQ(3000, http.reply_length());
  std::lock_guard<std::mutex> hold(seen.lock);
  ASSERT_GE(seen.calls.size(), 4u);
  EXPECT_EQ(std::make_pair(1, 100), seen.calls[seen.calls.size() - 2]);
  EXPECT_EQ(std::make_pair(2, 0), seen.calls.back());
}

// Records the size of every block written to it.
class BlockStream : public qx::common::Memory_Io {
 public:
  int64_t write(const void* source, size_t n) override {
    blocks.push_back(n);
    return Memory_Io::write(source, n);
  }
  std::vector<size_t> blocks;
};

TEST_F(WinInetHttp, ThrottledReadsComeInBlocksAndTheCallbackCanStop) {
  server_.on("/blocks", Reply::large(8192, Reply::Framing::content_length));
  WinInet_Http http;
  http.set_throttle(10, 1024);
  BlockStream stream;
  ASSERT_EQ(0, http.get_to_memory(wide(server_.url("/blocks")), stream, 0));
  EXPECT_EQ(8192u, stream.buffer().size());
  EXPECT_GE(stream.blocks.size(), 8u);
  for (size_t n : stream.blocks) EXPECT_LE(n, 1024u);

  // A negative answer stops reading; what arrived so far counts as delivered.
  WinInet_Http stopping;
  stopping.set_throttle(0, 1024);
  stopping.set_progress_callback([](int kind, int, void*) { return kind == 1 ? -1 : 0; }, nullptr);
  BlockStream partial;
  EXPECT_EQ(0, stopping.get_to_memory(wide(server_.url("/blocks")), partial, 0));
  EXPECT_EQ(1u, partial.blocks.size());
  EXPECT_LT(partial.buffer().size(), 8192u);
}

TEST_F(WinInetHttp, AServerThatNeverAnswersTimesOut) {
  server_.on("/stall", Reply::stalled(20s, Reply::text(200, "late")));
  WinInet_Http http;
  http.set_timeouts(500, 500, 500);
  qx::common::Memory_Io stream;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(-1, http.get_to_memory(wide(server_.url("/stall")), stream, 0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(1u, server_.request_count());
}

// A peer that sends a byte now and then never trips the idle limits; the total limit ends it,
// for a read reply as for the reply to an upload.
TEST_F(WinInetHttp, ADripUnderTheIdleLimitEndsAtTheTotalLimit) {
  server_.on("/drip", Reply::dripping(std::string(4000, 'x'), 100ms, 1));
  server_.on("/slow-head", Reply::dripping_headers(4000, 100ms));  // an upload's reply ends at its headers
  const std::string body = "<crash/>";
  const std::vector<std::pair<const char*, std::function<int(WinInet_Http&)>>> requests = {
      {"get_to_memory",
       [&](WinInet_Http& http) {
         qx::common::Memory_Io stream;
         return http.get_to_memory(wide(server_.url("/drip")), stream, 0);
       }},
      {"post_xml",
       [&](WinInet_Http& http) { return http.post_xml(wide(server_.url("/slow-head")), body.data(), body.size()); }},
  };
  for (const auto& [name, request] : requests) {
    WinInet_Http http;
    http.set_timeouts(2000, 2000, 2000);
    http.set_total_timeout(800);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(-1, request(http)) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << name;  // the drip itself lasts 400 s
  }
}

TEST_F(WinInetHttp, ASetProxyCarriesTheRequestAndItsCredentials) {
  HttpTestServer proxy;
  WinInet_Http http;
  http.set_proxy(L"127.0.0.1", proxy.port(), L"user", L"pa:ss");
  EXPECT_EQ(0, http.get(L"http://reports.palvo.example/clt_capture?x=1"));
  ASSERT_EQ(1u, proxy.request_count());
  const auto seen = proxy.requests()[0];
  EXPECT_EQ("http://reports.palvo.example/clt_capture?x=1", seen.target);
  EXPECT_EQ("Basic dXNlcjpwYTpzcw==", seen.header("Proxy-Authorization"));
  EXPECT_EQ("ZEB/3.0", seen.header("User-Agent"));
}

TEST_F(WinInetHttp, ConnectFailureCodes) {
  palvo::test::ClosedPort closed;
  WinInet_Http http;
  http.set_timeouts(1000, 1000, 1000);
  EXPECT_EQ(-4, http.open_request(wide(closed.url("/x"))));
  EXPECT_EQ(-1, http.open_request(wide(closed.url("/x"))));  // the failed request is still held
  http.close_handles();
  EXPECT_EQ(-1, http.get(wide(closed.url("/x"))));
}

TEST_F(WinInetHttp, PostXmlFailsWhenTheServerRefuses) {
  server_.on("/upload", Reply::text(200, "ok"));
  server_.on("/refused", Reply::text(500, "no"));
  const std::string xml = "<crash><id>7</id></crash>";
  EXPECT_EQ(1, WinInet_Http().post_xml(wide(server_.url("/upload")), xml.data(), xml.size()));
  EXPECT_EQ(-1, WinInet_Http().post_xml(wide(server_.url("/refused")), xml.data(), xml.size()));
  ASSERT_EQ(2u, server_.request_count());
  const auto seen = server_.requests()[0];
  EXPECT_EQ("POST", seen.method);
  EXPECT_EQ("text/xml", seen.header("Content-Type"));
  EXPECT_EQ("ZEB/3.0", seen.header("User-Agent"));
  EXPECT_EQ(xml, seen.body);
}

TEST_F(WinInetHttp, PostFormReadsTheWholeAnnouncedReply) {
  std::string reply_body(100000, 'r');
  reply_body += "end";
  server_.on("/form", Reply::dripping(reply_body, 20ms, 40000));
  server_.on("/form-chunked", Reply::large(100, Reply::Framing::chunked));
  const std::string form = "a=1&b=%20";
  WinInet_Http http;
  std::wstring headers;
  qx::common::Buffer reply;
  ASSERT_EQ(1, http.post_form(wide(server_.url("/form")), form.data(), form.size(), headers, reply));
  EXPECT_EQ(reply_body, std::string(reinterpret_cast<const char*>(reply.read_ptr()), reply.size()));
  EXPECT_EQ(0, reply.read_ptr()[reply.size()]);
  EXPECT_EQ(0u, headers.find(L"HTTP/1.1 200"));
  EXPECT_NE(std::wstring::npos, headers.find(L"Content-Length: 100003\r\n"));
  EXPECT_EQ("application/x-www-form-urlencoded", server_.requests()[0].header("Content-Type"));
  EXPECT_EQ(form, server_.requests()[0].body);

  WinInet_Http chunked;
  EXPECT_EQ(-1, chunked.post_form(wide(server_.url("/form-chunked")), form.data(), form.size(), headers, reply));
  EXPECT_EQ(2u, server_.request_count());  // sent, then refused for want of a length
}

TEST_F(WinInetHttp, HttpsIsVerifiedAgainstTheConfiguredBundle) {
  HttpTestServer tls(HttpTestServer::Scheme::https);
  tls.on("/secure", Reply::text(200, "secret"));
  qx::common::Memory_Io untrusted;
  EXPECT_EQ(-1, WinInet_Http().get_to_memory(wide(tls.url("/secure")), untrusted, 0));
  write_settings("ca_bundle = " + palvo::test::test_ca_file() + "\n");
  qx::common::Memory_Io stream;
  ASSERT_EQ(0, WinInet_Http().get_to_memory(wide(tls.url("/secure")), stream, 0));
  EXPECT_EQ("secret", body_of(stream));
}

enum class DateForm { rfc1123, rfc850, asctime };

TEST_F(WinInetHttp, CookiesAreSharedUntilExpired) {
  server_.on("/login", Reply::text(200, "in").with_header("Set-Cookie", "sid=abc123; Path=/"));
  server_.on("/page", Reply::text(200, "page"));
  ASSERT_EQ(0, WinInet_Http().get(wide(server_.url("/login"))));
  ASSERT_EQ(0, WinInet_Http().get(wide(server_.url("/page"))));
  EXPECT_EQ("sid=abc123", server_.requests()[1].header("Cookie"));
  EXPECT_EQ(0, WinInet_Http::expire_cookie(server_.url("/page"), "sid=abc123"));
  ASSERT_EQ(0, WinInet_Http().get(wide(server_.url("/page"))));
  ASSERT_EQ(3u, server_.request_count());
  EXPECT_FALSE(server_.requests()[2].has_header("Cookie"));
}

// Empties the cookie store that every request of the client shares.
void clear_shared_cookies() {
  qx::utils::EasyHandle easy;
  ASSERT_TRUE(easy.use_cookies(qx::utils::CookieScope::shared));
  ASSERT_TRUE(easy.set(CURLOPT_COOKIELIST, "ALL"));
}

// Requests on many threads at once set cookies in the one store and send them back: each request
// carries its own thread's latest cookies, and every cookie it carries is whole, once. Each reply
// sets several, so that the threads meet in the store often.
TEST_F(WinInetHttp, CookiesSetOnManyThreadsAtOnceAreAllSentBack) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 25;
  static const std::string kLetters = "abcdefgh";  // thread 3's cookies are t3a ... t3h
  clear_shared_cookies();
  // "/set?t<thread>=r<round>" sets each of the thread's cookies to the round.
  server_.on_request("/set", [](const palvo::test::RecordedRequest& request) {
    const size_t split = request.query.find('=');
    Reply reply = Reply::text(200, "set");
    for (char letter : kLetters) {
      const std::string cookie = request.query.substr(0, split) + letter + request.query.substr(split);
      reply.with_header("Set-Cookie", cookie + "; Path=/");
    }
    return reply;
  });
  server_.on("/check", Reply::text(200, "checked"));
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        const std::string query = "t" + std::to_string(t) + "=r" + std::to_string(r);
        if (WinInet_Http().get(wide(server_.url("/set?" + query))) != 0) ++failed;
        if (WinInet_Http().get(wide(server_.url("/check?" + query))) != 0) ++failed;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(0, failed.load());

  std::set<std::string> names, values;
  for (int i = 0; i < kThreads; ++i)
    for (char letter : kLetters) names.insert("t" + std::to_string(i) + letter);
  for (int i = 0; i < kRounds; ++i) values.insert("r" + std::to_string(i));
  int checks = 0;
  for (const palvo::test::RecordedRequest& request : server_.requests()) {
    if (request.path != "/check") continue;
    ++checks;
    std::map<std::string, std::string> sent;
    for (const auto& [name, value] : request.cookies()) {
      EXPECT_TRUE(names.count(name) == 1 && values.count(value) == 1) << request.header("Cookie");
      EXPECT_TRUE(sent.emplace(name, value).second) << "twice: " << request.header("Cookie");
    }
    const size_t split = request.query.find('=');
    ASSERT_NE(std::string::npos, split) << request.target;
    for (char letter : kLetters)
      EXPECT_EQ(request.query.substr(split + 1), sent[request.query.substr(0, split) + letter])
          << request.header("Cookie");
  }
  EXPECT_EQ(kThreads * kRounds, checks);

  ASSERT_EQ(0, WinInet_Http().get(wide(server_.url("/check?last"))));
  std::map<std::string, std::string> last, expected;
  for (const auto& [name, value] : server_.requests().back().cookies()) last[name] = value;
  for (const std::string& name : names) expected[name] = "r" + std::to_string(kRounds - 1);
  EXPECT_EQ(expected, last);
  clear_shared_cookies();
}

std::string format_date(time_t when, DateForm form) {
  struct tm utc;
  gmtime_r(&when, &utc);
  char text[64];
  switch (form) {
    case DateForm::rfc1123:
      strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
      break;
    case DateForm::rfc850: {  // two-digit year
      strftime(text, sizeof text, "%A, %d-%b-", &utc);
      std::string out = text;
      out += std::to_string(utc.tm_year % 100 / 10) + std::to_string(utc.tm_year % 10);
      strftime(text, sizeof text, " %H:%M:%S GMT", &utc);
      return out + text;
    }
    case DateForm::asctime:
      strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &utc);
      break;
  }
  return text;
}

// A site that keeps sending its page a byte at a time trips no idle limit: the query's total
// bound ends it, without a clock.
TEST_F(WinInetHttp, ServerClockQueryEndsAtItsTotalBound) {
  write_settings("desktop_site_url = " + server_.url("/") + "\n");
  server_.on("/", Reply::dripping(std::string(600, 'x'), std::chrono::milliseconds(100))
                      .with_date(format_date(::time(nullptr) + 1000, DateForm::rfc1123)));
  EXPECT_EQ(0, qx::utils::get_server_time_offset()) << "the clock of a page that never ended was taken";
}

TEST_F(WinInetHttp, ServerClockOffsetFromTheDateHeader) {
  write_settings("desktop_site_url = " + server_.url("/") + "\n");
  for (DateForm form : {DateForm::rfc1123, DateForm::rfc850, DateForm::asctime}) {
    for (int skew : {30, -30}) {
      server_.on_request("/", [form, skew](const palvo::test::RecordedRequest&) {
        return Reply::text(200, "<html></html>").with_date(format_date(::time(nullptr) + skew, form));
      });
      const int offset = qx::utils::get_server_time_offset();
      EXPECT_GE(offset, skew - 1) << static_cast<int>(form);
      EXPECT_LE(offset, skew + 1) << static_cast<int>(form);
    }
  }
  server_.on("/", Reply::text(200, "x").without_date());
  EXPECT_EQ(0, qx::utils::get_server_time_offset());
  server_.on("/", Reply::text(200, "x").with_date("not a date"));
  EXPECT_EQ(0, qx::utils::get_server_time_offset());
  WinInet_Http http;
  qx::common::Memory_Io stream;
  ASSERT_EQ(0, http.get_to_memory(wide(server_.url("/")), stream, 0));
  EXPECT_EQ("not a date", http.server_date_text());
  EXPECT_EQ(0, http.server_date());
}

}  // namespace
