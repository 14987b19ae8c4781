#pragma once
// Reads a reply into a record by its field list (record_fields.h), member by member in the list's
// order. The first value that does not fit throws ReplyShapeError and ends the reading: members
// read before it keep their new values, the element being built is dropped (elements already
// appended stay), the rest keep what they held. The operation's row decides what follows.
//
// The one header of the web-API client that includes the JSON library; operation files include
// it to read, readings of their own included.

#include <json/json.h>

#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "webapi/core/openapi_operation.h"
#include "webapi/core/record_fields.h"

namespace qx::utils {

// Structure access, as every reading does it.
// The member `key` of an object (null when missing); null for null; anything else fails.
const Json::Value& member_of(const Json::Value& value, const char* key);
// Element `index` of an array (null past the end); null for null; anything else fails.
const Json::Value& element_of(const Json::Value& value, Json::ArrayIndex index);
// The elements of an array, the members of an object, 0 for anything else.
Json::ArrayIndex size_of(const Json::Value& value);
// Null, [] or {}.
bool is_empty_value(const Json::Value& value);
bool admits(const Json::Value& value, When when);

template <class R, class M>
bool bind_field(const Json::Value& object, R& record, const Field<R, M>& field) {
  const Json::Value& value = member_of(object, field.key);
  if (admits(value, field.guard)) field.convert(value, record.*field.member);
  return true;
}

namespace detail {

template <class E, class Fields>
void read_element(const Json::Value& value, E& element, const Fields& fields) {
  if constexpr (std::is_same_v<Fields, OwnFields>) {
    if constexpr (std::is_same_v<E, std::string>)
      read_text(value, element);
    else
      read_record(value, element);
  } else if constexpr (std::is_same_v<Fields, Conversion<E>>) {
    fields(value, element);
  } else {
    read_fields(value, element, fields);
  }
}

// Calls visit(element) for each element of the value under `key`, as a list walks it.
template <class Visit>
void for_each_element(const Json::Value& object, const char* key, When guard, Visit visit) {
  const Json::Value& value = member_of(object, key);
  if (!admits(value, guard)) return;
  for (Json::ArrayIndex i = 0, n = size_of(value); i < n; ++i) visit(element_of(value, i));
}

}  // namespace detail

template <class R, class E, class ElementFields>
bool bind_field(const Json::Value& object, R& record, const ListField<R, E, ElementFields>& field) {
  detail::for_each_element(object, field.key, field.guard, [&](const Json::Value& value) {
    if (field.required_key != nullptr && member_of(value, field.required_key).isNull()) return;
    if (field.admit != nullptr && !field.admit(value)) return;
    E element{};
    detail::read_element(value, element, field.element_fields);
    if (field.keep == nullptr || field.keep(element)) (record.*field.member).push_back(std::move(element));
  });
  return true;
}

template <class R, class E, class Fields>
bool bind_field(const Json::Value& object, R& record, const MapField<R, E, Fields>& field) {
  detail::for_each_element(object, field.key, field.guard, [&](const Json::Value& value) {
    E element{};
    detail::read_element(value, element, field.fields);
    std::string key = element.*field.key_member;
    (record.*field.member).emplace(std::move(key), std::move(element));
  });
  return true;
}

template <class R, class S, class Fields>
bool bind_field(const Json::Value& object, R& record, const EmbeddedField<R, S, Fields>& field) {
  const Json::Value& value = member_of(object, field.key);
  if (admits(value, field.guard)) detail::read_element(value, record.*field.member, field.fields);
  return true;
}

template <class R, class Fields>
bool bind_field(const Json::Value& object, R& record, const Scope<Fields>& scope) {
  const Json::Value& value = member_of(object, scope.key);
  if (admits(value, scope.guard)) read_fields(value, record, scope.fields);
  return true;
}

template <class R>
bool bind_field(const Json::Value& object, R& record, const Envelope& envelope) {
  const Json::Value& code = member_of(object, envelope.code_key);
  if (envelope.only_when_not_empty && is_empty_value(code)) return true;
  int value = 0;
  read_int(code, value);
  record.header.code = value;
  if (envelope.description_key != nullptr) read_text(member_of(object, envelope.description_key), record.header.description);
  return !envelope.stops_unless_zero || value == 0;
}

// Reads `fields` in order, up to the end or an envelope that stops the reading.
template <class R, class Fields>
void read_fields(const Json::Value& object, R& record, const Fields& fields) {
  std::apply([&](const auto&... field) { (void)(bind_field(object, record, field) && ...); }, fields);
}

// Reads `record` by its own field list: `fields(const R*)`, found by argument-dependent lookup.
template <class R>
void read_record(const Json::Value& object, R& record) {
  read_fields(object, record, fields(static_cast<const R*>(nullptr)));
}

}  // namespace qx::utils
