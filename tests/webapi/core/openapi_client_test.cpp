// The web-API client core: settings, identity, the client-type marker, request parameters, and
// the operation runner as every operation uses it, through probe operations of a test client.

#include "webapi/core/openapi_client.h"

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "framework/identity/device_identity.h"
#include "framework/settings/reg_edit.h"
#include "framework/text/text_convert.h"
#include "net/api_reply.h"
#include "net/openapi_caller.h"
#include "net/response_cache.h"
#include "tests/net/net_test_support.h"
#include "tests/support/http_test_server.h"
#include "webapi/core/deployment_keys.h"
#include "webapi/core/record_binder.h"

// A record as the families declare theirs: members, then the field list they are read by.
struct oa_probe_item {
  std::string name;
  std::vector<std::string> tags;
};

constexpr auto fields(const oa_probe_item*) {
  using namespace qx::utils;
  return std::make_tuple(field("name", &oa_probe_item::name), list("tags", &oa_probe_item::tags));
}

struct oa_probe {
  oa_result_header header;
  std::string name;
  int count = 0;
  std::vector<oa_probe_item> items;
};

constexpr auto fields(const oa_probe*) {
  using namespace qx::utils;
  return std::make_tuple(field("name", &oa_probe::name), field("count", &oa_probe::count),
                         list("items", &oa_probe::items));
}

namespace qx::utils {
namespace {

using palvo::test::HttpTestServer;
using palvo::test::Reply;
using palvo::test::ServicesFile;
using palvo::test::ShortRetryPause;

const char kPath[] = "/v2/probe/show.json";
const char kId[] = "3f9d0a6c7e21b4c8";

constexpr OperationSpec kGet{HttpMethod::get, kWebApiHost, kPath};
constexpr OperationSpec kPost{HttpMethod::post, kWebApiHost, kPath};
constexpr OperationSpec kGetWithoutId{HttpMethod::get, kWebApiHost, kPath, false};
constexpr OperationSpec kGetFixedTries{HttpMethod::get, kWebApiHost, kPath, true, ReadFailure::drop_cached,
                                       Tries::fixed_3_5};

// Probe operations: the shapes of the operations the families write.
class ProbeClient : public OpenApiClient {
 public:
  ProbeClient() = default;
  ProbeClient(int retries, int timeout) : OpenApiClient(retries, timeout) {}

