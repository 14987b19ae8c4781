#include "framework/text/text_convert.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <cwchar>
#include <type_traits>

#include "platform/utf8.h"

namespace qx::utils {
namespace {

// ---- code point walkers shared by every conversion ----

template <class Emit>
void for_each_code_point(const char* text, size_t length, Emit&& emit) {
  size_t pos = 0;
  while (pos < length) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
      emit(static_cast<char32_t>(c));
      ++pos;
    } else {
      emit(platform::next_code_point(text, length, pos));
    }
  }
}

// Reads one code point from UTF-16 or wide units, joining a surrogate pair. Anything that is not a
// scalar value is returned as it is; append_utf8 turns it into U+FFFD.
template <class Unit>
char32_t next_unit_code_point(const Unit* units, size_t count, size_t& pos) {
  const auto unit = static_cast<char32_t>(static_cast<std::make_unsigned_t<Unit>>(units[pos++]));
  if (unit >= 0xD800 && unit <= 0xDBFF && pos < count) {
    const auto low = static_cast<char32_t>(static_cast<std::make_unsigned_t<Unit>>(units[pos]));
    if (low >= 0xDC00 && low <= 0xDFFF) {
      ++pos;
      return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return unit;
}

template <class Unit>
std::string units_to_utf8(const Unit* units, size_t count) {
  std::string out;
  out.reserve(count);
  size_t pos = 0;
  while (pos < count) {
    const char32_t cp = next_unit_code_point(units, count, pos);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else {
      platform::append_utf8(out, cp);
    }
  }
  return out;
}

std::wstring utf8_to_wide(const char* text, size_t length) {
  std::wstring out;
  out.reserve(length);
  for_each_code_point(text, length, [&out](char32_t cp) { out += static_cast<wchar_t>(cp); });
  return out;
}

// Copies a finished conversion into a caller's buffer with its terminator, both inside capacity.
template <class Unit>
int store_in_buffer(const std::basic_string<Unit>& result, Unit* dst, int capacity) {
  if (result.size() > static_cast<size_t>(INT_MAX)) {
    dst[0] = 0;
    return 0;
  }
  const bool terminated = !result.empty() && result.back() == 0;
  const size_t needed = result.size() + (terminated ? 0 : 1);
  if (result.empty() || needed > static_cast<size_t>(capacity)) {
    dst[0] = 0;
    return 0;
  }
  std::memcpy(dst, result.data(), result.size() * sizeof(Unit));
  if (result.size() < static_cast<size_t>(capacity)) dst[result.size()] = 0;
  return static_cast<int>(result.size());
}

// The buffer forms: `src_len` -1 takes the source up to and including its terminator; capacity 0
// only measures.
template <class Src, class Dst, class Convert>
int convert_into_buffer(const Src* src, int src_len, Dst* dst, int capacity, Convert convert) {
  if (capacity < 0 || (capacity > 0 && dst == nullptr)) return 0;
  if (src == nullptr) {
    if (capacity > 0) dst[0] = 0;
    return 0;
  }
  const size_t length = src_len < 0 ? std::char_traits<Src>::length(src) + 1 : static_cast<size_t>(src_len);
  const std::basic_string<Dst> result = convert(src, length);
  if (capacity == 0) return static_cast<int>(std::min<size_t>(result.size(), INT_MAX));
  return store_in_buffer(result, dst, capacity);
}

// ---- hex ----

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kMaxHexBytes = 20;

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int decode_hex(const char* hex, size_t length, uint8_t* out) {
  if (out == nullptr || length % 2 != 0 || length > 2 * kMaxHexBytes) return -1;
  uint8_t bytes[kMaxHexBytes];
  for (size_t i = 0; i < length; i += 2) {
    const int high = hex_value(static_cast<unsigned char>(hex[i]));
    const int low = hex_value(static_cast<unsigned char>(hex[i + 1]));
    if (high < 0 || low < 0) return -1;
    bytes[i / 2] = static_cast<uint8_t>(high * 16 + low);
  }
  std::memcpy(out, bytes, length / 2);
  return static_cast<int>(length / 2);
}

// ---- Base64 ----

constexpr std::array<signed char, 256> make_base64_values() {
  std::array<signed char, 256> values{};
  for (auto& v : values) v = -1;
  for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<signed char>(i);
  return values;
}
constexpr std::array<signed char, 256> kBase64Values = make_base64_values();

int base64_value(char c) { return kBase64Values[static_cast<unsigned char>(c)]; }

// Line breaks follow the historical counter: +3 per full group, +1 or +2 for the final partial group,
// CR LF once the counter passes 75. That puts 26 groups (104 characters) on a full line.
constexpr size_t kGroupsPerLine = 26;

size_t base64_encoded_size(size_t length, bool line_breaks) {
  const size_t full = length / 3;
  const size_t rest = length % 3;
  size_t size = (full + (rest ? 1 : 0)) * 4;
  if (line_breaks) {
    size_t breaks = full / kGroupsPerLine;
    if (rest != 0 && full % kGroupsPerLine == kGroupsPerLine - 1) ++breaks;
    size += 2 * breaks;
  }
  return size;
}

// Writes exactly base64_encoded_size(length, line_breaks) characters at out.
void encode_base64(const uint8_t* data, size_t length, bool line_breaks, char* out) {
  size_t groups_on_line = 0;
  const auto line_check = [&] {
    if (line_breaks && ++groups_on_line == kGroupsPerLine) {
      *out++ = '\r';
      *out++ = '\n';
      groups_on_line = 0;
    }
  };
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const uint32_t v = uint32_t{data[i]} << 16 | uint32_t{data[i + 1]} << 8 | data[i + 2];
    out[0] = kBase64Alphabet[v >> 18];
    out[1] = kBase64Alphabet[(v >> 12) & 0x3F];
    out[2] = kBase64Alphabet[(v >> 6) & 0x3F];
    out[3] = kBase64Alphabet[v & 0x3F];
    out += 4;
    line_check();
  }
  const size_t rest = length - i;
  if (rest == 0) return;
  const uint32_t v = uint32_t{data[i]} << 16 | (rest == 2 ? uint32_t{data[i + 1]} << 8 : 0);
  *out++ = kBase64Alphabet[v >> 18];
  *out++ = kBase64Alphabet[(v >> 12) & 0x3F];
  if (rest == 2) *out++ = kBase64Alphabet[(v >> 6) & 0x3F];
  line_check();
  *out++ = '=';
  if (rest == 1) *out++ = '=';
}

template <class Out>
Out encode_base64_into(const void* data, size_t length, bool line_breaks) {
  Out out(base64_encoded_size(length, line_breaks), '\0');
  if (length != 0) encode_base64(static_cast<const uint8_t*>(data), length, line_breaks, &out[0]);
  return out;
}

// Decodes `count` alphabet characters at `in` into `out` and returns the bytes written: 3 per
// group of 4, and 1 or 2 for a final group of 2 or 3 characters (a lone last character gives
// nothing). `out` may be `in` itself: it never writes ahead of what it has read.
size_t decode_base64_groups(const char* in, size_t count, char* out) {
  const auto bits = [in](size_t k, int shift) { return static_cast<uint32_t>(base64_value(in[k])) << shift; };
  size_t written = 0;
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const uint32_t v = bits(i, 18) | bits(i + 1, 12) | bits(i + 2, 6) | bits(i + 3, 0);
    out[written++] = static_cast<char>(v >> 16);
    out[written++] = static_cast<char>(v >> 8);
    out[written++] = static_cast<char>(v);
  }
  const size_t rest = count - i;
  if (rest >= 2) {
    const uint32_t v = bits(i, 18) | bits(i + 1, 12) | (rest == 3 ? bits(i + 2, 6) : 0);
    out[written++] = static_cast<char>(v >> 16);
    if (rest == 3) out[written++] = static_cast<char>(v >> 8);
  }
  return written;
}

