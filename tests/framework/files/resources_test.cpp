#include "framework/files/resources.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace qx::utils {
namespace {

constexpr char kLogo[] = "\x89PNG\r\n\x1A\n-logo";
constexpr char kConfig[] = "[platforms]\r\nkey=value";

const ResourceEntry kTable[] = {
    {101, "PNG", kLogo, sizeof kLogo - 1},
    {102, "CONF", kConfig, sizeof kConfig - 1},
    {103, "PNG", kLogo, 0},
};

class Resources : public testing::Test {
 protected:
  void SetUp() override { register_resources("korvel_test.dll", kTable, 3); }
};

TEST_F(Resources, NullBufferReturnsTheSizeWithoutCopying) {
  EXPECT_EQ(load_resource(nullptr, 101, "korvel_test.dll", "PNG"), static_cast<int>(sizeof kLogo - 1));
  EXPECT_EQ(load_resource(nullptr, 102, "KORVEL_TEST.DLL", "conf"), static_cast<int>(sizeof kConfig - 1))
      << "module and type names ignore case";
}

TEST_F(Resources, AppendsBehindWhatTheBufferHolds) {
  qx::common::Buffer buffer;
  ASSERT_EQ(buffer.append("head:", 5), 5u);
  ASSERT_EQ(load_resource(&buffer, 102, "korvel_test.dll", "CONF"), static_cast<int>(sizeof kConfig - 1));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.read_ptr()), buffer.size()),
            std::string("head:") + kConfig);
  ASSERT_EQ(load_resource(&buffer, 101, "korvel_test.dll", "PNG"), static_cast<int>(sizeof kLogo - 1));
  EXPECT_EQ(buffer.size(), 5 + sizeof kConfig - 1 + sizeof kLogo - 1);
  EXPECT_EQ(std::memcmp(buffer.read_ptr() + buffer.size() - (sizeof kLogo - 1), kLogo, sizeof kLogo - 1), 0);
}

TEST_F(Resources, MissingPiecesGiveMinusOne) {
  qx::common::Buffer buffer;
  EXPECT_EQ(load_resource(&buffer, 101, "other.dll", "PNG"), -1);
  EXPECT_EQ(load_resource(&buffer, 999, "korvel_test.dll", "PNG"), -1);
  EXPECT_EQ(load_resource(&buffer, 101, "korvel_test.dll", "CONF"), -1);
  EXPECT_EQ(load_resource(&buffer, 103, "korvel_test.dll", "PNG"), -1) << "an empty resource";
  EXPECT_EQ(buffer.size(), 0u);

  register_resources("korvel_test.dll", kTable, 1);  // a module's table is replaced, not merged
  EXPECT_EQ(load_resource(nullptr, 102, "korvel_test.dll", "CONF"), -1);
  EXPECT_EQ(load_resource(nullptr, 101, "korvel_test.dll", "PNG"), static_cast<int>(sizeof kLogo - 1));
}

}  // namespace
}  // namespace qx::utils