  void probe(const OperationSpec& op, const RequestParams& params, oa_probe* result, OpenApiCallback callback,
             const RequestOptions& options = {}) {
    run_operation(op, params, result, callback, options);
  }
  template <class Reading>
  void probe_reading(const OperationSpec& op, oa_probe* result, OpenApiCallback callback, const Reading& reading) {
    run_operation(op, RequestParams(), result, callback, {}, reading);
  }
  // The callback gets the caller's record address; the reply's text is logged.
  std::string probe_pointer(oa_probe* result, OpenApiCallback callback) {
    std::string reply = perform_operation(kGet, RequestParams(), result->header,
                                          [result](const Json::Value& root) { read_record(root, *result); });
    complete(callback, result);
    return reply;
  }
  // No record: the callback gets a text, and nothing at all after a failure.
  void probe_text(OpenApiCallback callback) {
    oa_result_header header;
    const ApiReply reply = request(kGetWithoutId, RequestParams());
    flatten_reply(reply, header);
    if (header.code == 0) complete(callback, std::string(reply.root["name"].asString()));
  }
  void probe_nothing(OpenApiCallback callback) { complete(callback, boost::any()); }
};

class PalvoClient : public OpenApiClient {};

TEST(OpenApiClient, SettingsAndIdentity) {
  PalvoClient api;
  EXPECT_EQ(api.retries(), 3);
  EXPECT_EQ(api.timeout(), 5);
  EXPECT_FALSE(api.stopped());
  ProbeClient custom(1, 9);
  EXPECT_EQ(custom.retries(), 1);
  EXPECT_EQ(custom.timeout(), 9);
  custom.set_retries(4);
  EXPECT_EQ(custom.retries(), 4);
  EXPECT_EQ(api.client_id(), kId);
  EXPECT_EQ(api.client_secret(), "") << "no secret is built in";
  EXPECT_EQ(api.device_id().size(), 40u);
  EXPECT_EQ(api.device_id(), get_device_id(true));
  api.set_use_openssl(true);
  EXPECT_TRUE(UseOpenSslCaller());
  api.set_use_openssl(false);
}

TEST(OpenApiClient, ClientTypeIsMarkedOnlyWhenAskedFor) {
  const struct {
    const wchar_t* show_info;
    const wchar_t* expected;  // "" = nothing written
  } cases[] = {{L"clientinfo", L"old"}, {L"ClientInfo", L""}, {L"other", L""}};
  PalvoClient api;
  for (const auto& c : cases) {
    {
      RegEdit key(HKEY_CURRENT_USER, L"Software\\PalVo", true);
      ASSERT_TRUE(key.is_open());
      key.delete_value(L"client_type");
      ASSERT_TRUE(key.write_string(L"show_info", c.show_info));
    }
    EXPECT_EQ(api.client_id_marked(), api.client_id());
    RegEdit key(HKEY_CURRENT_USER, L"Software\\PalVo", false);
    EXPECT_EQ(key.get_string(L"client_type"), c.expected) << c.show_info;
  }
  install_kind_text() = "fresh";
  {
    RegEdit key(HKEY_CURRENT_USER, L"Software\\PalVo", true);
    key.write_string(L"show_info", L"clientinfo");
  }
  mark_client_type();
  EXPECT_EQ(RegEdit(HKEY_CURRENT_USER, L"Software\\PalVo", false).get_string(L"client_type"), L"new");
  install_kind_text().clear();
}

TEST(RequestParams, EveryValueIsPercentEncodedExactlyOnce) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain-Value_1.2", "plain-Value_1.2"},
      {"a+b", "a%2Bb"},
      {"a&b=c", "a%26b%3Dc"},
      {"50% #1", "50%25%20%231"},
      {"%41", "%2541"},
      {"line\nnext", "line%0Anext"},
      {"\xE4\xB8\xAD", "%E4%B8%AD"},
      {"", ""},
  };
  for (const auto& [value, encoded] : cases)
    EXPECT_EQ(RequestParams().add("k", value).text(), std::string("k=") + encoded) << value;
  EXPECT_EQ(RequestParams()
                .add("page", 2)
                .add_if_not_empty("skip", "")
                .add("count", -1)
                .add("q", "")
                .add("big", int64_t{-9000000000})
                .add_if(false, "off", "x")
                .add_if(true, "on", "a b")
                .text(),
            "page=2&count=-1&q=&big=-9000000000&on=a%20b");
  // Escaped by the operation (or a literal of it): sent as given, never escaped again.
  EXPECT_EQ(RequestParams().add_encoded("q", "person:" + url_encode("a.b", false)).add_encoded("ob", "x:desc").text(),
            "q=person:a%2Eb&ob=x:desc");
}

TEST(RequiredSettings, AMissingOrEmptySettingIsALocalFailure) {
  ServicesFile services({{"topic_pub_key", "PUBKEY12"}, {"topic_sign_key", ""}});
  RequiredSettings present;
  EXPECT_EQ(present("topic_pub_key"), "PUBKEY12");
  oa_result_header header;
  header.type = "kept";
  EXPECT_FALSE(present.missing(header));
  EXPECT_EQ(header.code, 0);
  EXPECT_EQ(header.type, "kept");
  for (const char* key : {"topic_sign_key", "vip_sign_key"}) {
    RequiredSettings settings;
    settings("topic_pub_key");
    EXPECT_EQ(settings(key), "");
    ASSERT_TRUE(settings.missing(header)) << key;
    EXPECT_EQ(header.code, -2);
    EXPECT_EQ(header.type, "Config");
    EXPECT_EQ(header.description, "MissingSetting");
  }
}

class OperationRunnerTest : public ::testing::Test {
 protected:
  OperationRunnerTest() { point_at(server_); }
  void point_at(const HttpTestServer& server) {
    services_.write({{"webapi_host", "127.0.0.1:" + std::to_string(server.port())},
                     {"topic_host", "127.0.0.1:" + std::to_string(http_.port())},
                     {"ca_bundle", palvo::test::test_ca_file()}});
  }
  std::string url(const std::string& query) const { return server_.url(std::string(kPath) + "?" + query); }

