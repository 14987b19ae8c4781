// Reading replies into the result header, and what traces may show of request parameters.

#include "net/api_reply.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/net/net_test_support.h"

namespace qx::utils {
namespace {

struct ReplyCase {
  const char* reply;
  int transfer_result;
  long status;
  int code;
  const char* type;         // expected; "-" = left as it was
  const char* description;  // expected; "-" = left as it was
};

TEST(ParseApiError, ReplyTable) {
  const ReplyCase cases[] = {
      {"", 0, 200, 0, "CURL", "CURL_ERROR"},
      {"", 7, 0, 7, "CURL", "CURL_ERROR"},
      {"", 28, 0, 28, "CURL", "CURL_ERROR"},
      {"", 0, 404, 22, "CURL", "CURL_ERROR"},
      {"", 0, 503, 22, "CURL", "CURL_ERROR"},
      {"garbage", 0, 200, -1, "Json", "JsonParseFailed"},
      {"{\"a\":", 0, 200, -1, "Json", "JsonParseFailed"},
      {"<html>502</html>", 0, 502, -1, "Json", "JsonParseFailed"},
      {"null", 0, 200, 1002, "Json", "JsonParseEmpty"},
      {"[]", 0, 200, 1002, "Json", "JsonParseEmpty"},
      {"{}", 0, 200, 1002, "Json", "JsonParseEmpty"},
      {" { } ", 0, 200, 1002, "Json", "JsonParseEmpty"},
      {"[1]", 0, 200, -3, "-", "-"},
      {"5", 0, 200, -3, "-", "-"},
      {"2.5", 0, 200, -3, "-", "-"},
      {"\"x\"", 0, 200, -3, "-", "-"},
      {"true", 0, 200, -3, "-", "-"},
      {"{\"result\":\"ok\"}", 0, 200, 0, "-", "-"},
      {"{\"error\":{}}", 0, 200, 0, "-", "-"},
      {"{\"error\":[]}", 0, 200, 0, "-", "-"},
      {"{\"error\":\"bad\"}", 0, 200, 0, "-", "-"},
      {"{\"error\":17}", 0, 200, 0, "-", "-"},
      {"{\"error\":null}", 0, 200, 0, "-", "-"},
      {"{\"error\":[1]}", 0, 200, -3, "-", "-"},
      {"{\"error\":{\"code\":1008,\"type\":\"auth\",\"description\":\"expired\"}}", 0, 200, 1008, "auth", "expired"},
      {"{\"error\":{\"code\":1009,\"type\":\"auth\",\"description\":\"other\"}}", 0, 401, 1009, "auth", "other"},
      {"{\"error\":{\"code\":0}}", 0, 200, 0, "", ""},
      {"{\"error\":{\"type\":\"t\"}}", 0, 200, 0, "t", ""},
      {"{\"error\":{\"code\":12.9,\"type\":\"t\",\"description\":\"d\"}}", 0, 200, 12, "t", "d"},
      {"{\"error\":{\"code\":-12.9,\"type\":\"t\",\"description\":\"d\"}}", 0, 200, -12, "t", "d"},
      {"{\"error\":{\"code\":true,\"type\":\"t\",\"description\":\"d\"}}", 0, 200, 1, "t", "d"},
      {"{\"error\":{\"code\":\"1008\",\"type\":\"t\",\"description\":\"d\"}}", 0, 200, -3, "-", "-"},
      {"{\"error\":{\"code\":3e10,\"type\":\"t\",\"description\":\"d\"}}", 0, 200, -3, "-", "-"},
      {"{\"error\":{\"code\":4294967295,\"type\":\"t\",\"description\":\"d\"}}", 0, 200, -3, "-", "-"},
      {"{\"error\":{\"code\":[1],\"type\":\"t\",\"description\":\"d\"}}", 0, 200, -3, "-", "-"},
      {"{\"error\":{\"code\":5,\"type\":7,\"description\":\"d\"}}", 0, 200, -3, "-", "-"},
      {"{\"error\":{\"code\":5,\"type\":\"t\",\"description\":false}}", 0, 200, -3, "-", "-"},
      {"{\"error\":{\"code\":5,\"type\":\"t\",\"description\":{\"x\":1}}}", 0, 200, -3, "-", "-"},
  };
  for (const auto& c : cases) {
    oa_result_header header;
    header.code = 12345;
    header.type = "old type";
    header.description = "old description";
    parse_api_error(c.reply, c.transfer_result, c.status, header);
    EXPECT_EQ(header.code, c.code) << c.reply;
    EXPECT_EQ(header.type, std::string(c.type) == "-" ? "old type" : c.type) << c.reply;
    EXPECT_EQ(header.description, std::string(c.description) == "-" ? "old description" : c.description) << c.reply;
  }
}

TEST(ClassifyReply, EachKindKeepsWhatItsReaderNeeds) {
  using Kind = ApiReply::Kind;
  const struct {
    const char* text;
    Kind kind;
    bool has_document;
  } cases[] = {
      {"", Kind::no_body, false},
      {"<html>", Kind::not_json, false},
      {"[]", Kind::empty_document, false},
      {"[1]", Kind::wrong_shape, false},
      {R"({"error":[1]})", Kind::wrong_shape, false},
      {R"({"name":"n"})", Kind::document, true},
      {R"({"error":{"code":0},"name":"n"})", Kind::server_error, true},
      {R"({"error":{"code":5,"type":"t","description":"d"},"name":"n"})", Kind::server_error, true},
  };
  for (const auto& c : cases) {
    const ApiReply reply = classify_reply(c.text, 0, 200);
    EXPECT_EQ(reply.kind, c.kind) << c.text;
    EXPECT_EQ(reply.text, c.text);
    EXPECT_EQ(reply.root.isObject(), c.has_document) << c.text;
    if (c.has_document) {
      EXPECT_EQ(reply.root["name"].asString(), "n") << c.text;
      // The document holds exactly what was sent: readings walk all of its members.
      Json::Value sent;
      ASSERT_TRUE(parse_reply_json(c.text, sent));
      EXPECT_EQ(reply.root, sent) << c.text;
    }
  }
  const ApiReply failed = classify_reply("", 28, 0);
  EXPECT_EQ(failed.transfer_result, 28);
  oa_result_header header;
  flatten_reply(failed, header);
  EXPECT_EQ(header.code, 28);
}

TEST(ClassifyReply, NestingDeeperThanTheReaderTakesIsAReplyThatCannotBeReadWithItsTextKept) {
  using palvo::test::nested_json;
  const struct {
    std::string text;
    ApiReply::Kind kind;
  } cases[] = {
      {nested_json(100), ApiReply::Kind::document},
      {nested_json(1002), ApiReply::Kind::wrong_shape},
      {nested_json(100000), ApiReply::Kind::wrong_shape},
      {std::string(1002, '[') + std::string(1002, ']'), ApiReply::Kind::wrong_shape},
      {"{\"a\":1,\"deep\":" + nested_json(100000) + "}", ApiReply::Kind::wrong_shape},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size());
    ApiReply reply;
    ASSERT_NO_THROW(reply = classify_reply(c.text, 0, 200));
    EXPECT_EQ(reply.kind, c.kind);
    EXPECT_EQ(reply.text, c.text);
    EXPECT_EQ(reply.root.isObject(), c.kind == ApiReply::Kind::document);
    oa_result_header header;
    header.type = "kept";
    header.description = "kept";
    flatten_reply(reply, header);
    EXPECT_EQ(header.code, c.kind == ApiReply::Kind::document ? 0 : -3);
    EXPECT_EQ(header.type, "kept");
    EXPECT_EQ(header.description, "kept");
  }
}

TEST(StripSensitiveParams, RemovesSecretPairsAndKeepsTheRestInOrder) {
  const std::pair<const char*, const char*> cases[] = {
      {"a=1&client_id=x&b=2", "a=1&b=2"},
      {"a=1&b=2&client_id=x", "a=1&b=2&"},
      {"client_id=x", ""},
      {"client_id=x&client_secret=y&access_token=z&password=p&pvtk=v&pub_key=k&page=1", "page=1"},
      {"password", ""},
      {"passwords=1&xclient_id=2", "passwords=1&xclient_id=2"},
      {"a=1&&b=2", "a=1&&b=2"},
      {"access_token=a=b&c=d", "c=d"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(StripSensitiveParams(in), out) << in;
}

TEST(TraceableParams, ShowsKeysAndValueLengthsOnly) {
  EXPECT_EQ(TraceableParams("client_id=abc&data=alice%40example.org&page=2&flag"), "data=<19>&page=<1>&flag");
  EXPECT_EQ(TraceableParams("access_token=t0k3n"), "");
}

}  // namespace
}  // namespace qx::utils
