#pragma once
// Number <-> text conversions that never throw: a failure gives an empty text or zero.
// Text to number takes the whole text in decimal, with no blanks around it; the signed forms
// allow a leading "+" or "-", the unsigned forms no sign at all. Independent of the locale.

#include <cstdint>
#include <string>

namespace qx::utils {

// Decimal text ("-" in front when negative); a double with an integral value has no fraction,
// others carry 17 significant digits. Given for int, unsigned int, long, long long,
// unsigned long, unsigned long long and double.
template <typename T>
std::string to_string_or_empty(T value);

unsigned int to_uint_or_zero(const std::string& text);
int to_int_or_zero(const std::string& text);
int64_t to_int64_or_zero(const std::string& text);
uint64_t to_uint64_or_zero(const std::string& text);
double to_double_or_zero(const std::string& text);

}  // namespace qx::utils
