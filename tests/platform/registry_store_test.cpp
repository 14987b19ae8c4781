#include "platform/registry_store.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace qx::platform {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<uint8_t> bytes_of(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

class RegistryStore : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("PALVO_REGISTRY_DIR", (dir_.path() + "/registry").c_str(), 1); }

  std::unique_ptr<RegistryKey> open(RegistryRoot root, const std::string& path, unsigned access, bool create,
                                    long expect = reg_status::ok) {
    std::unique_ptr<RegistryKey> key;
    EXPECT_EQ(expect, RegistryKey::open(root, path, access, create, &key)) << path;
    return key;
  }

  palvo::test::TempDir dir_;
};

TEST_F(RegistryStore, FilesArePrivateAndKeepTheWrittenCase) {
  auto key = open(RegistryRoot::current_user, "Software\\PalVo\\Korvel", registry_all, true);
  ASSERT_NE(nullptr, key);
  ASSERT_EQ(reg_status::ok, key->set_value("Capture", REG_DWORD, {1, 0, 0, 0}));

  struct stat st;
  ASSERT_EQ(0, ::stat(registry_file(RegistryRoot::current_user).c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  ASSERT_EQ(0, ::stat(registry_folder().c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777);

  auto parent = open(RegistryRoot::current_user, "SOFTWARE\\palvo", registry_read, false);
  ASSERT_NE(nullptr, parent);
  std::string name;
  ASSERT_EQ(reg_status::ok, parent->subkey_name(0, &name));
  EXPECT_EQ("Korvel", name);
  EXPECT_EQ(reg_status::no_more_items, parent->subkey_name(1, &name));
  EXPECT_NE(std::string::npos, read_file(registry_file(RegistryRoot::current_user)).find("\"PalVo\""));
}

TEST_F(RegistryStore, NamesCompareWithoutCaseBeyondAscii) {
  EXPECT_TRUE(registry_names_equal("Software\\PalVo", "SOFTWARE\\palvo"));
  EXPECT_TRUE(registry_names_equal("\xC3\x9C" "ber", "\xC3\xBC" "BER"));  // Über / üBER
  EXPECT_FALSE(registry_names_equal("abc", "abcd"));
  EXPECT_FALSE(registry_names_equal("\xC3\xA4", "a"));  // ä is not a
}

TEST_F(RegistryStore, CorruptFileReadsEmptyAndIsNeverOverwritten) {
  auto key = open(RegistryRoot::current_user, "Software\\A", registry_all, true);
  ASSERT_EQ(reg_status::ok, key->set_value("v", REG_BINARY, bytes_of("xy")));
  const std::string file = registry_file(RegistryRoot::current_user);
  const std::string garbage = "{\"keys\": {\"Software\": [1, 2";
  write_file(file, garbage);

  RegistryValue value;
  EXPECT_EQ(reg_status::not_found, key->query_value("v", &value));
  open(RegistryRoot::current_user, "Software\\A", registry_read, false, reg_status::not_found);
  EXPECT_EQ(reg_status::corrupt_store, key->set_value("v", REG_BINARY, bytes_of("z")));
  open(RegistryRoot::current_user, "Software\\B", registry_all, true, reg_status::corrupt_store);
  EXPECT_EQ(reg_status::corrupt_store, registry_delete_key(RegistryRoot::current_user, "Software\\A"));
  EXPECT_EQ(garbage, read_file(file));
}

TEST_F(RegistryStore, ParserRejectsMalformedTrees) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"{}", true},
      {R"({"keys": {"A": {"values": {"v": {"type": 1, "data": "6100"}}}}})", true},
      {R"({"keys": {"A": {"values": {"v": {"type": 1, "data": "610"}}}}})", false},   // odd hex
      {R"({"keys": {"A": {"values": {"v": {"type": 1, "data": "zz"}}}}})", false},    // not hex
      {R"({"keys": {"A": {"values": {"v": {"type": -1, "data": ""}}}}})", false},     // bad type
      {R"({"keys": {"A\\B": {}}})", false},                                            // "\" in a name
      {R"({"keys": {"A": {}, "A": {}}})", false},                                      // duplicate
      {R"({"keys": [], "values": {}})", false},
      {R"({"other": 1})", false},
      {"[]", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.ok, registry_parse_check(c.text)) << c.text;
  std::string deep;
  for (int i = 0; i < 2000; ++i) deep += R"({"keys": {"k": )";
  EXPECT_FALSE(registry_parse_check(deep));
}

TEST_F(RegistryStore, MachineRootIsWritableOnlyWhereItsFileIs) {
  auto key = open(RegistryRoot::local_machine, "Software\\Uninstall\\App", registry_all, true);
  ASSERT_EQ(reg_status::ok, key->set_value("DisplayName", REG_BINARY, bytes_of("app")));
  const std::string file = registry_file(RegistryRoot::local_machine);
  ASSERT_EQ(0, ::chmod(file.c_str(), 0444));

  open(RegistryRoot::local_machine, "Software\\Uninstall\\App", registry_all, false, reg_status::access_denied);
  open(RegistryRoot::local_machine, "Software\\New", registry_write, true, reg_status::access_denied);
  EXPECT_EQ(reg_status::access_denied, key->set_value("DisplayName", REG_BINARY, bytes_of("changed")));
  EXPECT_EQ(reg_status::access_denied, registry_delete_key(RegistryRoot::local_machine, "Software\\Uninstall\\App"));

  auto reader = open(RegistryRoot::local_machine, "software\\uninstall\\app", registry_read, false);
  ASSERT_NE(nullptr, reader);
  RegistryValue value;
  ASSERT_EQ(reg_status::ok, reader->query_value("displayname", &value));
  EXPECT_EQ(bytes_of("app"), value.data);
  EXPECT_EQ(reg_status::access_denied, reader->set_value("x", REG_BINARY, {}));
}

TEST_F(RegistryStore, DeletingAKeyWithSubkeysIsRefused) {
  open(RegistryRoot::current_user, "A\\B\\C", registry_all, true);
  EXPECT_EQ(reg_status::access_denied, registry_delete_key(RegistryRoot::current_user, "a\\b"));
  EXPECT_EQ(reg_status::ok, registry_delete_key(RegistryRoot::current_user, "a\\b\\c"));
  EXPECT_EQ(reg_status::not_found, registry_delete_key(RegistryRoot::current_user, "a\\b\\c"));
  EXPECT_EQ(reg_status::ok, registry_delete_key(RegistryRoot::current_user, "A\\B"));
  EXPECT_EQ(reg_status::access_denied, registry_delete_key(RegistryRoot::current_user, ""));
}

// Several processes write at once; the lock and the atomic replace keep every value.
TEST_F(RegistryStore, ConcurrentWritersFromFourProcessesLoseNothing) {
  constexpr int kWriters = 4;
  constexpr int kValues = 200;
  open(RegistryRoot::current_user, "Software\\Race", registry_all, true);
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::unique_ptr<RegistryKey> key;
      int failures = RegistryKey::open(RegistryRoot::current_user, "Software\\Race", registry_all, false, &key);
      for (int i = 0; key && i < kValues; ++i) {
        const std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
        if (key->set_value(name, REG_BINARY, bytes_of(name)) != reg_status::ok) ++failures;
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto key = open(RegistryRoot::current_user, "Software\\Race", registry_read, false);
  ASSERT_NE(nullptr, key);
  int found = 0;
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kValues; ++i) {
      const std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
      RegistryValue value;
      if (key->query_value(name, &value) == reg_status::ok && value.data == bytes_of(name)) ++found;
    }
  }
  EXPECT_EQ(kWriters * kValues, found);
}

}  // namespace
}  // namespace qx::platform
