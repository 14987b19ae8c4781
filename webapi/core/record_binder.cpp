#include "webapi/core/record_binder.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

#include "framework/text/safe_convert.h"

namespace qx::utils {
namespace {

[[noreturn]] void refuse(const char* what) { throw ReplyShapeError(what); }

// A real cut toward zero when it lies within [low, high]; false otherwise (NaN included).
template <typename T>
bool truncate_within(double value, double low, double high, T& out) {
  if (!(value >= low && value <= high)) return false;
  out = static_cast<T>(std::trunc(value));
  return true;
}

// The number of an integer value, within [low, high].
bool integer_within(const Json::Value& value, Json::LargestInt low, Json::LargestUInt high, Json::LargestInt& out) {
  if (value.type() == Json::uintValue) {
    const Json::LargestUInt u = value.asLargestUInt();
    if (u > high) return false;
    out = static_cast<Json::LargestInt>(u);
    return true;
  }
  const Json::LargestInt i = value.asLargestInt();
  if (i < low || (i >= 0 && static_cast<Json::LargestUInt>(i) > high)) return false;
  out = i;
  return true;
}

// The int and uint readings: reals cut toward zero, bools 1/0, anything out of [low, high] refused.
template <typename T>
void read_integer(const Json::Value& value, Json::LargestInt low, Json::LargestUInt high, const char* what, T& out) {
  Json::LargestInt number = 0;
  switch (value.type()) {
    case Json::nullValue: out = 0; return;
    case Json::intValue:
    case Json::uintValue:
      if (!integer_within(value, low, high, number)) refuse(what);
      out = static_cast<T>(number);
      return;
    case Json::realValue:
      if (!truncate_within(value.asDouble(), static_cast<double>(low), static_cast<double>(high), out)) refuse(what);
      return;
    case Json::booleanValue: out = value.asBool() ? 1 : 0; return;
    default: refuse(what);
  }
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

const Json::Value& member_of(const Json::Value& value, const char* key) {
  static const Json::Value null_value;
  if (value.isNull()) return null_value;
  if (!value.isObject()) refuse(key);
  const Json::Value* found = value.find(key, key + std::char_traits<char>::length(key));
  return found != nullptr ? *found : null_value;
}

const Json::Value& element_of(const Json::Value& value, Json::ArrayIndex index) {
  static const Json::Value null_value;
  if (value.isNull()) return null_value;
  if (!value.isArray()) refuse("element");
  return index < value.size() ? value[index] : null_value;
}

Json::ArrayIndex size_of(const Json::Value& value) {
  return value.isArray() || value.isObject() ? value.size() : 0;
}

bool is_empty_value(const Json::Value& value) {
  return value.isNull() || ((value.isArray() || value.isObject()) && value.empty());
}

bool admits(const Json::Value& value, When when) {
  switch (when) {
    case When::always: return true;
    case When::not_empty: return !is_empty_value(value);
    case When::has_size: return size_of(value) != 0;
    case When::nonempty_array: return value.isArray() && !value.empty();
  }
  return false;
}

void read_text(const Json::Value& value, std::string& out) {
  switch (value.type()) {
    case Json::nullValue: out.clear(); return;
    case Json::intValue: out = std::to_string(value.asLargestInt()); return;
    case Json::uintValue: out = std::to_string(value.asLargestUInt()); return;
    case Json::realValue: {
      // "%.16g" without the locale: the library's own text ("2.0", "0.10000000000000001") is not it.
      char buffer[64];
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.asDouble(), std::chars_format::general, 16);
      out.assign(buffer, result.ptr);
      return;
    }
    case Json::stringValue: out = value.asString(); return;
    case Json::booleanValue: out = value.asBool() ? "true" : "false"; return;
    default: refuse("text");
  }
}

void read_int(const Json::Value& value, int& out) { read_integer(value, INT_MIN, INT_MAX, "int", out); }

void read_uint(const Json::Value& value, unsigned& out) { read_integer(value, 0, UINT_MAX, "uint", out); }

void read_bool(const Json::Value& value, bool& out) {
  switch (value.type()) {
    case Json::nullValue: out = false; return;
    case Json::intValue: out = value.asLargestInt() != 0; return;
    case Json::uintValue: out = value.asLargestUInt() != 0; return;
    case Json::realValue: out = value.asDouble() != 0.0; return;
    case Json::booleanValue: out = value.asBool(); return;
    default: refuse("bool");
  }
}

void read_double(const Json::Value& value, double& out) {
  switch (value.type()) {
    case Json::nullValue: out = 0.0; return;
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue: out = value.asDouble(); return;
    case Json::booleanValue: out = value.asBool() ? 1.0 : 0.0; return;
    default: refuse("double");
  }
}

int atoi_prefix(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t magnitude = 0;
  const int64_t limit = negative ? -static_cast<int64_t>(INT_MIN) : INT_MAX;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude >= limit) {
      magnitude = limit;  // saturated: the remaining digits change nothing
      break;
    }
  }
  return static_cast<int>(negative ? -magnitude : magnitude);
}

void read_atoi(const Json::Value& value, int& out) {
  std::string text;
  read_text(value, text);
  out = atoi_prefix(text);
}

void read_atoi_float(const Json::Value& value, float& out) {
  int number = 0;
  read_atoi(value, number);
  out = static_cast<float>(number);
}

void read_atoi_wide(const Json::Value& value, int64_t& out) {
  int number = 0;
  read_atoi(value, number);
  out = number;
}

void read_int_wide(const Json::Value& value, int64_t& out) {
  int number = 0;
  read_int(value, number);
  out = number;
}

void read_int64_text(const Json::Value& value, int64_t& out) {
  std::string text;
  read_text(value, text);
  out = to_int64_or_zero(text);
}

void read_uint64_text(const Json::Value& value, uint64_t& out) {
  std::string text;
  read_text(value, text);
  out = to_uint64_or_zero(text);
}

void read_is_one(const Json::Value& value, bool& out) {
  int number = 0;
  read_int(value, number);
  out = number == 1;
}

void read_int_as_text(const Json::Value& value, std::string& out) {
  int number = 0;
  read_int(value, number);
  out = std::to_string(number);
}

}  // namespace qx::utils
