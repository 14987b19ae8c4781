#include "framework/identity/peer_record.h"

#include <algorithm>

#include "framework/settings/reg_edit.h"
#include "framework/text/text_convert.h"

namespace qx::utils {
namespace {
const wchar_t kKey[] = L"Software\\Palvo\\ZebVov";
}

int PeerRecord::load() {
  RegEdit key(kKey);
  std::wstring text;
  if (key.read_string(L"version", text)) version.parse(wstring_to_utf8(text).c_str());
  uint32_t ignored = 0;
  key.read_dword(L"install", ignored);
  key.read_dword(L"upgrade", ignored);
  if (key.read_string(L"peer_id", text)) {
    uint8_t id[PeerId::kSize] = {};
    if (from_hex(wstring_to_utf8(text), id) >= 0) std::copy(id, id + PeerId::kSize, peer_id.data());
  }
  return 0;
}

int PeerRecord::save() const {
  RegEdit key(HKEY_CURRENT_USER, kKey, true);
  const bool ok = key.write_string(L"peer_id", utf8_to_wstring(to_hex(peer_id.data(), PeerId::kSize))) &&
                  key.write_string(L"version", utf8_to_wstring(version.to_string())) &&
                  key.write_dword(L"install", static_cast<uint32_t>(install)) &&
                  key.write_dword(L"upgrade", static_cast<uint32_t>(upgrade));
  return ok ? 0 : -1;
}

}  // namespace qx::utils
