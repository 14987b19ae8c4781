#include "framework/system/dynamic_library.h"

#include <string>

#include <gtest/gtest.h>

namespace qx::utils {
namespace {

TEST(DynamicLibraryTest, LoadsFindsAndFrees) {
  ModuleHandle zlib = load_library("libz.so.1");
  ASSERT_NE(zlib, nullptr);
  using VersionFn = const char* (*)();
  auto version = reinterpret_cast<VersionFn>(get_proc_address(zlib, "zlibVersion"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(std::string(version()).substr(0, 2), "1.");
  EXPECT_EQ(get_proc_address(zlib, "palvo_no_such_function"), nullptr);
  EXPECT_TRUE(free_library(zlib));

  EXPECT_EQ(load_library("libpalvo-no-such.so"), nullptr);
  EXPECT_EQ(load_library(nullptr), nullptr);
  EXPECT_EQ(get_proc_address(nullptr, "zlibVersion"), nullptr);
  EXPECT_FALSE(free_library(nullptr));
}

}  // namespace
}  // namespace qx::utils
