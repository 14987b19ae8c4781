#pragma once
// The contract every web-API operation keeps, checked over a table of rows, one per operation,
// against loopback servers (one per host role, HTTPS ones with the test CA) and a client built
// PalvoOpenApi(1, kPatientTimeout). A family declares its rows and instantiates the properties:
//
//   const Row kRows[] = {
//       Row::of<oa_users_show>("users_show",
//                              [](PalvoOpenApi& api, oa_users_show* r, OpenApiCallback cb) {
//                                api.openapi_users_show(r, cb, kOddValue, "");
//                              })
//           .post(kWebApiHost, "/v2/users/show.json", "client_id=3f9d0a6c7e21b4c8&user_id=" + kOddValueEncoded)
//           .good(R"({"id":"7"})", [](const oa_users_show& r) { EXPECT_EQ(r.id, "7"); })
//           .bad(R"({"id":{}})", ReadFailure::drop_cached),
//   };
//   INSTANTIATE_TEST_SUITE_P(Accounts, OperationContract, ::testing::ValuesIn(kRows), RowName());
//
// The properties (OperationContract.*): the request on the wire (method, target, body, cookie,
// "{sign}" standing for a signature the row recomputes with OpenSSL, "{device_id}" for the client's
// device identity); a good reply fills the
// record and completes once with a copy that leaves the record alone; a closed port gives 7, a
// reply that is not JSON -1, {} 1002 after the row's passes, an error object the server's code
// (and nothing read, unless the row reads failed replies);
// a bad reply follows the row's ReadFailure (the cached reply dropped or kept); a stopped client
// and an empty callback call nothing while the record is still filled.

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include "tests/support/http_test_server.h"
#include "tests/webapi/support/webapi_test_support.h"
#include "webapi/openapi.h"

namespace palvo::test {

using qx::utils::HostRole;
using qx::utils::OpenApiCallback;
using qx::utils::PalvoOpenApi;
using qx::utils::ReadFailure;

// A time-out in seconds that no loopback reply reaches, even on a loaded machine: an attempt that
// timed out would be repeated and show as a second request.
constexpr int kPatientTimeout = 60;

// What the callback is handed.
enum class Payload {
  record_copy,     // a boost::any holding a copy of the record
  record_pointer,  // a boost::any holding the caller's record address
  text,            // a boost::any holding a std::string (rows without a record)
  typed,           // a typed callback's argument, which the row's call puts into a boost::any
  none,            // the operation takes no callback
};

// What one call left behind: the caller's record (type-erased; none for operations without one)
// and every callback argument.
struct Outcome {
  std::shared_ptr<void> record;
  oa_result_header* header = nullptr;
  std::vector<boost::any> payloads;
};

// A further request of a chained operation, answered with a fixed reply.
struct ScriptedRoute {
  const HostRole* role;
  std::string path;
  std::string reply;
};

struct Row {
  std::string name;
  // Calls the operation with the row's canonical arguments, into out.record when one is there
  // (else a new record); `callback` may be empty.
  std::function<void(PalvoOpenApi&, Outcome&, OpenApiCallback)> call;
  const HostRole* role = nullptr;
  std::string method;
  std::string target;  // path and query, as sent ("{device_id}" stands for the client's device id)
  std::string body;    // as sent; "" for a GET
  std::string cookie;  // the Cookie header, "" for none; "{device_id}" stands for the device identity
  // The signature that stands for "{sign}" in the target or the body, from the text between the
  // query's start and the "&" of the signature's own pair ("&sign=", "&ticket=").
  std::function<std::string(const std::string& signed_text)> sign;
  std::string good_reply;
  std::function<void(const Outcome&)> check_good;  // what a good reply leaves in the record
  // What the callback got for a good reply (by default, by the payload kind).
  std::function<void(const Outcome&, boost::any&)> check_payload;
  // What is left after a failure that the header reports as `code` (by default: that code and
  // one callback call, none for Payload::none).
  std::function<void(const Outcome&, int code)> check_failure;
  std::string bad_reply;
  ReadFailure on_bad_reply = ReadFailure::drop_cached;
  Payload payload = Payload::record_copy;
  int passes = 1;  // requests for a {} reply: the client's 1, or 3 for rows with fixed tries
  bool empty_callback_throws = false;
  // Without a callback the operation has no one to report to and sends nothing.
  bool empty_callback_sends_nothing = false;
  // The operation reads a reply whatever its header says (a server's error object too).
  bool reads_failed_replies = false;
  std::vector<ScriptedRoute> routes;

  std::string path() const { return target.substr(0, target.find('?')); }

  class Builder;
  // An operation that fills a record.
  template <class Record>
  static Builder of(std::string name, std::function<void(PalvoOpenApi&, Record*, OpenApiCallback)> call);
  // An operation without a record: `call` hands the callback what the operation reports.
  static Builder plain(std::string name, std::function<void(PalvoOpenApi&, OpenApiCallback)> call);
};

class Row::Builder {
 public:
  explicit Builder(Row row) : row_(std::move(row)) {}