  HttpTestServer server_{HttpTestServer::Scheme::https};
  HttpTestServer http_{HttpTestServer::Scheme::http};
  ServicesFile services_{ServicesFile::Values{}};
  ShortRetryPause pause_;
  ProbeClient api_{1, 1};
};

TEST_F(OperationRunnerTest, RequestsCarryTheClientIdFirstThenTheParametersInOrder) {
  server_.on(kPath, Reply::json(R"({"name":"n","count":4})"));
  server_.on(std::string(kPath) + "/7", Reply::json(R"({"name":"tail"})"));
  http_.on("/topic/probe", Reply::json(R"({"name":"plain"})"));
  const RequestParams params = RequestParams().add("id", "a b&c").add_if_not_empty("extra", "x");
  oa_probe record;
  api_.probe(kGet, params, &record, nullptr);
  api_.probe(kPost, params, &record, nullptr);
  api_.probe(kGetWithoutId, RequestParams().add("id", "7"), &record, nullptr);
  api_.probe(kGetWithoutId, RequestParams(), &record, nullptr, RequestOptions().tail("/7"));
  EXPECT_EQ(record.name, "tail");
  constexpr OperationSpec kPlainHttp{HttpMethod::get, kTopicHost, "/topic/probe", false};
  api_.probe(kPlainHttp, RequestParams(), &record, nullptr);
  EXPECT_EQ(record.name, "plain");

  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, std::string(kPath) + "?client_id=" + kId + "&id=a%20b%26c&extra=x");
  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_EQ(seen[1].target, kPath);
  EXPECT_EQ(seen[1].body, std::string("client_id=") + kId + "&id=a%20b%26c&extra=x");
  EXPECT_EQ(seen[2].target, std::string(kPath) + "?id=7");
  EXPECT_EQ(seen[3].target, std::string(kPath) + "/7") << "no parameters: no \"?\"";
  ASSERT_EQ(http_.request_count(), 1u);
  EXPECT_EQ(http_.requests()[0].target, "/topic/probe");
}

