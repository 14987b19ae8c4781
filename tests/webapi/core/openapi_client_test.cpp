// The web-API client core: settings, identity, the client-type marker and the operation
// skeleton that every operation runs through.

#include "webapi/core/openapi.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/utils/device_identity.h"
#include "framework/utils/reg_edit.h"
#include "net/openapi_caller.h"
#include "net/response_cache.h"
#include "tests/net/net_test_support.h"
#include "tests/support/http_test_server.h"

namespace qx::utils {
namespace {

using palvo::test::HttpTestServer;
using palvo::test::Reply;
using palvo::test::ServicesFile;

TEST(PalvoOpenApi, SettingsAndIdentity) {
  PalvoOpenApi api;
  EXPECT_EQ(api.retries(), 3);
  EXPECT_EQ(api.timeout(), 5);
  EXPECT_FALSE(api.stopped());
  PalvoOpenApi custom(1, 9);
  EXPECT_EQ(custom.retries(), 1);
  EXPECT_EQ(custom.timeout(), 9);
  custom.set_retries(4);
  EXPECT_EQ(custom.retries(), 4);
  EXPECT_EQ(api.client_id(), "3f9d0a6c7e21b4c8");
  EXPECT_EQ(api.device_id().size(), 40u);
  EXPECT_EQ(api.device_id(), get_device_id(true));
  api.set_use_openssl(true);
  EXPECT_TRUE(UseOpenSslCaller());
  api.set_use_openssl(false);
}

TEST(PalvoOpenApi, ClientTypeIsMarkedOnlyWhenAskedFor) {
  const struct {
    const wchar_t* show_info;
    const wchar_t* expected;  // "" = nothing written
  } cases[] = {{L"clientinfo", L"old"}, {L"ClientInfo", L""}, {L"other", L""}};
  PalvoOpenApi api;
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
  EXPECT_EQ(RequestParams().add("page", 2).add_if_not_empty("skip", "").add("count", -1).add("q", "").text(),
            "page=2&count=-1&q=");
}

// A record and two GET operations declared the way every operation is: a row, parameters, a reader.
struct oa_probe {
  oa_result_header header;
  std::string name;
  int count = 0;
};

void read_probe(const Json::Value& root, oa_probe& record) {
  const Json::Value& name = root["name"];
  if (!name.isString()) throw ReplyShapeError("name");
  record.name = name.asString();
  const Json::Value& count = root["count"];
  if (!count.isInt()) throw ReplyShapeError("count");
  record.count = count.asInt();
}

constexpr OperationSpec kProbe{HttpMethod::get, kWebApiHost, "/v2/probe/show.json"};
constexpr OperationSpec kProbeNoId{HttpMethod::get, kWebApiHost, "/v2/probe/show.json", false, true};

class ProbeClient : public PalvoOpenApi {
 public:
  void openapi_probe(const std::string& id, oa_probe* result, OpenApiCallback callback, const std::string& extra = "",
                     bool use_cache = false) {
    run_operation(kProbe, RequestParams().add("id", id).add_if_not_empty("extra", extra), result, callback,
                  read_probe, use_cache);
  }
  void openapi_probe_no_id(const std::string& id, oa_probe* result, OpenApiCallback callback) {
    run_operation(kProbeNoId, RequestParams().add("id", id), result, callback, read_probe);
  }
};

class OperationSkeletonTest : public ::testing::Test {
 protected:
  OperationSkeletonTest()
      : services_({{"webapi_host", "127.0.0.1:" + std::to_string(server_.port())},
                   {"ca_bundle", palvo::test::test_ca_file()}}) {}
  std::string url(const std::string& query) const { return server_.url("/v2/probe/show.json?" + query); }

  HttpTestServer server_{HttpTestServer::Scheme::https};
  ServicesFile services_;
  ProbeClient api_;
};

TEST_F(OperationSkeletonTest, GetSendsClientIdFirstThenParametersInOrder) {
  server_.on("/v2/probe/show.json", Reply::json(R"({"name":"n","count":4})"));
  oa_probe record;
  int calls = 0;
  api_.openapi_probe("a b&c", &record, [&](boost::any) { ++calls; }, "x");
  api_.openapi_probe("7", &record, nullptr);
  api_.openapi_probe_no_id("7", &record, nullptr);
  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].query, "client_id=3f9d0a6c7e21b4c8&id=a%20b%26c&extra=x");
  EXPECT_EQ(seen[1].query, "client_id=3f9d0a6c7e21b4c8&id=7");
  EXPECT_EQ(seen[2].query, "id=7");
  EXPECT_EQ(record.name, "n");
  EXPECT_EQ(record.count, 4);
  EXPECT_EQ(calls, 1);
}

TEST_F(OperationSkeletonTest, UnreadableReplyGivesMinusThreeAndDropsTheCachedGetReply) {
  server_.on("/v2/probe/show.json", Reply::json(R"({"name":"kept","count":"12"})"));
  oa_probe record;
  std::vector<int> codes;
  auto callback = [&](boost::any value) { codes.push_back(boost::any_cast<oa_probe>(value).header.code); };
  api_.openapi_probe("1", &record, callback);
  EXPECT_EQ(record.header.code, -3);
  EXPECT_EQ(record.name, "kept") << "members read before the failure keep their values";
  EXPECT_EQ(codes, std::vector<int>{-3});
  EXPECT_EQ(ExistingCachePath(url("client_id=3f9d0a6c7e21b4c8&id=1"), true), "");

  oa_probe kept;
  api_.openapi_probe_no_id("1", &kept, nullptr);
  EXPECT_EQ(kept.header.code, -3);
  EXPECT_NE(ExistingCachePath(url("id=1"), true), "") << "this row keeps its cached reply";
}

TEST_F(OperationSkeletonTest, CachedGetReplyIsUsedWhenTheOperationAsksForIt) {
  server_.on("/v2/probe/show.json", Reply::json(R"({"name":"live","count":1})"));
  ASSERT_TRUE(WriteResponseCache(url("client_id=3f9d0a6c7e21b4c8&id=5"), R"({"name":"cached","count":2})"));
  oa_probe record;
  api_.openapi_probe("5", &record, nullptr, "", true);
  EXPECT_EQ(record.name, "cached");
  EXPECT_EQ(server_.request_count(), 0u);
  api_.openapi_probe("5", &record, nullptr);
  EXPECT_EQ(record.name, "live");
}

}  // namespace
}  // namespace qx::utils
