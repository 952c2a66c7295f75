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

  // Every body is out of line (the value's variant is costly to instantiate), so a file that only
  // builds fields compiles none of it.
  FieldValue();
  FieldValue(std::nullptr_t);
  template <std::integral T>
  FieldValue(T v) : FieldValue() {
    if constexpr (std::same_as<T, bool>) {
      set_flag(v);
    } else if constexpr (std::is_unsigned_v<T>) {
      set_unsigned(static_cast<std::uint64_t>(v));
    } else {
      set_signed(static_cast<std::int64_t>(v));
    }
  }
  FieldValue(core::Dirhams v);
  FieldValue(core::BasisPoints v);
  FieldValue(std::string v);
  FieldValue(std::string_view v);
  FieldValue(const char* v);
  FieldValue(List v);
  FieldValue(const Fields& v);
  template <class T>
  FieldValue(const std::optional<T>& v) : FieldValue() {
    if (v) *this = FieldValue(*v);
  }
  FieldValue(const FieldValue& other);
  FieldValue(FieldValue&& other) noexcept;
  FieldValue& operator=(const FieldValue& other);
  FieldValue& operator=(FieldValue&& other) noexcept;
  ~FieldValue();

  // Appends the compact JSON text of this value.
  void write_json(std::string& out) const;

 private:
  void set_flag(bool v);
  void set_signed(std::int64_t v);
  void set_unsigned(std::uint64_t v);

  std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, std::string, List, Object> value_;
};

class Fields {
 public:
  Fields();
  Fields(std::initializer_list<FieldValue::Member> members);
  Fields(const Fields& other);
  Fields(Fields&& other) noexcept;
  Fields& operator=(const Fields& other);
  Fields& operator=(Fields&& other) noexcept;
  ~Fields();

  // Sets one member; a key set twice keeps its last value.
  Fields& set(std::string key, FieldValue value);
  const FieldValue::Object& members() const { return members_; }

  // {"a":1,"b":"x"}: compact, keys in ascending byte order, text as UTF-8 (invalid bytes replaced).
  std::string json() const;

 private:
  FieldValue::Object members_;
};

// Appends `text` as a JSON string: quotes, backslashes and control characters escaped, other
// characters as themselves, each byte of broken UTF-8 replaced by U+FFFD (as stored rows have it).
void append_json_string(std::string& out, std::string_view text);

}  // namespace zuvo::store
