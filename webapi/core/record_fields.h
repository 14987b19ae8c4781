#pragma once
// How a record declares its reading: a constexpr field list beside the record, in the order the
// reply is read (which may differ from the order the members are declared in):
//
//   constexpr auto fields(const oa_videos_by_user*) {
//     using namespace qx::utils;
//     using R = oa_videos_by_user;
//     return std::make_tuple(field("total", &R::total), field("count", &R::count),
//                            field("page", &R::page), list("videos", &R::videos));
//   }
//
// The binder (record_binder.h) reads any record from its list, finding `fields` by argument-
// dependent lookup, and an element record of a list or an embedded record from its own list. The
// kinds below say what is read, from which key, with which conversion and when; a reading that
// no list can say is a function of the operation instead. This header only declares the JSON
// value type: the reading itself, and the JSON library, live in the binder.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace Json {
class Value;
}

namespace qx::utils {

// When a value is read at all; otherwise its member keeps what it held.
enum class When {
  always,          // a missing key reads as null: an empty text, 0, false, 0.0, no element
  not_empty,       // unless null, [] or {}
  has_size,        // only an object with members or an array with elements
  nonempty_array,  // only an array with elements
};

// Conversions of one reply value (null for a missing key) into a member. Each throws
// ReplyShapeError for a value of a kind it refuses.
//   text: numbers in decimal, reals as "%.16g" (locale-free), true/false as "true"/"false";
//         arrays and objects fail.
//   int, uint: reals cut toward zero, bools 1/0; texts, arrays, objects and values out of range fail.
//   bool: numbers not 0; texts, arrays and objects fail.   double: bools 1.0/0.0; the same fail.
void read_text(const Json::Value& value, std::string& out);
void read_int(const Json::Value& value, int& out);
void read_uint(const Json::Value& value, unsigned& out);
void read_bool(const Json::Value& value, bool& out);
void read_double(const Json::Value& value, double& out);
// The text reading, then the decimal number at its start (atoi_prefix).
void read_atoi(const Json::Value& value, int& out);
void read_atoi_float(const Json::Value& value, float& out);
void read_atoi_wide(const Json::Value& value, int64_t& out);
// The int reading, widened.
void read_int_wide(const Json::Value& value, int64_t& out);
// The text reading, then the whole text as a decimal number; 0 when it is not one.
void read_int64_text(const Json::Value& value, int64_t& out);
void read_uint64_text(const Json::Value& value, uint64_t& out);
// True when the int reading gives 1.
void read_is_one(const Json::Value& value, bool& out);
// The int reading, kept as its decimal text.
void read_int_as_text(const Json::Value& value, std::string& out);

// C atoi's reading (leading white space, an optional sign, the digits up to the first other
// character; 0 without digits), except that a number past the int range saturates.
int atoi_prefix(const std::string& text);

template <class M>
using Conversion = void (*)(const Json::Value&, M&);

namespace detail {
template <class M>
struct DefaultConversion;  // none for other member types: name one with field(key, member, conversion)
template <>
struct DefaultConversion<std::string> {
  static constexpr Conversion<std::string> value = &read_text;
};
template <>
struct DefaultConversion<int> {
  static constexpr Conversion<int> value = &read_int;
};
template <>
struct DefaultConversion<unsigned> {
  static constexpr Conversion<unsigned> value = &read_uint;
};
template <>
struct DefaultConversion<bool> {
  static constexpr Conversion<bool> value = &read_bool;
};
template <>
struct DefaultConversion<double> {
  static constexpr Conversion<double> value = &read_double;
};
}  // namespace detail

// An element or embedded record read by its own field list.
struct OwnFields {};

// `kind` read only under `condition`.
template <class Kind>
constexpr Kind guarded(Kind kind, When condition) {
  kind.guard = condition;
  return kind;
}

// One member from one key.
template <class R, class M>
struct Field {
  const char* key;
  M R::*member;
  Conversion<M> convert;
  When guard = When::always;