// Strict decoding over the start of `text`: gathers the alphabet characters up to the first "=",
// skipping everything else, then decodes them. Returns the decoded size, or -1 for a group left
// open at the end or a single character before the fill.
long decode_base64_strict(char* text, size_t length) {
  size_t count = 0;
  bool filled = false;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '=') {
      filled = true;
      break;
    }
    if (base64_value(text[i]) >= 0) text[count++] = text[i];
  }
  const size_t pending = count % 4;
  if (pending == 1 || (pending != 0 && !filled)) return -1;
  return static_cast<long>(decode_base64_groups(text, count, text));
}

// ---- ASCII case ----

constexpr uint32_t ascii_lower(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
constexpr uint32_t ascii_upper(uint32_t c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

template <class Char, class Code>
int compare_lowered(const Char* a, const Char* b, Code code) {
  if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
  for (;; ++a, ++b) {
    const uint32_t x = ascii_lower(code(*a));
    const uint32_t y = ascii_lower(code(*b));
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

template <class Map>
char* map_bytes(char* buffer, int length, Map map) {
  if (buffer == nullptr) return buffer;
  for (int i = 0; i < length; ++i) buffer[i] = static_cast<char>(map(static_cast<unsigned char>(buffer[i])));
  return buffer;
}

}  // namespace

// ---- UTF-8 <-> wide ----

int try_utf8_to_wstring(const std::string& in, std::wstring& out) {
  // An embedded NUL ends the text; it is always a code point of its own.
  out = utf8_to_wide(in.data(), ::strnlen(in.data(), in.size()));
  return 0;
}

std::wstring utf8_to_wstring(const std::string& text) {
  std::wstring out;
  try_utf8_to_wstring(text, out);
  return out;
}

int try_wstring_to_utf8(const std::wstring& in, std::string& out) {
  out = units_to_utf8(in.data(), ::wcsnlen(in.data(), in.size()));
  return 0;
}

std::string wstring_to_utf8(const std::wstring& text) {
  std::string out;
  try_wstring_to_utf8(text, out);
  return out;
}

std::wstring ansi_to_wstring(const std::string& text) { return utf8_to_wstring(text); }

int try_ansi_to_wstring(const std::string& in, std::wstring& out) { return try_utf8_to_wstring(in, out); }

// ---- UTF-16 ----

std::u16string utf8_to_utf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for_each_code_point(text.data(), text.size(), [&out](char32_t cp) {
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
  });
  return out;
}

std::string utf16_to_utf8(const std::u16string& text) { return units_to_utf8(text.data(), text.size()); }

// ---- caller buffers ----

int utf8_to_wide_buffer(const char* src, int src_len, wchar_t* dst, int capacity) {
  return convert_into_buffer(src, src_len, dst, capacity, utf8_to_wide);
}

int ansi_to_wide_buffer(const char* src, int src_len, wchar_t* dst, int capacity) {
  return utf8_to_wide_buffer(src, src_len, dst, capacity);
}

int wide_to_utf8_buffer(const wchar_t* src, int src_len, char* dst, int capacity) {
  return convert_into_buffer(src, src_len, dst, capacity, units_to_utf8<wchar_t>);
}

int encode_utf8(const wchar_t* src, int count, char* dst, int capacity) {
  if (src == nullptr || (dst == nullptr && capacity > 0) || static_cast<const void*>(src) == dst ||
      capacity < 0) {
    return 0;
  }
  const size_t units = count < 0 ? std::wcslen(src) + 1 : static_cast<size_t>(count);
  std::string piece;  // one code point; short enough to stay in the string's own storage
  size_t written = 0;
  size_t pos = 0;
  while (pos < units) {
    piece.clear();
    platform::append_utf8(piece, next_unit_code_point(src, units, pos));
    if (capacity == 0) {
      written += piece.size();
      continue;
    }
    if (written + piece.size() > static_cast<size_t>(capacity)) break;
    std::memcpy(dst + written, piece.data(), piece.size());
    written += piece.size();
  }
  return static_cast<int>(std::min<size_t>(written, INT_MAX));
}

int decode_utf8(wchar_t* dst, const char* src, int length) {
  if (dst == nullptr) return 0;
  int written = 0;
  if (src != nullptr && length > 0) {
    for_each_code_point(src, static_cast<size_t>(length),
                        [&](char32_t cp) { dst[written++] = static_cast<wchar_t>(cp); });
  }
  dst[written] = 0;
  return written;
}

// ---- hex ----

std::string to_hex(const void* data, int length) {
  if (data == nullptr || length <= 0) return std::string();
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::string out(2 * static_cast<size_t>(length), '\0');
  for (int i = 0; i < length; ++i) {
    out[2 * i] = kHexDigits[bytes[i] >> 4];
    out[2 * i + 1] = kHexDigits[bytes[i] & 0x0F];
  }
  return out;
}

int from_hex(const std::string& hex, uint8_t* out) { return decode_hex(hex.data(), hex.size(), out); }

int from_hex_text(const char* hex, uint8_t* out) {
  if (hex == nullptr) return decode_hex("", 0, out);
  // Never measures further than one digit past the limit.
  return decode_hex(hex, ::strnlen(hex, 2 * kMaxHexBytes + 1), out);
}

// ---- URL escapes ----

std::string url_encode(const std::string& text, bool keep_dot) {
  std::string out;
  out.reserve(3 * text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool kept = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      c == '_' || c == '-' || (c == '.' && keep_dot);
    if (kept) {
      out += ch;
    } else {
      out += '%';
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 0x0F];
    }
  }
  return out;
}

std::string url_decode(const std::string& text, bool plus_as_space) {
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '+' && plus_as_space) {
      out += ' ';
      continue;
    }
    if (c == '%' && i + 2 < n) {
      const int high = hex_value(static_cast<unsigned char>(text[i + 1]));
      const int low = hex_value(static_cast<unsigned char>(text[i + 2]));
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// ---- Base64 ----

std::string base64_encode(const void* data, size_t length) {
  if (data == nullptr) return std::string();
  return encode_base64_into<std::string>(data, length, false);
}

std::string base64_encode_text(const std::string& bytes, bool line_breaks) {
  return encode_base64_into<std::string>(bytes.data(), bytes.size(), line_breaks);
}

std::vector<char> base64_encode_bytes(const std::vector<uint8_t>& bytes, bool line_breaks) {
  return encode_base64_into<std::vector<char>>(bytes.data(), bytes.size(), line_breaks);
}

std::string base64_decode(const std::string& text) {
  size_t count = 0;
  while (count < text.size() && base64_value(text[count]) >= 0) ++count;
  std::string out(count / 4 * 3 + 2, '\0');
  out.resize(decode_base64_groups(text.data(), count, &out[0]));
  return out;
}

std::string base64_decode_strict(const std::string& text) {
  std::string work = text;
  const long size = decode_base64_strict(&work[0], work.size());
  if (size < 0) return std::string();
  work.resize(static_cast<size_t>(size));
  return work;
}

std::string base64_decode_in_place(char* text) {
  if (text == nullptr) return std::string();
  const long size = decode_base64_strict(text, std::strlen(text));
  if (size < 0) return std::string();
  text[size] = '\0';
  return std::string(text, static_cast<size_t>(size));
}

char base64_char(int index) {
  if (index >= 0 && index < 64) return kBase64Alphabet[index];
  return index == 64 ? '=' : 'A';
}

bool is_base64_char(char c) { return base64_value(c) >= 0; }

// ---- ASCII case ----

int compare_nocase(const char* a, const char* b) {
  return compare_lowered(a, b, [](char c) { return static_cast<uint32_t>(static_cast<unsigned char>(c)); });
}

int compare_nocase_wide(const wchar_t* a, const wchar_t* b) {
  return compare_lowered(a, b, [](wchar_t c) { return static_cast<uint32_t>(c); });
}

char* to_lower(char* buffer, int length) { return map_bytes(buffer, length, ascii_lower); }

char* to_upper(char* buffer, int length) { return map_bytes(buffer, length, ascii_upper); }

}  // namespace qx::utils