  Builder& get(const HostRole& role, std::string target) { return request(role, "GET", std::move(target), ""); }
  Builder& post(const HostRole& role, std::string path, std::string body) {
    return request(role, "POST", std::move(path), std::move(body));
  }
  Builder& cookie(std::string text) {
    row_.cookie = std::move(text);
    return *this;
  }
  Builder& signed_by(std::function<std::string(const std::string&)> sign) {
    row_.sign = std::move(sign);
    return *this;
  }
  // A reply that fills the record, and what the record (and the callback's copy) then hold:
  // `check` is a function of (const Record&).
  template <class Check>
  Builder& good(std::string reply, Check check) {
    using Record = typename RecordOf<decltype(&Check::operator())>::type;
    row_.good_reply = std::move(reply);
    row_.check_good = [check](const Outcome& out) { check(*static_cast<const Record*>(out.record.get())); };
    return *this;
  }
  // A good reply of a row without a record; `check` looks at the payload.
  Builder& good_payload(std::string reply, std::function<void(const Outcome&, boost::any&)> check) {
    row_.good_reply = std::move(reply);
    row_.check_payload = std::move(check);
    return *this;
  }
  // A reply of code 0 that the record cannot take, and what the operation does then.
  Builder& bad(std::string reply, ReadFailure policy) {
    row_.bad_reply = std::move(reply);
    row_.on_bad_reply = policy;
    return *this;
  }
  Builder& payload(Payload kind) {
    row_.payload = kind;
    return *this;
  }
  Builder& on_failure(std::function<void(const Outcome&, int code)> check) {
    row_.check_failure = std::move(check);
    return *this;
  }
  Builder& passes(int count) {
    row_.passes = count;
    return *this;
  }
  Builder& empty_callback_throws() {
    row_.empty_callback_throws = true;
    return *this;
  }
  Builder& empty_callback_sends_nothing() {
    row_.empty_callback_sends_nothing = true;
    return *this;
  }
  Builder& reads_failed_replies() {
    row_.reads_failed_replies = true;
    return *this;
  }
  Builder& route(const HostRole& role, std::string path, std::string reply) {
    row_.routes.push_back({&role, std::move(path), std::move(reply)});
    return *this;
  }

  operator Row() const;

 private:
  template <class Member>
  struct RecordOf;
  template <class Lambda, class Record>
  struct RecordOf<void (Lambda::*)(const Record&) const> {
    using type = Record;
  };

  template <class Record>
  friend Builder Row::of(std::string, std::function<void(PalvoOpenApi&, Record*, OpenApiCallback)>);

  Builder& request(const HostRole& role, const char* method, std::string target, std::string body) {
    row_.role = &role;
    row_.method = method;
    row_.target = std::move(target);
    row_.body = std::move(body);
    return *this;
  }

  Row row_;
  // How the record's copy and address are checked, known while the record type is.
  std::function<void(const Row&, const Outcome&, boost::any&)> record_payload_check_;
};

template <class Record>
Row::Builder Row::of(std::string name, std::function<void(PalvoOpenApi&, Record*, OpenApiCallback)> call) {
  Row row;
  row.name = std::move(name);
  row.call = [call](PalvoOpenApi& api, Outcome& out, OpenApiCallback callback) {
    if (!out.record) {
      auto record = std::make_shared<Record>();
      out.record = record;
      out.header = &record->header;
    }
    call(api, static_cast<Record*>(out.record.get()), std::move(callback));
  };
  Builder builder(std::move(row));
  builder.record_payload_check_ = [](const Row& r, const Outcome& out, boost::any& payload) {
    const auto* record = static_cast<const Record*>(out.record.get());
    if (r.payload == Payload::record_pointer) {
      Record* const* address = boost::any_cast<Record*>(&payload);
      ASSERT_NE(address, nullptr) << "the callback gets the record's address";
      EXPECT_EQ(*address, record);
      return;
    }
    Record* copy = boost::any_cast<Record>(&payload);
    ASSERT_NE(copy, nullptr) << "the callback gets a copy of the record";
    EXPECT_EQ(copy->header.code, record->header.code);
    EXPECT_EQ(copy->header.type, record->header.type);
    EXPECT_EQ(copy->header.description, record->header.description);
    if (r.check_good) r.check_good(Outcome{std::shared_ptr<void>(copy, [](void*) {}), &copy->header, {}});
    // The copy is the callback's own: changing it leaves the caller's record alone.
    const std::string description = record->header.description;
    *copy = Record();
    copy->header.description = description + " changed";
    EXPECT_EQ(record->header.description, description);
    if (r.check_good) r.check_good(out);
  };
  return builder;
}

// Test names from the rows.
struct RowName {
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const { return info.param.name; }
};

inline void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// One loopback server per role a row uses, the services file pointing the roles at them (with the
// test CA and the test keys), and a client PalvoOpenApi(1, kPatientTimeout).
class OperationContract : public ::testing::TestWithParam<Row> {
 protected:
  OperationContract();
  ~OperationContract() override;

  // Every role of the row pointed at a port that refuses connections.
  void point_roles_at_closed_port();
  // Scripts `reply` for the row's path and its routes' replies and calls the operation, into
  // `out` (its record, when it holds one, is used again).
  void call_into(Outcome& out, const std::string& reply, bool with_callback = true);
  Outcome call_with(const std::string& reply, bool with_callback = true);
  // The requests that reached the row's path.
  std::vector<RecordedRequest> row_requests() const;
  // The target and body of the row with "{device_id}" and "{sign}" replaced.
  std::string expected_target() const;
  std::string expected_body() const;
  std::string expected_cookie() const;
  // The response cache's key of the row's request.
  std::string cache_key() const;

  const Row& row() const { return GetParam(); }

  struct State;
  std::unique_ptr<State> state_;
  // One pass, and a time-out that no loaded machine reaches: a reply that is merely late must not
  // become a second attempt (every property counts the requests).
  PalvoOpenApi api_{1, kPatientTimeout};
};

}  // namespace palvo::test