TEST_F(OperationRunnerTest, ReadingStopsAtTheFirstValueThatDoesNotFit) {
  const struct {
    const char* reply;
    const char* name;
    int count;
    size_t items;
  } cases[] = {
      // read before the failure: new; the failing member and those after it: as they were
      {R"({"name":"new","count":"12","items":[{"name":"x"}]})", "new", 5, 1},
      // an element is appended only whole: the second is dropped, the first stays
      {R"({"name":"new","count":7,"items":[{"name":"a"},{"name":"b","tags":["t",{}]},{"name":"c"}]})", "new", 7, 2},
      {R"({"name":"new","count":7,"items":{"k":{"name":"a"}}})", "new", 7, 1},
  };
  for (const auto& c : cases) {
    server_.on(kPath, Reply::json(c.reply));
    oa_probe record;
    record.name = "old";
    record.count = 5;
    record.items.push_back({"earlier", {}});
    int calls = 0;
    api_.probe(kGet, RequestParams(), &record, [&](boost::any value) {
      ++calls;
      EXPECT_EQ(boost::any_cast<oa_probe>(value).header.code, -3);
    });
    EXPECT_EQ(record.header.code, -3) << c.reply;
    EXPECT_EQ(record.name, c.name) << c.reply;
    EXPECT_EQ(record.count, c.count) << c.reply;
    EXPECT_EQ(record.items.size(), c.items) << c.reply;
    EXPECT_EQ(record.items[0].name, "earlier") << "a list grows: it is never cleared";
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(OperationRunnerTest, ReadFailureByPolicyAndMethod) {
  const struct {
    HttpMethod method;
    ReadFailure policy;
    int code;
    bool cache_kept;
  } cases[] = {
      {HttpMethod::get, ReadFailure::drop_cached, -3, false}, {HttpMethod::post, ReadFailure::drop_cached, -3, true},
      {HttpMethod::get, ReadFailure::keep_cached, -3, true},  {HttpMethod::post, ReadFailure::keep_cached, -3, true},
      {HttpMethod::get, ReadFailure::ignore, 0, true},        {HttpMethod::post, ReadFailure::ignore, 0, true},
      {HttpMethod::get, ReadFailure::code_404, 404, true},    {HttpMethod::post, ReadFailure::code_404, 404, true},
  };
  server_.on(kPath, Reply::json(R"({"name":"read","count":[1]})"));
  for (const auto& c : cases) {
    const OperationSpec op{c.method, kWebApiHost, kPath, true, c.policy};
    oa_probe record;
    record.header.type = "kept";
    api_.probe(op, RequestParams().add("n", static_cast<int>(c.policy)), &record, nullptr);
    const std::string key = c.method == HttpMethod::get ? url(std::string("client_id=") + kId + "&n=" +
                                                              std::to_string(static_cast<int>(c.policy)))
                                                        : server_.url(kPath);
    EXPECT_EQ(record.header.code, c.code);
    EXPECT_EQ(record.header.type, "kept");
    EXPECT_EQ(record.name, "read");
    EXPECT_EQ(!ExistingCachePath(key, true).empty(), c.cache_kept)
        << (c.method == HttpMethod::get ? "GET " : "POST ") << static_cast<int>(c.policy);
  }
}

TEST_F(OperationRunnerTest, EnvelopesPutTheRepliesOwnCodeIntoTheHeader) {
  struct Case {
    const char* reply;
    int code;
    const char* description;
    const char* name;  // "-" = not read
  };
  const auto run = [&](const char* label, const auto& reading, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      server_.on(kPath, Reply::json(c.reply));
      oa_probe record;
      record.name = "-";
      record.header.description = "old";
      record.header.type = "type";
      api_.probe_reading(kGet, &record, nullptr, reading);
      EXPECT_EQ(record.header.code, c.code) << label << " " << c.reply;
      EXPECT_EQ(record.header.description, c.description) << label << " " << c.reply;
      EXPECT_EQ(record.header.type, "type") << label << " " << c.reply;
      EXPECT_EQ(record.name, c.name) << label << " " << c.reply;
    }
  };
  run("errno", std::make_tuple(errno_envelope(), field("name", &oa_probe::name)),
      {{R"({"errno":0,"errmsg":"ok","name":"n"})", 0, "ok", "n"},
       {R"({"errno":120,"errmsg":"bad","name":"n"})", 120, "bad", "-"},
       {R"({"errno":null,"name":"n"})", 0, "old", "n"},
       {R"({"errno":{},"name":"n"})", 0, "old", "n"},
       {R"({"name":"n"})", 0, "old", "n"},
       {R"({"errno":"0","name":"n"})", -3, "old", "-"},
       {R"({"errno":7,"errmsg":{"x":1},"name":"n"})", -3, "old", "-"}});
  run("error_code", std::make_tuple(error_code_envelope(), field("name", &oa_probe::name)),
      {{R"({"error_code":0,"name":"n"})", 0, "old", "n"},
       {R"({"name":"n"})", 0, "old", "n"},
       {R"({"error_code":2001,"name":"n"})", 2001, "old", "-"},
       {R"({"error_code":"2001","name":"n"})", -3, "old", "-"}});
  run("error_code, read on", std::make_tuple(error_code_envelope(false), field("name", &oa_probe::name)),
      {{R"({"error_code":1,"name":"n"})", 1, "old", "n"}});
  run("code", std::make_tuple(code_envelope(), field("name", &oa_probe::name)),
      {{R"({"code":5,"name":"n"})", 5, "old", "n"}, {R"({"name":"n"})", 0, "old", "n"}});
}

bool made_before(const oa_result_header& header) { return header.description == "made before"; }

TEST_F(OperationRunnerTest, ARowCanTakeAFailureAsSuccessAndReadTheReply) {
  constexpr OperationSpec kTaking{HttpMethod::get, kWebApiHost, kPath, true, ReadFailure::drop_cached, Tries::client,
                                  made_before};
  const struct {
    const char* reply;
    int code;
    const char* type;
    const char* description;
    const char* name;  // "-" = not read
  } cases[] = {
      {R"({"error":{"code":9,"type":"t","description":"made before"},"name":"n"})", 0, "t", "made before", "n"},
      {R"({"error":{"code":9,"type":"t","description":"made before"}})", 0, "t", "made before", ""},
      {R"({"error":{"code":9,"type":"t","description":"made before"},"name":[1]})", -3, "t", "made before", "-"},
      {R"({"error":{"code":9,"type":"t","description":"other"},"name":"n"})", 9, "t", "other", "-"},
      {"not json", -1, "Json", "JsonParseFailed", "-"},
  };
  // A time-out no loopback reply reaches on a loaded machine: the cases are about the reply alone.
  ProbeClient patient(1, 60);
  for (const auto& c : cases) {
    server_.on(kPath, Reply::json(c.reply));
    oa_probe record;
    record.name = "-";
    patient.probe(kTaking, RequestParams(), &record, nullptr);
    EXPECT_EQ(record.header.code, c.code) << c.reply;
    EXPECT_EQ(record.header.type, c.type) << c.reply;
    EXPECT_EQ(record.header.description, c.description) << c.reply;
    EXPECT_EQ(record.name, c.name) << c.reply;
  }
  // Without the row's say, the same reply is the server's failure.
  server_.on(kPath, Reply::json(cases[0].reply));
  oa_probe record;
  patient.probe(kGet, RequestParams(), &record, nullptr);
  EXPECT_EQ(record.header.code, 9);
  EXPECT_EQ(record.name, "");
}

TEST_F(OperationRunnerTest, RowsWithFixedTriesMakeThreePassesWhateverTheClientSays) {
  server_.on(kPath, Reply::json("{}"));
  const struct {
    const OperationSpec* op;
    size_t passes;
  } cases[] = {{&kGet, 1}, {&kGetFixedTries, 3}};
  for (const auto& c : cases) {
    const size_t before = server_.request_count();
    oa_probe record;
    api_.probe(*c.op, RequestParams(), &record, nullptr);
    EXPECT_EQ(record.header.code, 1002);
    EXPECT_EQ(server_.request_count() - before, c.passes);
  }
}

TEST_F(OperationRunnerTest, TheCookieGoesWithEveryAttempt) {
  server_.on_sequence(kPath, {Reply::reset_connection(), Reply::json(R"({"name":"second"})")});
  oa_probe record;
  api_.probe(kPost, RequestParams().add("a", "1"), &record, nullptr, RequestOptions().with_cookie("pvtk=t%20k"));
  EXPECT_EQ(record.header.code, 0);
  EXPECT_EQ(record.name, "second");
  const auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& request : seen) EXPECT_EQ(request.header("Cookie"), "pvtk=t%20k");
}

