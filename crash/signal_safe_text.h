#pragma once
// Text built into a fixed block the caller owns: no allocation, no locale, no lock, so a fault
// handler may use it. What does not fit is cut; the text always stays NUL-terminated.

#include <cstddef>
#include <cstdint>

namespace qx::net {

class FixedText {
 public:
  FixedText(char* block, size_t capacity);

  void append(const char* text);  // up to its NUL; null appends nothing
  void append(const char* bytes, size_t n);
  void append_char(char c);
  void append_decimal(int64_t value);
  // At least min_digits digits, zero-filled on the left.
  void append_hex(uint64_t value, bool upper, int min_digits = 1);
  // Blanks behind the text appended since `start` until it is `width` characters wide.
  void pad_from(size_t start, size_t width);

  const char* data() const { return block_; }
  size_t size() const { return size_; }
  bool truncated() const { return truncated_; }
  void clear();

 private:
  char* block_;
  size_t capacity_;
  size_t size_ = 0;
  bool truncated_ = false;
};

// Case-insensitive (ASCII) search of needle[0, needle_len) inside haystack[0, hay_len).
bool contains_nocase(const char* haystack, size_t hay_len, const char* needle, size_t needle_len);

}  // namespace qx::net
