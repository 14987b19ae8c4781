// The feedback operation end to end against the loopback HTTPS server, TLS verification on.

#include "webapi/core/feedback_operation.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/text/text_convert.h"
#include "tests/net/net_test_support.h"
#include "tests/support/http_test_server.h"

namespace qx::utils {
namespace {

using palvo::test::HttpTestServer;
using palvo::test::Reply;
using palvo::test::ServicesFile;

const char kPath[] = "/v2/feedback/receive.json";

// The pairs of an application/x-www-form-urlencoded body, decoded.
std::map<std::string, std::string> decode_form(const std::string& body) {
  std::map<std::string, std::string> fields;
  size_t pos = 0;
  while (pos <= body.size()) {
    size_t end = body.find('&', pos);
    if (end == std::string::npos) end = body.size();
    std::string pair = body.substr(pos, end - pos);
    size_t eq = pair.find('=');
    fields[url_decode(pair.substr(0, eq), true)] = eq == std::string::npos ? "" : url_decode(pair.substr(eq + 1), true);
    pos = end + 1;
  }
  return fields;
}

// The feedback operation on its own, as the recorder's client holds it.
class FeedbackClient : public FeedbackOperation {
 public:
  FeedbackClient() = default;
  FeedbackClient(int retries, int timeout) : OpenApiClient(retries, timeout) {}
};

class FeedbackTest : public ::testing::Test {
 protected:
  FeedbackTest()
      : services_({{"webapi_host", "127.0.0.1:" + std::to_string(server_.port())},
                   {"ca_bundle", palvo::test::test_ca_file()}}) {}

  HttpTestServer server_{HttpTestServer::Scheme::https};
  ServicesFile services_;
  FeedbackClient api_;
};

TEST_F(FeedbackTest, FeedbackArrivesByteIdenticalOverVerifiedHttps) {
  server_.on(kPath, Reply::json(R"({"result":"received"})"));
  const std::string data =
      "{\"content\":\"a & b = c + d % e # f\\n\xE7\x94\xBB\xE9\x9D\xA2\xE5\x8D\xA1\xE4\xBD\x8F\",\n"
      "\"contact\":\"someone+tag@mail.example\",\"x\":\"%41&client_id=evil\"}";
  oa_feedback_receive record;
  api_.openapi_feedback_receive(data, &record, nullptr);
  EXPECT_EQ(record.header.code, 0);
  EXPECT_EQ(record.result, "received");
  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, kPath);
  EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen[0].body.rfind("client_id=3f9d0a6c7e21b4c8&data=", 0), 0u) << seen[0].body;
  auto fields = decode_form(seen[0].body);
  EXPECT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields["client_id"], "3f9d0a6c7e21b4c8");
  EXPECT_EQ(fields["data"], data);
}

TEST_F(FeedbackTest, ClientIdAndHostComeFromTheServicesFile) {
  server_.on(kPath, Reply::json(R"({"result":"ok"})"));
  services_.write({{"webapi_host", "localhost:" + std::to_string(server_.port())},
                   {"ca_bundle", palvo::test::test_ca_file()},
                   {"webapi_client_id", "0123456789abcdef"},
                   {"webapi_client_secret", "00112233445566778899aabbccddeeff"}});
  EXPECT_EQ(api_.client_id(), "0123456789abcdef");
  EXPECT_EQ(api_.client_secret(), "00112233445566778899aabbccddeeff");
  EXPECT_EQ(api_.get_client_secret(), api_.client_secret());
  oa_feedback_receive record;
  api_.openapi_feedback_receive("hello", &record, nullptr);
  EXPECT_EQ(record.header.code, 0);
  ASSERT_EQ(server_.request_count(), 1u);
  EXPECT_EQ(server_.requests()[0].body, "client_id=0123456789abcdef&data=hello");
}

TEST_F(FeedbackTest, ReplyTable) {
  const struct {
    const char* reply;
    int code;
    const char* result;
    const char* type;
  } cases[] = {
      {R"({"result":"ok"})", 0, "ok", ""},
      {R"({"result":""})", 0, "", ""},
      {R"({"other":1})", 0, "", ""},
      {R"({"result":null})", 0, "", ""},
      {R"({"result":5})", -3, "", ""},
      {R"({"result":2.5})", -3, "", ""},
      {R"({"result":true})", -3, "", ""},
      {R"({"result":{"a":1}})", -3, "", ""},
      {R"({"result":["ok"]})", -3, "", ""},
      {R"({"error":{"code":1008,"type":"auth","description":"token expired"}})", 1008, "", "auth"},
      {R"({"error":{"code":"x"}})", -3, "", ""},
      {"[\"ok\"]", -3, "", ""},
      {"\"ok\"", -3, "", ""},
      {"not json", -1, "", "Json"},
      {"{}", 1002, "", "Json"},
  };
  for (const auto& c : cases) {
    server_.on(kPath, Reply::json(c.reply));
    oa_feedback_receive record;
    api_.openapi_feedback_receive("{\"content\":\"x\"}", &record, nullptr);
    EXPECT_EQ(record.header.code, c.code) << c.reply;
    EXPECT_EQ(record.result, c.result) << c.reply;
    EXPECT_EQ(record.header.type, c.type) << c.reply;
  }
}

TEST_F(FeedbackTest, CallbackGetsOneCopyOfTheRecordUnlessStopped) {
  server_.on(kPath, Reply::json(R"({"result":"thanks"})"));
  std::vector<oa_feedback_receive> delivered;
  auto callback = [&](boost::any value) { delivered.push_back(boost::any_cast<oa_feedback_receive>(value)); };

  oa_feedback_receive record;
  api_.openapi_feedback_receive("x", &record, callback);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].header.code, record.header.code);
  EXPECT_EQ(delivered[0].header.type, record.header.type);
  EXPECT_EQ(delivered[0].header.description, record.header.description);
  EXPECT_EQ(delivered[0].result, "thanks");
  EXPECT_EQ(record.result, "thanks");

  api_.set_stopped(true);
  oa_feedback_receive stopped;
  api_.openapi_feedback_receive("y", &stopped, callback);
  EXPECT_EQ(delivered.size(), 1u) << "a stopped client calls no callback";
  EXPECT_EQ(stopped.result, "thanks") << "but the request is made and the record filled";
  EXPECT_EQ(server_.request_count(), 2u);
}

TEST_F(FeedbackTest, TransportFailureReachesTheCallbackInTheHeader) {
  palvo::test::ShortRetryPause pause;
  FeedbackClient quick(1, 1);
  services_.write({{"webapi_host", "127.0.0.1:" + std::to_string(server_.port())}});  // test CA not trusted
  server_.on(kPath, Reply::json(R"({"result":"ok"})"));
  int calls = 0;
  oa_feedback_receive record;
  quick.openapi_feedback_receive("z", &record, [&](boost::any value) {
    ++calls;
    EXPECT_EQ(boost::any_cast<oa_feedback_receive>(value).header.code, 60);
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(record.header.code, 60);
  EXPECT_EQ(record.header.description, "CURL_ERROR");
  EXPECT_EQ(server_.request_count(), 0u);
}

}  // namespace
}  // namespace qx::utils
