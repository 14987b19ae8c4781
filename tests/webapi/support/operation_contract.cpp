#include "tests/webapi/support/operation_contract.h"

#include <cstdio>
#include <fstream>

#include "framework/settings/service_settings.h"
#include "net/response_cache.h"
#include "tests/net/net_test_support.h"

namespace palvo::test {

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(OperationContract);

namespace {

// `text` with "{sign}" replaced by the row's signature of what stands between the query's start
// (or the body's) and the "&" of the signature's own pair ("&sign=", "&ticket=").
std::string replace_sign(const std::string& text, const Row& row) {
  const size_t at = text.find("{sign}");
  if (at == std::string::npos) return text;
  const size_t marker = text.rfind('&', at);
  const size_t query = text.rfind('?', marker);
  const size_t start = query == std::string::npos ? 0 : query + 1;
  EXPECT_TRUE(row.sign) << row.name << ": \"{sign}\" needs a signature";
  const std::string signature = row.sign ? row.sign(text.substr(start, marker - start)) : std::string();
  return text.substr(0, at) + signature + text.substr(at + 6);
}

// `text` with every "{device_id}" replaced by `device_id` (known only once the test runs).
std::string replace_device_id(std::string text, const std::string& device_id) {
  static const std::string kMarker = "{device_id}";
  for (size_t at = text.find(kMarker); at != std::string::npos; at = text.find(kMarker, at + device_id.size()))
    text.replace(at, kMarker.size(), device_id);
  return text;
}

void expect_failure_by_default(const Row& row, const Outcome& out, int code) {
  ASSERT_NE(out.header, nullptr) << row.name << ": a row without a record says what a failure leaves";
  EXPECT_EQ(out.header->code, code);
  EXPECT_EQ(out.payloads.size(), row.payload == Payload::none ? 0u : 1u);
}

}  // namespace

Row::Builder::operator Row() const {
  Row row = row_;
  // The checks share one snapshot of the row: gtest copies every row once per property, and
  // copies nested in copies made a contract suite's start-up slow under the sanitizers.
  if (!row.check_payload && record_payload_check_ &&
      (row.payload == Payload::record_copy || row.payload == Payload::record_pointer)) {
    const auto check = record_payload_check_;
    const auto described = std::make_shared<const Row>(row);
    row.check_payload = [check, described](const Outcome& out, boost::any& payload) {
      check(*described, out, payload);
    };
  }
  if (!row.check_failure) {
    const auto described = std::make_shared<const Row>(row);
    row.check_failure = [described](const Outcome& out, int code) { expect_failure_by_default(*described, out, code); };
  }
  return row;
}

Row::Builder Row::plain(std::string name, std::function<void(PalvoOpenApi&, OpenApiCallback)> call) {
  Row row;
  row.name = std::move(name);
  row.payload = Payload::typed;
  row.call = [call](PalvoOpenApi& api, Outcome&, OpenApiCallback callback) { call(api, std::move(callback)); };
  return Builder(std::move(row));
}

struct OperationContract::State {
  std::map<const HostRole*, std::unique_ptr<HttpTestServer>> servers;
  ClosedPort closed;
  ShortRetryPause pause;

  ~State() {
    std::remove(qx::utils::service_settings_path().c_str());
    qx::utils::reload_service_settings();
  }

  HttpTestServer& server_of(const HostRole* role) { return *servers.at(role); }

  // The services file: the row's roles at `host_of`, the test CA, the test keys.
  void write_services(const std::function<std::string(const HostRole*)>& host_of) {
    std::vector<std::pair<std::string, std::string>> values(test_deployment_keys());
    values.emplace_back("ca_bundle", test_ca_file());
    for (const auto& entry : servers) values.emplace_back(entry.first->setting_key, host_of(entry.first));
    std::ofstream out(qx::utils::service_settings_path(), std::ios::trunc);
    for (const auto& [key, value] : values) out << key << " = " << value << "\n";
    out.close();
    qx::utils::reload_service_settings();
  }
};

OperationContract::OperationContract() : state_(std::make_unique<State>()) {
  std::vector<const HostRole*> roles{row().role};
  for (const auto& route : row().routes) roles.push_back(route.role);
  for (const HostRole* role : roles) {
    if (state_->servers.count(role) != 0) continue;
    const bool tls = std::string(role->scheme) == "https";
    state_->servers[role] =
        std::make_unique<HttpTestServer>(tls ? HttpTestServer::Scheme::https : HttpTestServer::Scheme::http);
  }
  state_->write_services(
      [this](const HostRole* role) { return "127.0.0.1:" + std::to_string(state_->server_of(role).port()); });
}

OperationContract::~OperationContract() = default;

void OperationContract::point_roles_at_closed_port() {
  state_->write_services([this](const HostRole*) { return "127.0.0.1:" + std::to_string(state_->closed.port()); });
}

void OperationContract::call_into(Outcome& out, const std::string& reply, bool with_callback) {
  state_->server_of(row().role).on(row().path(), Reply::json(reply));
  for (const auto& route : row().routes) state_->server_of(route.role).on(route.path, Reply::json(route.reply));
  OpenApiCallback callback;
  if (with_callback) callback = [&out](boost::any payload) { out.payloads.push_back(std::move(payload)); };
  row().call(api_, out, callback);
}

Outcome OperationContract::call_with(const std::string& reply, bool with_callback) {
  Outcome out;
  call_into(out, reply, with_callback);
  return out;
}

std::vector<RecordedRequest> OperationContract::row_requests() const {
  std::vector<RecordedRequest> found;
  for (auto& request : state_->server_of(row().role).requests())
    if (request.path == row().path()) found.push_back(request);
  return found;
}

std::string OperationContract::expected_target() const {
  return replace_sign(replace_device_id(row().target, api_.device_id()), row());
}

std::string OperationContract::expected_body() const {
  return replace_sign(replace_device_id(row().body, api_.device_id()), row());
}

std::string OperationContract::expected_cookie() const {
  return replace_device_id(row().cookie, api_.device_id());
}

std::string OperationContract::cache_key() const {
  return state_->server_of(row().role).url(row().method == "GET" ? expected_target() : row().path());
}

TEST_P(OperationContract, RequestOnTheWire) {
  call_with(row().good_reply);
  const auto requests = row_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, row().method);
  EXPECT_EQ(requests[0].target, expected_target());
  EXPECT_EQ(requests[0].body, expected_body());
  EXPECT_EQ(requests[0].header("Cookie"), expected_cookie());
  if (row().method == "POST") {
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
  }
}

