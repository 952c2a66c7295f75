// The changed fields of one change-journal row: a small JSON-shaped value (null, flag, whole
// number, text, list, object) that the store writes as compact JSON text with object keys in
// ascending byte order at every level, so equal changes give byte-equal rows.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/money.h"

namespace zuvo::store {

class Fields;

class FieldValue {
 public:
  using Member = std::pair<std::string, FieldValue>;
  using Object = std::vector<Member>;
  using List = std::vector<FieldValue>;

  FieldValue() : value_(nullptr) {}
  FieldValue(std::nullptr_t) : value_(nullptr) {}
  template <std::integral T>
  FieldValue(T v) {
    if constexpr (std::same_as<T, bool>) {
      value_ = v;
    } else if constexpr (std::is_unsigned_v<T>) {
      value_ = static_cast<std::uint64_t>(v);
    } else {
      value_ = static_cast<std::int64_t>(v);
    }
  }
  FieldValue(core::Dirhams v) : value_(v.value()) {}
  FieldValue(core::BasisPoints v) : value_(v.value()) {}
  FieldValue(std::string v) : value_(std::move(v)) {}
  FieldValue(std::string_view v) : value_(std::string(v)) {}
  FieldValue(const char* v) : value_(std::string(v)) {}
  FieldValue(List v) : value_(std::move(v)) {}
  FieldValue(const Fields& v);
  template <class T>
  FieldValue(const std::optional<T>& v) : value_(nullptr) {
    if (v) *this = FieldValue(*v);
  }

  // Appends the compact JSON text of this value.
  void write_json(std::string& out) const;

 private:
  std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, std::string, List, Object> value_;
};

class Fields {
 public:
  Fields() = default;
  Fields(std::initializer_list<FieldValue::Member> members) : members_(members) {}

  // Sets one member; a key set twice keeps its last value.
  Fields& set(std::string key, FieldValue value) {
    members_.emplace_back(std::move(key), std::move(value));
    return *this;
  }
  const FieldValue::Object& members() const { return members_; }

  // {"a":1,"b":"x"}: compact, keys in ascending byte order, text as UTF-8 (invalid bytes replaced).
  std::string json() const;

 private:
  FieldValue::Object members_;
};

// Appends `text` as a JSON string: quotes, backslashes and control characters escaped, other
// characters as themselves, invalid UTF-8 replaced by U+FFFD.
void append_json_string(std::string& out, std::string_view text);

}  // namespace zuvo::store
