#pragma once
// The registry as a file store: one JSON file per root ("HKCU.json", "HKLM.json") in
// $PALVO_REGISTRY_DIR, else $XDG_CONFIG_HOME/palvo/registry, else ~/.config/palvo/registry.
//
// Key and value names are UTF-8, kept in the case they were first written with and looked up
// case-insensitively. Values keep their type and raw bytes (string values are UTF-16LE with their
// terminator, as other programs store them), so byte limits of readers behave as on the original
// system. Writers lock the root's lock file, re-read the file, and replace it atomically; readers
// need no lock and reuse the parsed tree while the file's identity is unchanged. A file that does
// not parse reads as empty and is never overwritten. A root can be written only when its file (or,
// before it exists, its folder) grants write permission to us by its mode bits.
//
// File layout: every key is {"keys": {name: key, ...}, "values": {name: {"type": n, "data":
// "<hex>"}, ...}}; the file holds the root key.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qx::platform {

enum class RegistryRoot { none = 0, current_user, local_machine };

// Status codes as the original system reports them.
namespace reg_status {
constexpr long ok = 0;
constexpr long not_found = 2;
constexpr long access_denied = 5;
constexpr long invalid_handle = 6;
constexpr long corrupt_store = 1009;  // the root's file does not parse: nothing is written to it
constexpr long no_more_items = 259;
}  // namespace reg_status

// Value types, with the original system's numbers.
enum RegistryValueType : uint32_t {
  REG_NONE = 0,
  REG_SZ = 1,
  REG_EXPAND_SZ = 2,
  REG_BINARY = 3,
  REG_DWORD = 4,
  REG_MULTI_SZ = 7,
  REG_QWORD = 11,
};

// Access asked for when opening a key.
enum RegistryAccess : unsigned { registry_read = 1, registry_write = 2, registry_all = 3 };

struct RegistryValue {
  uint32_t type = REG_NONE;
  std::vector<uint8_t> data;
};

// An open key: the root, the path as the caller gave it (segments separated by "\", empty
// segments ignored) and the access it was opened with. It holds nothing of the file, so it
// sees every change made by other objects or processes.
class RegistryKey {
 public:
  // Opens an existing key (create false) or creates it and any missing parent (create true).
  // Returns a status code; on success *out holds the key. Write access needs a writable root.
  static long open(RegistryRoot root, const std::string& path, unsigned access, bool create,
                   std::unique_ptr<RegistryKey>* out);

  long query_value(const std::string& name, RegistryValue* out) const;
  long set_value(const std::string& name, uint32_t type, const std::vector<uint8_t>& data);
  long delete_value(const std::string& name);
  // Deletes a direct subkey; a subkey that has subkeys of its own is refused (access_denied).
  long delete_subkey(const std::string& name);
  long subkey_count(uint32_t* count) const;
  // The name of the subkey at `index` in stored order; no_more_items past the end.
  long subkey_name(uint32_t index, std::string* name) const;

  RegistryRoot root() const { return root_; }
  const std::string& path() const { return path_; }
  unsigned access() const { return access_; }

 private:
  RegistryKey(RegistryRoot root, std::vector<std::string> segments, std::string path, unsigned access)
      : root_(root), segments_(std::move(segments)), path_(std::move(path)), access_(access) {}

  RegistryRoot root_;
  std::vector<std::string> segments_;
  std::string path_;
  unsigned access_;
};

// Deletes the key at `path` when it has no subkeys (the counterpart of deleting by path).
long registry_delete_key(RegistryRoot root, const std::string& path);

// The folder of the root files (no trailing "/") and one root's file.
std::string registry_folder();
std::string registry_file(RegistryRoot root);

// Checks whether `bytes` is a well-formed root file; the fuzz target and tests use it.
bool registry_parse_check(const std::string& bytes);

// Case-insensitive comparison of two UTF-8 names, as the store looks names up.
bool registry_names_equal(const std::string& a, const std::string& b);

}  // namespace qx::platform
