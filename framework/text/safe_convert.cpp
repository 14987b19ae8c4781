#include "framework/text/safe_convert.h"

#include <charconv>
#include <system_error>
#include <type_traits>

namespace qx::utils {

namespace {

// Where from_chars should start: past a "+" of a signed number; null when the text cannot hold
// a number of type T.
template <typename T>
const char* number_start(const std::string& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first == last) return nullptr;
  // Unsigned numbers take no sign at all: "-1" must never wrap around to the largest value.
  if (std::is_unsigned_v<T> && (*first == '+' || *first == '-')) return nullptr;
  if (*first == '+') {
    ++first;
    if (first == last || *first == '-' || *first == '+') return nullptr;
  }
  return first;
}

template <typename T>
T whole_text_as(const std::string& text) {
  const char* first = number_start<T>(text);
  if (first == nullptr) return T{};
  const char* last = text.data() + text.size();
  T value{};
  std::from_chars_result result;
  if constexpr (std::is_floating_point_v<T>) {
    result = std::from_chars(first, last, value, std::chars_format::general);
  } else {
    result = std::from_chars(first, last, value, 10);
  }
  if (result.ec != std::errc() || result.ptr != last) return T{};
  return value;
}

}  // namespace

template <typename T>
std::string to_string_or_empty(T value) {
  char text[64];
  std::to_chars_result result;
  if constexpr (std::is_floating_point_v<T>) {
    result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
  } else {
    result = std::to_chars(text, text + sizeof text, value);
  }
  if (result.ec != std::errc()) return std::string();
  return std::string(text, result.ptr);
}

template std::string to_string_or_empty<int>(int);
template std::string to_string_or_empty<unsigned int>(unsigned int);
template std::string to_string_or_empty<long>(long);
template std::string to_string_or_empty<long long>(long long);
template std::string to_string_or_empty<unsigned long>(unsigned long);
template std::string to_string_or_empty<unsigned long long>(unsigned long long);
template std::string to_string_or_empty<double>(double);

unsigned int to_uint_or_zero(const std::string& text) { return whole_text_as<unsigned int>(text); }
int to_int_or_zero(const std::string& text) { return whole_text_as<int>(text); }
int64_t to_int64_or_zero(const std::string& text) { return whole_text_as<int64_t>(text); }
uint64_t to_uint64_or_zero(const std::string& text) { return whole_text_as<uint64_t>(text); }
double to_double_or_zero(const std::string& text) { return whole_text_as<double>(text); }

}  // namespace qx::utils