TEST_F(OperationRunnerTest, PayloadsAPointerATextOrNothing) {
  server_.on(kPath, Reply::json(R"({"name":"n","count":1})"));
  std::vector<boost::any> got;
  auto callback = [&](boost::any value) { got.push_back(value); };
  oa_probe record;
  EXPECT_EQ(api_.probe_pointer(&record, callback), R"({"name":"n","count":1})");
  api_.probe_text(callback);
  api_.probe_nothing(callback);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(boost::any_cast<oa_probe*>(got[0]), &record);
  EXPECT_EQ(record.name, "n");
  EXPECT_EQ(boost::any_cast<std::string>(got[1]), "n");
  EXPECT_TRUE(got[2].empty());

  api_.set_stopped(true);
  api_.probe_pointer(&record, callback);
  api_.probe_nothing(callback);
  EXPECT_EQ(got.size(), 3u) << "a stopped client calls no callback";
  api_.set_stopped(false);

  server_.on(kPath, Reply::json("not json"));
  api_.probe_text(callback);
  EXPECT_EQ(got.size(), 3u) << "this probe reports nothing after a failure";
}

TEST_F(OperationRunnerTest, CachedGetReplyIsUsedWhenTheOperationAsksForIt) {
  server_.on(kPath, Reply::json(R"({"name":"live","count":1})"));
  ASSERT_TRUE(WriteResponseCache(url(std::string("client_id=") + kId + "&id=5"), R"({"name":"cached","count":2})"));
  oa_probe record;
  api_.probe(kGet, RequestParams().add("id", "5"), &record, nullptr, RequestOptions().cached(true));
  EXPECT_EQ(record.name, "cached");
  EXPECT_EQ(server_.request_count(), 0u);
  api_.probe(kGet, RequestParams().add("id", "5"), &record, nullptr);
  EXPECT_EQ(record.name, "live");
}

TEST_F(OperationRunnerTest, ASuccessWithoutABodyIsAReplyThatCannotBeRead) {
  server_.on(kPath, Reply::text(200, ""));
  oa_probe record;
  api_.probe(kGet, RequestParams(), &record, nullptr);
  EXPECT_EQ(record.header.code, -3);
}

}  // namespace
}  // namespace qx::utils
