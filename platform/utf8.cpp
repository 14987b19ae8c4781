#include "platform/utf8.h"

namespace qx::platform {

void append_utf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t next_code_point(const char* text, size_t length, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos++);
  if (lead < 0x80) return lead;

  // Well-formed sequences by lead byte: the number of continuation bytes, and the range the
  // first of them must fall in (it excludes overlongs, surrogates and values above U+10FFFF).
  int extra;
  unsigned char first_lo = 0x80, first_hi = 0xBF;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) first_lo = 0xA0;
    if (lead == 0xED) first_hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) first_lo = 0x90;
    if (lead == 0xF4) first_hi = 0x8F;
  } else {
    return 0xFFFD;  // a continuation byte, an overlong lead (C0, C1) or F5..FF
  }

  for (int i = 0; i < extra; ++i) {
    if (pos >= length) return 0xFFFD;
    const unsigned char c = byte(pos);
    const unsigned char lo = i == 0 ? first_lo : 0x80;
    const unsigned char hi = i == 0 ? first_hi : 0xBF;
    if (c < lo || c > hi) return 0xFFFD;  // the offending byte starts the next read
    cp = (cp << 6) | (c & 0x3F);
    ++pos;
  }
  return cp;
}

}  // namespace qx::platform
