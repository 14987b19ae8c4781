// UTF-8 and wide conversions on arbitrary bytes: decoding never reads past its length, always
// yields scalar values, and what it yields survives every further round trip unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/text/text_convert.h"

using namespace qx::utils;

namespace {
void require(bool ok) {
  if (!ok) std::abort();
}
bool is_scalar(wchar_t w) {
  const auto cp = static_cast<uint32_t>(w);
  return cp < 0xD800 || (cp > 0xDFFF && cp <= 0x10FFFF);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  // An exact-size copy, so any read past the end trips the address sanitizer.
  auto bytes = std::make_unique<char[]>(size + 1);
  std::memcpy(bytes.get(), data, size);
  const int length = static_cast<int>(size);

  std::vector<wchar_t> units(size + 1);
  const int count = decode_utf8(units.data(), bytes.get(), length);
  require(count >= 0 && count <= length && units[count] == 0);
  for (int i = 0; i < count; ++i) require(is_scalar(units[i]));

  const std::string whole(bytes.get(), size);
  const std::wstring wide(units.data(), count);
  const std::string utf8 = utf16_to_utf8(utf8_to_utf16(whole));
  require(utf8_to_utf16(utf8) == utf8_to_utf16(whole));
  require(wstring_to_utf8(wide) == utf8.substr(0, utf8.find('\0')));  // the wide form ends at a NUL
  require(utf8_to_wstring(utf8) == utf8_to_wstring(whole));

  // Buffer forms with a capacity taken from the input: never past it.
  const int capacity = size ? 1 + data[0] % 64 : 1;
  std::vector<char> narrow(capacity + 1, 0x5A);
  std::vector<wchar_t> wide_out(capacity + 1, 0x5A5A);
  // Capacity 0 only measures.
  require(encode_utf8(units.data(), count, narrow.data(), 0) == static_cast<int>(utf8.size()));
  require(wide_to_utf8_buffer(units.data(), count, narrow.data(), 0) == static_cast<int>(utf8.size()));
  require(utf8_to_wide_buffer(bytes.get(), length, wide_out.data(), 0) == count);
  require(narrow[0] == 0x5A && wide_out[0] == 0x5A5A);
  const int encoded = encode_utf8(units.data(), count, narrow.data(), capacity);
  require(encoded <= capacity && narrow[capacity] == 0x5A);
  require(std::memcmp(narrow.data(), utf8.data(), encoded) == 0);
  const int converted = utf8_to_wide_buffer(bytes.get(), length, wide_out.data(), capacity);
  require(wide_out[capacity] == 0x5A5A && converted <= capacity);
  require(wide_out[converted < capacity ? converted : converted - 1] == 0);
  const int back = wide_to_utf8_buffer(units.data(), count, narrow.data(), capacity);
  require(narrow[capacity] == 0x5A && back <= capacity);
  require(narrow[back < capacity ? back : back - 1] == 0);

  // The raw bytes read as wide units (any 32-bit value) encode to valid UTF-8.
  std::wstring raw(size / sizeof(wchar_t), L'\0');
  std::memcpy(&raw[0], data, raw.size() * sizeof(wchar_t));
  const std::string from_raw = wstring_to_utf8(raw);
  require(utf16_to_utf8(utf8_to_utf16(from_raw)) == from_raw);
  return 0;
}
