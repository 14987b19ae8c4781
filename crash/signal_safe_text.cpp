#include "crash/signal_safe_text.h"

#include <cstring>

namespace qx::net {

namespace {
char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

FixedText::FixedText(char* block, size_t capacity) : block_(block), capacity_(capacity) {
  if (capacity_ > 0) block_[0] = '\0';
}

void FixedText::clear() {
  size_ = 0;
  truncated_ = false;
  if (capacity_ > 0) block_[0] = '\0';
}

void FixedText::append(const char* text) {
  if (text != nullptr) append(text, std::strlen(text));
}

void FixedText::append(const char* bytes, size_t n) {
  if (capacity_ == 0) return;
  size_t room = capacity_ - 1 - size_;
  if (n > room) {
    n = room;
    truncated_ = true;
  }
  std::memcpy(block_ + size_, bytes, n);
  size_ += n;
  block_[size_] = '\0';
}

void FixedText::append_char(char c) { append(&c, 1); }

void FixedText::append_decimal(int64_t value) {
  char digits[24];
  int n = 0;
  // Work on the unsigned magnitude so the most negative value needs no special case.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) append_char('-');
  while (n > 0) append_char(digits[--n]);
}

void FixedText::append_hex(uint64_t value, bool upper, int min_digits) {
  const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[16];
  int n = 0;
  do {
    digits[n++] = alphabet[value & 0xF];
    value >>= 4;
  } while (value != 0);
  for (int i = n; i < min_digits; ++i) append_char('0');
  while (n > 0) append_char(digits[--n]);
}

void FixedText::pad_from(size_t start, size_t width) {
  while (size_ >= start && size_ - start < width && !truncated_) append_char(' ');
}

bool contains_nocase(const char* haystack, size_t hay_len, const char* needle, size_t needle_len) {
  if (needle_len == 0) return true;
  for (size_t i = 0; i + needle_len <= hay_len; ++i) {
    size_t j = 0;
    while (j < needle_len && lower_ascii(haystack[i + j]) == lower_ascii(needle[j])) ++j;
    if (j == needle_len) return true;
  }
  return false;
}

}  // namespace qx::net