  constexpr Field when(When condition) const { return guarded(*this, condition); }
};

template <class R, class M>
constexpr Field<R, M> field(const char* key, M R::*member) {
  return {key, member, detail::DefaultConversion<M>::value};
}
template <class R, class M>
constexpr Field<R, M> field(const char* key, M R::*member, Conversion<M> convert) {
  return {key, member, convert};
}

// A list from an array: one element per array element, in order, appended to what the list
// holds, each only once it was read whole. Texts take the text reading; element records their own
// field list unless `of` names another. A key holding an object with members fails at its first
// element; a text, a number, a bool or {} gives no element.
template <class R, class E, class ElementFields = OwnFields>
struct ListField {
  const char* key;
  std::vector<E> R::*member;
  ElementFields element_fields{};
  When guard = When::always;
  const char* required_key = nullptr;          // an element counts only when this member is present, not null
  bool (*admit)(const Json::Value&) = nullptr;  // an element is read only when this says so (it may throw)
  bool (*keep)(const E&) = nullptr;             // an element read whole is appended only when this says so

  constexpr ListField when(When condition) const { return guarded(*this, condition); }
  constexpr ListField only_with(const char* element_key) const {
    ListField f = *this;
    f.required_key = element_key;
    return f;
  }
  constexpr ListField admit_if(bool (*predicate)(const Json::Value&)) const {
    ListField f = *this;
    f.admit = predicate;
    return f;
  }
  constexpr ListField keep_if(bool (*predicate)(const E&)) const {
    ListField f = *this;
    f.keep = predicate;
    return f;
  }
  template <class Fields>
  constexpr ListField<R, E, Fields> of(Fields fields) const {
    return {key, member, fields, guard, required_key, admit, keep};
  }
};

template <class R, class E>
constexpr ListField<R, E> list(const char* key, std::vector<E> R::*member) {
  return {key, member};
}

// A record held by value, read from the object under the key (null reads as an empty object, so
// its texts become empty; a text or a number fails).
template <class R, class S, class Fields = OwnFields>
struct EmbeddedField {
  const char* key;
  S R::*member;
  Fields fields{};
  When guard = When::always;

  constexpr EmbeddedField when(When condition) const { return guarded(*this, condition); }
  template <class Other>
  constexpr EmbeddedField<R, S, Other> of(Other other) const {
    return {key, member, other, guard};
  }
};

template <class R, class S>
constexpr EmbeddedField<R, S> embedded(const char* key, S R::*member) {
  return {key, member};
}

// Members of the record itself read from a nested object ("data" then its "id").
template <class Fields>
struct Scope {
  const char* key;
  Fields fields;
  When guard = When::always;

  constexpr Scope when(When condition) const { return guarded(*this, condition); }
};

template <class... F>
constexpr Scope<std::tuple<F...>> within(const char* key, F... fields) {
  return {key, std::make_tuple(fields...)};
}

// A map from an array: each element read whole, then inserted under the text of one of its own
// members; the first element with a key wins, also over an entry of an earlier call.
template <class R, class E, class Fields = OwnFields>
struct MapField {
  const char* key;
  std::map<std::string, E> R::*member;
  std::string E::*key_member;
  Fields fields{};
  When guard = When::always;

  constexpr MapField when(When condition) const { return guarded(*this, condition); }
};

template <class R, class E>
constexpr MapField<R, E> map_by(const char* key, std::map<std::string, E> R::*member, std::string E::*key_member) {
  return {key, member, key_member};
}

// A code the reply carries itself, written into the record's header.
struct Envelope {
  const char* code_key;
  const char* description_key;  // also into the header, after the code; null: none
  bool only_when_not_empty;     // an empty value (null, [], {}) leaves the header alone
  bool stops_unless_zero;       // the rest of the list is read only when the code is then 0
};

// "errno" (unless empty) and "errmsg"; the rest only when the code is 0.
constexpr Envelope errno_envelope() { return {"errno", "errmsg", true, true}; }
// "error_code" (0 when missing); the rest only when it is 0, unless `stops` is false.
constexpr Envelope error_code_envelope(bool stops = true) { return {"error_code", nullptr, false, stops}; }
// "code" (0 when missing); the rest is read whatever it is.
constexpr Envelope code_envelope() { return {"code", nullptr, false, false}; }

// Defined in record_binder.h.
template <class R>
void read_record(const Json::Value& object, R& record);
template <class R, class Fields>
void read_fields(const Json::Value& object, R& record, const Fields& fields);

}  // namespace qx::utils
