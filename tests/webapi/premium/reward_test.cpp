// The activity rewards: the device, the login ticket and the ticket that binds device and user in
// their bodies, and the "errno" envelope of their replies.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/identity/peer_block.h"
#include "framework/identity/peer_id.h"
#include "tests/webapi/premium/premium_fixture.h"

namespace palvo::test {
namespace {

const char kNewInstall[] = "/ac/sign/zeb_new_install";
const char kGetReward[] = "/ac/sign/zeb_get_reward";

using RewardCall = void (PalvoOpenApi::*)(std::string, std::string, std::string, oa_newuser_result*, OpenApiCallback);

const struct RewardOperation {
  const char* path;
  RewardCall call;
  std::vector<std::string> keys;
} kRewards[] = {
    {kNewInstall, &PalvoOpenApi::openapi_new_install, {"uid", "pvtk", "dev_id", "dev_type", "nu_tag", "ticket"}},
    {kGetReward, &PalvoOpenApi::openapi_get_reward, {"uid", "dev_id", "pvtk", "dev_type", "nu_tag", "ticket"}},
};

// The accelerator's peer id, which the device identity shows in upper-case hex, for the test's
// lifetime.
class UpperCaseDevice {
 public:
  explicit UpperCaseDevice(PalvoOpenApi& api) {
    api.device_id();  // opens the block
    qx::utils::PeerId id;
    for (int i = 0; i < qx::utils::PeerId::kSize; ++i) id.data()[i] = static_cast<uint8_t>(0xA0 + i);
    qx::common::PeerBlock::instance().set_peer_id(id);
  }
  ~UpperCaseDevice() { qx::common::PeerBlock::instance().set_peer_id(qx::utils::PeerId()); }
  static std::string lower() { return "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3"; }
};

class RewardTest : public PremiumFixture {
 protected:
  RewardTest() {
    plain_.on(kNewInstall, Reply::json(R"({"errno":0,"errmsg":"ok"})"));
    plain_.on(kGetReward, Reply::json(R"({"errno":0,"errmsg":"ok"})"));
  }

  // The body pairs of one call of `op`.
  std::vector<std::pair<std::string, std::string>> body_of(const RewardOperation& op, const std::string& uid,
                                                           const std::string& token, const std::string& third) {
    const size_t before = requests_to(plain_, op.path).size();
    oa_newuser_result r;
    (api_.*op.call)(uid, token, third, &r, nullptr);
    const auto requests = requests_to(plain_, op.path);
    EXPECT_EQ(requests.size(), before + 1);
    return requests.empty() ? std::vector<std::pair<std::string, std::string>>{} : decode_pairs(requests.back().body);
  }
};

TEST_F(RewardTest, BodiesCarryTheDeviceInLowerCaseAndBindItToTheUser) {
  UpperCaseDevice device(api_);
  ASSERT_EQ(api_.device_id(), "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3");
  const std::string ticket =
      openssl_hex_md5(UpperCaseDevice::lower() + "_u 1_" + test_key("activity_ticket_salt"), false);
  std::vector<std::string> tickets;
  for (const auto& op : kRewards) {
    SCOPED_TRACE(op.path);
    const auto pairs = body_of(op, "u 1", "tok", "");
    EXPECT_EQ(keys_of(pairs), op.keys);
    EXPECT_EQ(value_of(pairs, "uid"), "u 1");
    EXPECT_EQ(value_of(pairs, "pvtk"), "tok");
    EXPECT_EQ(value_of(pairs, "dev_id"), UpperCaseDevice::lower());
    EXPECT_EQ(value_of(pairs, "dev_type"), "zeb");
    EXPECT_EQ(value_of(pairs, "nu_tag"), "1");
    EXPECT_EQ(value_of(pairs, "ticket"), ticket);
    // The third text is not the device, nor anything else the request carries.
    EXPECT_EQ(body_of(op, "u 1", "tok", "FFFF0000FFFF0000FFFF0000FFFF0000FFFF0000"), pairs);
  }
}

TEST_F(RewardTest, TheLoginTicketIsEscapedWithItsDots) {
  for (const auto& op : kRewards) {
    SCOPED_TRACE(op.path);
    body_of(op, "", "a.b=c", "");
    const std::string body = requests_to(plain_, op.path).back().body;
    EXPECT_NE(body.find("&pvtk=a%2Eb%3Dc&"), std::string::npos) << body;
    EXPECT_EQ(body.rfind("uid=&", 0), 0u) << "an empty user is sent empty: " << body;
  }
}

TEST_F(RewardTest, TheErrnoEnvelopeSetsTheHeaderAndTheRecord) {
  const struct {
    const char* reply;
    int code;
    const char* description;  // also errmsg, unless reading failed
    int error_no;
    const char* errmsg;
  } cases[] = {
      {R"({"errno":0,"errmsg":"fine"})", 0, "fine", 0, "fine"},
      {R"({"errno":1001,"errmsg":"used"})", 1001, "used", 1001, "used"},
      {R"({"errno":"0","errmsg":"fine"})", -3, "before", 77, "old"},
      {R"({"data":{"errno":1}})", 0, "before", 77, "old"},
      {R"({"errno":null,"errmsg":"fine"})", 0, "before", 77, "old"},
      {R"({"errno":5,"errmsg":{"text":"x"}})", -3, "before", 77, "old"},
  };
  for (const auto& op : kRewards) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(op.path) + " " + c.reply);
      plain_.on(op.path, Reply::json(c.reply));
      oa_newuser_result r;
      r.header.description = "before";
      r.error_no = 77;
      r.errmsg = "old";
      r.spare_text1 = "spare";
      std::vector<oa_newuser_result> seen;
      (api_.*op.call)("1", "t", "", &r,
                      [&seen](boost::any value) { seen.push_back(boost::any_cast<oa_newuser_result>(value)); });
      EXPECT_EQ(r.header.code, c.code);
      EXPECT_EQ(r.header.description, c.description);
      EXPECT_EQ(r.error_no, c.error_no);
      EXPECT_EQ(r.errmsg, c.errmsg);
      EXPECT_EQ(r.spare_text1, "spare");
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].header.code, c.code) << "the completion sees the envelope's code";
    }
  }
}

}  // namespace
}  // namespace palvo::test