TEST_P(OperationContract, GoodReplyFillsTheRecordAndCompletesOnce) {
  Outcome out = call_with(row().good_reply);
  if (out.header) {
    EXPECT_EQ(out.header->code, 0);
  }
  if (row().check_good) row().check_good(out);
  if (row().payload == Payload::none) {
    EXPECT_TRUE(out.payloads.empty());
    return;
  }
  ASSERT_EQ(out.payloads.size(), 1u);
  if (row().check_payload) row().check_payload(out, out.payloads[0]);
  // Dropping what the callback got leaves the record whole.
  out.payloads.clear();
  if (row().check_good) row().check_good(out);
}

TEST_P(OperationContract, ClosedPortIsCode7) {
  point_roles_at_closed_port();
  const Outcome out = call_with(row().good_reply);
  row().check_failure(out, 7);
  if (out.header) {
    EXPECT_EQ(out.header->type, "CURL");
  }
}

TEST_P(OperationContract, ReplyThatIsNotJsonIsMinusOne) {
  const Outcome out = call_with("<html>502 Bad Gateway</html>");
  row().check_failure(out, -1);
  if (out.header) {
    EXPECT_EQ(out.header->description, "JsonParseFailed");
  }
}

TEST_P(OperationContract, EmptyJsonIsCode1002AfterTheRowsPasses) {
  const Outcome out = call_with("{}");
  row().check_failure(out, 1002);
  EXPECT_EQ(row_requests().size(), static_cast<size_t>(row().passes));
}

TEST_P(OperationContract, ServerErrorObjectReachesTheHeaderAndNothingIsRead) {
  // The same record after a good reply: the good values kept show that nothing was read.
  Outcome out;
  call_into(out, row().good_reply);
  out.payloads.clear();
  call_into(out, R"({"error":{"code":1234,"type":"t","description":"d"}})");
  row().check_failure(out, 1234);
  if (out.header) {
    EXPECT_EQ(out.header->type, "t");
    EXPECT_EQ(out.header->description, "d");
  }
  // What such a row read of the error reply is its failure check's to say.
  if (row().check_good && !row().reads_failed_replies) row().check_good(out);
}

TEST_P(OperationContract, BadReplyFollowsTheRowsReadFailure) {
  const Outcome out = call_with(row().bad_reply);
  const int expected = row().on_bad_reply == ReadFailure::ignore     ? 0
                       : row().on_bad_reply == ReadFailure::code_404 ? 404
                                                                     : -3;
  if (expected != 0) row().check_failure(out, expected);
  if (expected == 0 && out.header) {
    EXPECT_EQ(out.header->code, 0);
  }
  // The transport stored the reply; only a GET that drops it leaves no copy.
  const bool dropped = row().on_bad_reply == ReadFailure::drop_cached && row().method == "GET";
  EXPECT_EQ(ExistingCachePath(cache_key(), true).empty(), dropped) << cache_key();
}

TEST_P(OperationContract, StoppedClientCallsNoCallbackButFillsTheRecord) {
  api_.set_stopped(true);
  const Outcome out = call_with(row().good_reply);
  EXPECT_EQ(row_requests().size(), 1u);
  EXPECT_TRUE(out.payloads.empty());
  if (out.header) {
    EXPECT_EQ(out.header->code, 0);
  }
  if (row().check_good) row().check_good(out);
}

TEST_P(OperationContract, EmptyCallbackIsNoCall) {
  if (row().empty_callback_throws) {
    EXPECT_THROW(call_with(row().good_reply, false), std::bad_function_call);
    return;
  }
  const Outcome out = call_with(row().good_reply, false);
  EXPECT_EQ(row_requests().size(), row().empty_callback_sends_nothing ? 0u : 1u);
  if (out.header) {
    EXPECT_EQ(out.header->code, 0);
  }
  if (row().check_good) row().check_good(out);
}

}  // namespace palvo::test
