#pragma once
// Typed access to one registry key on the file store of platform/registry_store.h.
//
//   ReadRegEdit client(HKEY_CURRENT_USER, L"Software\\Palvo\\PalvoClient");
//   std::wstring path = client.get_string(L"path");
//   RegEdit mine(HKEY_CURRENT_USER, L"Software\\PalVo\\Korvel", true);
//   mine.write_dword(L"capture", 1);
//
// A failed open never throws: the key stays null, reads give false / empty / 0, writes give
// false and deletes give invalid_handle (6). Names are looked up case-insensitively. String
// values are stored as UTF-16LE with their terminator, so a text read accepts at most 1000 bytes
// (499 characters and the terminator).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry_store.h"

using RegistryRoot = qx::platform::RegistryRoot;
constexpr RegistryRoot HKEY_CURRENT_USER = RegistryRoot::current_user;
constexpr RegistryRoot HKEY_LOCAL_MACHINE = RegistryRoot::local_machine;

class RegEdit {
 public:
  // Largest string value the text reads accept, in bytes, terminator included.
  static constexpr size_t kMaxStringBytes = 1000;
  // Largest "DisplayName" / "DisplayVersion" that enum_uninstall accepts, in bytes.
  static constexpr size_t kMaxUninstallTextBytes = 2000;

  RegEdit();
  // Opens an existing key under the current user with full access.
  explicit RegEdit(const std::wstring& subkey);
  // create: creates the key (and missing parents) for writing, or opens it when it exists;
  // otherwise opens an existing key with full access.
  RegEdit(RegistryRoot root, const std::wstring& subkey, bool create);
  virtual ~RegEdit();
  RegEdit(const RegEdit&) = delete;
  RegEdit& operator=(const RegEdit&) = delete;

  bool is_open() const { return key_ != nullptr; }
  // The status of the open or create (0 when the key is open).
  long open_status() const { return open_status_; }
  RegistryRoot root() const { return root_; }
  const std::wstring& subkey() const { return subkey_; }

  // An empty name means the key's default value.
  bool read_string(const std::wstring& name, std::wstring& out) const;
  std::wstring get_string(const std::wstring& name) const;
  bool write_string(const std::wstring& name, const std::wstring& value);
  bool read_dword(const std::wstring& name, uint32_t& out) const;
  // The stored number; 0 when the value is missing or is not a 4-byte number.
  uint32_t get_dword(const std::wstring& name) const;
  bool write_dword(const std::wstring& name, uint32_t value);
  long delete_value(const std::wstring& name);
  // Deletes a direct subkey that has no subkeys of its own.
  long delete_key(const std::wstring& name);
  // Appends (DisplayName, DisplayVersion) in UTF-8 for every subkey that has both as strings.
  // Subkeys are opened read-only, so a machine-wide list can be read without write permission.
  void enum_uninstall(std::vector<std::pair<std::string, std::string>>& out) const;

 protected:
  RegEdit(RegistryRoot root, const std::wstring& subkey, unsigned access);

 private:
  std::unique_ptr<qx::platform::RegistryKey> key_;
  RegistryRoot root_ = RegistryRoot::none;
  std::wstring subkey_;
  long open_status_ = qx::platform::reg_status::invalid_handle;
};

// The same key class, opened read-only.
class ReadRegEdit : public RegEdit {
 public:
  ReadRegEdit(RegistryRoot root, const std::wstring& subkey);
};

// Deletes `subkey` with everything below it; true on success.
bool delete_registry_tree(RegistryRoot root, const std::wstring& subkey);
