#include "framework/common/module.h"

#include <sstream>

#include <gtest/gtest.h>

#include "framework/common/log_manager.h"
#include "framework/common/mpm.h"

namespace qx::common {
namespace {

// Installs a registry for one test and removes it again.
struct InstalledRegistry {
  ModuleManager manager;
  InstalledRegistry() { install_module_manager(&manager); }
  ~InstalledRegistry() { install_module_manager(nullptr); }
};

TEST(Module, NewModuleDefaults) {
  Module module;
  EXPECT_EQ(module.state(), Module::FINISHED);
  EXPECT_EQ(module.type(), 0);
  EXPECT_STREQ(module.name(), "");
  EXPECT_EQ(module.size(), static_cast<int>(sizeof(Module)));
  EXPECT_EQ(Mpm(false).size(), module.size()) << "derived modules report the base size";
  std::ostringstream out;
  module.dump(out, 5);
  EXPECT_EQ(out.str(), "");
}

TEST(Module, StateNames) {
  const char* expected[] = {"INITIALIZING", "INITIALIZED\t", "STARTING\t", "STARTED\t\t", "RUNNING\t\t",
                            "STOPPING\t",   "STOPPED\t\t",   "FINISHING\t", "FINISHED\t"};
  for (int s = 0; s <= 8; ++s) EXPECT_STREQ(Module::state_name(s), expected[s]) << s;
  EXPECT_STREQ(Module::state_name(9), "Unknown");
  EXPECT_STREQ(Module::state_name(-1), "Unknown");
}

TEST(ModuleManager, WithoutRegistryNothingRegisters) {
  ASSERT_EQ(module_manager(), nullptr);
  { Module a; }
  std::ostringstream out;
  dump_modules(out, nullptr, 0);
  EXPECT_EQ(out.str(), "module manager is not useable.\n\n");
}

TEST(ModuleManager, CountsFinishedModulesByNameAndType) {
  InstalledRegistry registry;
  {
    Module a, b;
    a.set_name("log");
    b.set_name("log");
    b.set_type(7);
    EXPECT_EQ(registry.manager.module_count(), 2u);
  }
  EXPECT_EQ(registry.manager.module_count(), 0u);
  EXPECT_EQ(registry.manager.finished_by_name("log"), 2u);
  EXPECT_EQ(registry.manager.finished_by_type(7), 1u);
  EXPECT_EQ(registry.manager.finished_by_type(0), 1u);
}

TEST(ModuleManager, DumpTableAndByName) {
  InstalledRegistry registry;
  Module a;
  a.set_name("alpha");
  a.set_type(3);
  std::ostringstream table;
  dump_modules(table, nullptr, 0);
  std::ostringstream address;
  address << static_cast<const void*>(&a);
  EXPECT_EQ(table.str(), "current active modules:\n\tIndex\tName\t\tState\t\tType\tAddress\t\tSize\n\n\t1\talpha\t\tFINISHED\t\t\t3\t" +
                             address.str() + "\t" + std::to_string(sizeof(Module)) + "\n");

  struct Talking : Module {
    std::string status(int detail) override { return "detail " + std::to_string(detail); }
  } b;
  b.set_name("beta");
  std::ostringstream one;
  dump_modules(one, "beta", 4);
  EXPECT_EQ(one.str(), "detail 4");
  std::ostringstream none;
  dump_modules(none, "gamma", 4);
  EXPECT_EQ(none.str(), "");
}

}  // namespace
}  // namespace qx::common
