#include "framework/settings/reg_edit.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace {

namespace reg = qx::platform;

class RegEditTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("PALVO_REGISTRY_DIR", (dir_.path() + "/registry").c_str(), 1); }

  // Stores a value of any type as another program would.
  static void seed(RegistryRoot root, const std::string& path, const std::string& name, uint32_t type,
                   std::vector<uint8_t> data) {
    std::unique_ptr<reg::RegistryKey> key;
    ASSERT_EQ(reg::reg_status::ok, reg::RegistryKey::open(root, path, reg::registry_all, true, &key));
    ASSERT_EQ(reg::reg_status::ok, key->set_value(name, type, data));
  }

  static reg::RegistryValue stored(RegistryRoot root, const std::string& path, const std::string& name) {
    std::unique_ptr<reg::RegistryKey> key;
    reg::RegistryValue value;
    if (reg::RegistryKey::open(root, path, reg::registry_read, false, &key) == reg::reg_status::ok) {
      key->query_value(name, &value);
    }
    return value;
  }

  palvo::test::TempDir dir_;
};

std::vector<uint8_t> utf16le(const std::u16string& text, bool terminator) {
  std::vector<uint8_t> out;
  for (char16_t u : text) {
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  if (terminator) out.insert(out.end(), {0, 0});
  return out;
}

TEST_F(RegEditTest, StringsRoundTripWithinTheThousandByteLimit) {
  const struct {
    std::wstring text;
    bool readable;
    size_t stored_bytes;
  } cases[] = {
      {L"", true, 2},
      {L"C:/Palvo/client", true, 32},
      {std::wstring(499, L'x'), true, 1000},
      {std::wstring(500, L'x'), false, 1002},
      {L"\u00e9t\u00e9 \u65e5\u672c", true, 14},
      // a character outside the basic plane takes two UTF-16 units
      {std::wstring(497, L'x') + L"\U0001F600", true, 1000},
      {std::wstring(498, L'x') + L"\U0001F600", false, 1002},
  };
  RegEdit key(HKEY_CURRENT_USER, L"Software\\PalVo\\Korvel", true);
  ReadRegEdit reader(HKEY_CURRENT_USER, L"Software\\PalVo\\Korvel");
  ASSERT_TRUE(key.is_open());
  ASSERT_TRUE(reader.is_open());
  for (const auto& c : cases) {
    ASSERT_TRUE(key.write_string(L"text", c.text));
    EXPECT_EQ(c.stored_bytes, stored(HKEY_CURRENT_USER, "Software\\PalVo\\Korvel", "text").data.size());
    std::wstring out = L"untouched";
    EXPECT_EQ(c.readable, reader.read_string(L"text", out)) << c.text.size();
    EXPECT_EQ(c.readable ? c.text : L"untouched", out);
    EXPECT_EQ(c.readable ? c.text : L"", reader.get_string(L"text"));
  }
}

TEST_F(RegEditTest, TypedReadsAcceptOnlyTheirType) {
  const std::string path = "Software\\Palvo\\PalvoClient";
  seed(HKEY_CURRENT_USER, path, "expand", reg::REG_EXPAND_SZ, utf16le(u"%HOME%", true));
  seed(HKEY_CURRENT_USER, path, "text", reg::REG_SZ, utf16le(u"42", true));
  seed(HKEY_CURRENT_USER, path, "unterminated", reg::REG_SZ, utf16le(u"abc", false));
  seed(HKEY_CURRENT_USER, path, "binary4", reg::REG_BINARY, {1, 2, 3, 4});
  seed(HKEY_CURRENT_USER, path, "number", reg::REG_DWORD, {0x78, 0x56, 0x34, 0x12});
  seed(HKEY_CURRENT_USER, path, "", reg::REG_SZ, utf16le(u"default", true));

  ReadRegEdit key(HKEY_CURRENT_USER, L"software\\palvo\\palvoclient");
  std::wstring text;
  EXPECT_FALSE(key.read_string(L"expand", text));
  EXPECT_EQ(L"", key.get_string(L"expand"));
  EXPECT_EQ(L"abc", key.get_string(L"unterminated"));
  EXPECT_EQ(L"default", key.get_string(L""));

  uint32_t number = 7;
  EXPECT_FALSE(key.read_dword(L"text", number));
  EXPECT_EQ(7u, number);
  EXPECT_TRUE(key.read_dword(L"NUMBER", number));
  EXPECT_EQ(0x12345678u, number);
  EXPECT_EQ(0x12345678u, key.get_dword(L"number"));
  EXPECT_EQ(0u, key.get_dword(L"missing"));
  EXPECT_EQ(0u, key.get_dword(L"binary4"));
  EXPECT_EQ(0u, key.get_dword(L"text"));

  RegEdit writer(HKEY_CURRENT_USER, L"Software\\Palvo\\PalvoClient", true);
  ASSERT_TRUE(writer.write_dword(L"number", 0xFFFFFFFFu));
  EXPECT_EQ(0xFFFFFFFFu, key.get_dword(L"number"));
}

TEST_F(RegEditTest, KeysAndValuesAreFoundWhateverTheCase) {
  {
    RegEdit key(HKEY_CURRENT_USER, L"Software\\PalVo\\X", true);
    ASSERT_TRUE(key.write_string(L"Peer_Id", L"AB"));
  }
  ReadRegEdit lower(HKEY_CURRENT_USER, L"software\\palvo\\x");
  EXPECT_EQ(L"AB", lower.get_string(L"peer_id"));
  RegEdit again(HKEY_CURRENT_USER, L"SOFTWARE\\PALVO\\X", true);
  ASSERT_TRUE(again.write_string(L"PEER_ID", L"CD"));
  EXPECT_EQ(L"CD", lower.get_string(L"Peer_Id"));
  // written once, under the case it was created with
  std::unique_ptr<reg::RegistryKey> parent;
  ASSERT_EQ(0, reg::RegistryKey::open(HKEY_CURRENT_USER, "SOFTWARE", reg::registry_read, false, &parent));
  std::string name;
  ASSERT_EQ(0, parent->subkey_name(0, &name));
  EXPECT_EQ("PalVo", name);
  EXPECT_EQ(reg::reg_status::no_more_items, parent->subkey_name(1, &name));
}

TEST_F(RegEditTest, NonAsciiKeyAndValueNames) {
  {
    RegEdit key(HKEY_CURRENT_USER, L"Software\\\u00dcber\\\u65e5\u672c", true);
    ASSERT_TRUE(key.write_string(L"\u540d\u524d", L"\u5024"));
    ASSERT_TRUE(key.write_dword(L"Z\u00e4hler", 3));
  }
  ReadRegEdit key(HKEY_CURRENT_USER, L"software\\\u00fcBER\\\u65e5\u672c");
  ASSERT_TRUE(key.is_open());
  EXPECT_EQ(L"\u5024", key.get_string(L"\u540d\u524d"));
  EXPECT_EQ(3u, key.get_dword(L"Z\u00c4HLER"));
}

TEST_F(RegEditTest, OpeningRulesAndFailedOpens) {
  RegEdit none;
  EXPECT_FALSE(none.is_open());
  EXPECT_EQ(RegistryRoot::none, none.root());
  EXPECT_FALSE(none.write_string(L"a", L"b"));
  EXPECT_EQ(0u, none.get_dword(L"a"));
  EXPECT_EQ(reg::reg_status::invalid_handle, none.delete_value(L"a"));
  EXPECT_EQ(reg::reg_status::invalid_handle, none.delete_key(L"a"));

  RegEdit missing(L"Software\\Missing");
  EXPECT_FALSE(missing.is_open());
  EXPECT_EQ(reg::reg_status::not_found, missing.open_status());
  EXPECT_FALSE(missing.write_dword(L"a", 1));

  RegEdit created(HKEY_CURRENT_USER, L"Software\\Made", true);
  ASSERT_TRUE(created.is_open());
  ASSERT_TRUE(created.write_dword(L"a", 1));
  EXPECT_EQ(0u, created.get_dword(L"a"));  // created for writing only

  ReadRegEdit reader(HKEY_CURRENT_USER, L"Software\\Made");
  EXPECT_EQ(1u, reader.get_dword(L"a"));
  EXPECT_FALSE(reader.write_dword(L"a", 2));
  EXPECT_EQ(reg::reg_status::access_denied, reader.delete_value(L"a"));

  RegEdit full(L"Software\\Made");
  EXPECT_EQ(1u, full.get_dword(L"a"));
  EXPECT_TRUE(full.write_dword(L"a", 2));
  EXPECT_EQ(2u, reader.get_dword(L"a"));
}

TEST_F(RegEditTest, DeletesValuesKeysAndTrees) {
  RegEdit top(HKEY_CURRENT_USER, L"Software\\Tree", true);
  RegEdit(HKEY_CURRENT_USER, L"Software\\Tree\\A\\A1", true).write_string(L"v", L"1");
  RegEdit(HKEY_CURRENT_USER, L"Software\\Tree\\A\\A2", true).write_string(L"v", L"2");
  RegEdit(HKEY_CURRENT_USER, L"Software\\Tree\\B", true).write_dword(L"v", 3);
  ASSERT_TRUE(top.write_dword(L"own", 1));

  EXPECT_EQ(reg::reg_status::ok, top.delete_value(L"OWN"));
  EXPECT_EQ(reg::reg_status::not_found, top.delete_value(L"own"));
  EXPECT_EQ(reg::reg_status::access_denied, top.delete_key(L"A"));  // has subkeys
  EXPECT_EQ(reg::reg_status::ok, top.delete_key(L"b"));
  EXPECT_EQ(reg::reg_status::not_found, top.delete_key(L"b"));

  EXPECT_TRUE(delete_registry_tree(HKEY_CURRENT_USER, L"software\\tree"));
  EXPECT_FALSE(ReadRegEdit(HKEY_CURRENT_USER, L"Software\\Tree").is_open());
  EXPECT_FALSE(ReadRegEdit(HKEY_CURRENT_USER, L"Software\\Tree\\A\\A1").is_open());
  EXPECT_TRUE(ReadRegEdit(HKEY_CURRENT_USER, L"Software").is_open());
  EXPECT_FALSE(delete_registry_tree(HKEY_CURRENT_USER, L"Software\\Tree"));
}

TEST_F(RegEditTest, UninstallListReadsAReadOnlyMachineRoot) {
  const std::string root = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  const auto sz = [](const std::u16string& text) { return utf16le(text, true); };
  seed(HKEY_LOCAL_MACHINE, root + "\\{App-1}", "DisplayName", reg::REG_SZ, sz(u"Palvo Client"));
  seed(HKEY_LOCAL_MACHINE, root + "\\{App-1}", "DisplayVersion", reg::REG_SZ, sz(u"3.2.1"));
  seed(HKEY_LOCAL_MACHINE, root + "\\NameOnly", "DisplayName", reg::REG_SZ, sz(u"No version"));
  seed(HKEY_LOCAL_MACHINE, root + "\\Expand", "DisplayName", reg::REG_SZ, sz(u"Expand"));
  seed(HKEY_LOCAL_MACHINE, root + "\\Expand", "DisplayVersion", reg::REG_EXPAND_SZ, sz(u"1"));
  seed(HKEY_LOCAL_MACHINE, root + "\\Long", "DisplayName", reg::REG_SZ, sz(std::u16string(1000, u'n')));
  seed(HKEY_LOCAL_MACHINE, root + "\\Long", "DisplayVersion", reg::REG_SZ, sz(u"1"));
  seed(HKEY_LOCAL_MACHINE, root + "\\\u00c9diteur", "DisplayName", reg::REG_SZ, sz(u"\u00c9diteur \u65e5"));
  seed(HKEY_LOCAL_MACHINE, root + "\\\u00c9diteur", "DisplayVersion", reg::REG_SZ, sz(u"0.9"));
  ASSERT_EQ(0, ::chmod(reg::registry_file(HKEY_LOCAL_MACHINE).c_str(), 0444));

  const std::wstring wide_root = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  EXPECT_FALSE(RegEdit(HKEY_LOCAL_MACHINE, wide_root, false).is_open());  // full access is refused
  ReadRegEdit machine(HKEY_LOCAL_MACHINE, wide_root);
  std::vector<std::pair<std::string, std::string>> list = {{"kept", "1"}};
  machine.enum_uninstall(list);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"kept", "1"}, {"Palvo Client", "3.2.1"}, {"\xC3\x89" "diteur \xE6\x97\xA5", "0.9"}};
  auto sorted = list;
  std::sort(sorted.begin() + 1, sorted.end());
  EXPECT_EQ(expected, sorted);
}

}  // namespace
