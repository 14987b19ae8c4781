#include "framework/settings/reg_edit.h"

#include "framework/text/text_convert.h"

namespace reg = qx::platform;

namespace {

std::string reg_name(const std::wstring& wide) { return qx::utils::wstring_to_utf8(wide); }

// UTF-16LE with the terminator: the byte count follows the UTF-16 length, not the wide one.
std::vector<uint8_t> reg_text_to_bytes(const std::wstring& text) {
  const std::u16string units = qx::utils::utf8_to_utf16(qx::utils::wstring_to_utf8(text));
  std::vector<uint8_t> out;
  out.reserve(2 * units.size() + 2);
  for (char16_t u : units) {
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  out.insert(out.end(), {0, 0});
  return out;
}

// The text up to the first 0 unit, or up to the stored byte count when it has no terminator.
std::wstring reg_text_from_bytes(const std::vector<uint8_t>& bytes) {
  std::u16string units;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t u = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    if (u == 0) break;
    units.push_back(u);
  }
  return qx::utils::utf8_to_wstring(qx::utils::utf16_to_utf8(units));
}

}  // namespace

RegEdit::RegEdit() = default;

RegEdit::RegEdit(const std::wstring& subkey) : RegEdit(HKEY_CURRENT_USER, subkey, reg::registry_all) {}

RegEdit::RegEdit(RegistryRoot root, const std::wstring& subkey, bool create) : root_(root), subkey_(subkey) {
  // A created key is opened for writing only, as its callers only write through it.
  open_status_ = create ? reg::RegistryKey::open(root, reg_name(subkey), reg::registry_write, true, &key_)
                        : reg::RegistryKey::open(root, reg_name(subkey), reg::registry_all, false, &key_);
}

RegEdit::RegEdit(RegistryRoot root, const std::wstring& subkey, unsigned access) : root_(root), subkey_(subkey) {
  open_status_ = reg::RegistryKey::open(root, reg_name(subkey), access, false, &key_);
}

RegEdit::~RegEdit() = default;

ReadRegEdit::ReadRegEdit(RegistryRoot root, const std::wstring& subkey) : RegEdit(root, subkey, reg::registry_read) {}

namespace {

// The text of a string value of at most `limit` bytes; false for another type or a larger value.
bool query_text(const reg::RegistryKey* key, const std::wstring& name, size_t limit, std::wstring* out) {
  reg::RegistryValue value;
  if (key == nullptr || key->query_value(reg_name(name), &value) != reg::reg_status::ok) return false;
  if (value.type != reg::REG_SZ || value.data.size() > limit) return false;
  *out = reg_text_from_bytes(value.data);
  return true;
}

}  // namespace

bool RegEdit::read_string(const std::wstring& name, std::wstring& out) const {
  return query_text(key_.get(), name, kMaxStringBytes, &out);
}

std::wstring RegEdit::get_string(const std::wstring& name) const {
  std::wstring text;
  query_text(key_.get(), name, kMaxStringBytes, &text);
  return text;
}

bool RegEdit::write_string(const std::wstring& name, const std::wstring& value) {
  return key_ != nullptr && key_->set_value(reg_name(name), reg::REG_SZ, reg_text_to_bytes(value)) == reg::reg_status::ok;
}

bool RegEdit::read_dword(const std::wstring& name, uint32_t& out) const {
  reg::RegistryValue value;
  if (key_ == nullptr || key_->query_value(reg_name(name), &value) != reg::reg_status::ok) return false;
  if (value.type != reg::REG_DWORD || value.data.size() != 4) return false;
  out = static_cast<uint32_t>(value.data[0]) | static_cast<uint32_t>(value.data[1]) << 8 |
        static_cast<uint32_t>(value.data[2]) << 16 | static_cast<uint32_t>(value.data[3]) << 24;
  return true;
}

uint32_t RegEdit::get_dword(const std::wstring& name) const {
  uint32_t number = 0;
  return read_dword(name, number) ? number : 0;
}

bool RegEdit::write_dword(const std::wstring& name, uint32_t value) {
  const std::vector<uint8_t> bytes = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                      static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return key_ != nullptr && key_->set_value(reg_name(name), reg::REG_DWORD, bytes) == reg::reg_status::ok;
}

long RegEdit::delete_value(const std::wstring& name) {
  return key_ != nullptr ? key_->delete_value(reg_name(name)) : reg::reg_status::invalid_handle;
}

long RegEdit::delete_key(const std::wstring& name) {
  return key_ != nullptr ? key_->delete_subkey(reg_name(name)) : reg::reg_status::invalid_handle;
}

void RegEdit::enum_uninstall(std::vector<std::pair<std::string, std::string>>& out) const {
  uint32_t count = 0;
  if (key_ == nullptr || key_->subkey_count(&count) != reg::reg_status::ok) return;
  for (uint32_t index = 0; index < count; ++index) {
    std::string name;
    if (key_->subkey_name(index, &name) != reg::reg_status::ok) continue;
    std::unique_ptr<reg::RegistryKey> entry;
    if (reg::RegistryKey::open(root_, key_->path() + "\\" + name, reg::registry_read, false, &entry) !=
        reg::reg_status::ok) {
      continue;
    }
    std::wstring display_name, display_version;
    if (query_text(entry.get(), L"DisplayName", kMaxUninstallTextBytes, &display_name) &&
        query_text(entry.get(), L"DisplayVersion", kMaxUninstallTextBytes, &display_version)) {
      out.emplace_back(reg_name(display_name), reg_name(display_version));
    }
  }
}

namespace {

bool delete_tree(RegistryRoot root, const std::string& path) {
  if (reg::registry_delete_key(root, path) == reg::reg_status::ok) return true;
  std::unique_ptr<reg::RegistryKey> key;
  if (reg::RegistryKey::open(root, path, reg::registry_read, false, &key) != reg::reg_status::ok) return false;
  // Delete the first child until none is left; a child that cannot go stops the walk.
  bool any_child = false;
  for (;;) {
    std::string child;
    if (key->subkey_name(0, &child) != reg::reg_status::ok) break;
    any_child = true;
    if (!delete_tree(root, path + "\\" + child)) break;
  }
  if (!any_child) return false;
  return reg::registry_delete_key(root, path) == reg::reg_status::ok;
}

}  // namespace

bool delete_registry_tree(RegistryRoot root, const std::wstring& subkey) { return delete_tree(root, reg_name(subkey)); }
