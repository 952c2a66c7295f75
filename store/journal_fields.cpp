// Compact JSON text of change-journal fields, with sorted keys and replaced invalid UTF-8.
#include "store/journal_fields.h"

#include <algorithm>

#include "core/text.h"

namespace zuvo::store {
namespace {

// Sorts a copy of the members by key and keeps one member per key, the last one set: set("b",1),
// set("a",2), set("b",3) sorts to a:2, b:1, b:3 and gives a:2, b:3.
FieldValue::Object sorted_members(const FieldValue::Object& members) {
  FieldValue::Object sorted = members;
  // The sort must be stable: equal keys keep their insertion order, so the last one set ends its
  // run and wins below. std::string's < compares as bytes.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Of equal keys keep the last one set.
  FieldValue::Object out;
  for (auto& member : sorted) {
    if (!out.empty() && out.back().first == member.first) {
      out.back() = std::move(member);
    } else {
      out.push_back(std::move(member));
    }
  }
  return out;
}

// Nested objects reach this through FieldValue::write_json, so keys are sorted and de-duplicated
// at every level. The stored members are never reordered.
void write_object(std::string& out, const FieldValue::Object& members) {
  out.push_back('{');
  bool first = true;
  for (const auto& [key, value] : sorted_members(members)) {
    if (!first) out.push_back(',');
    first = false;
    append_json_string(out, key);
    out.push_back(':');
    value.write_json(out);
  }
  out.push_back('}');
}

}  // namespace

// Each invalid byte is replaced on its own, so two broken bytes in a row give two U+FFFD.
void append_json_string(std::string& out, std::string_view text) {
  core::append_json_string(out, text, core::BrokenUtf8::per_byte);
}

FieldValue::FieldValue() : value_(nullptr) {}
FieldValue::FieldValue(std::nullptr_t) : value_(nullptr) {}
// Money and basis points are stored as the bare number their value() gives, so the JSON carries no
// unit.
FieldValue::FieldValue(core::Dirhams v) : value_(v.value()) {}
FieldValue::FieldValue(core::BasisPoints v) : value_(v.value()) {}
FieldValue::FieldValue(std::string v) : value_(std::move(v)) {}
FieldValue::FieldValue(std::string_view v) : value_(std::string(v)) {}
FieldValue::FieldValue(const char* v) : value_(std::string(v)) {}
FieldValue::FieldValue(List v) : value_(std::move(v)) {}
// Copies the Fields' members as they stand, duplicates included; write_object resolves the
// duplicates when the value is written.
FieldValue::FieldValue(const Fields& v) : value_(v.members()) {}
FieldValue::FieldValue(const FieldValue& other) = default;
FieldValue::FieldValue(FieldValue&& other) noexcept = default;
FieldValue& FieldValue::operator=(const FieldValue& other) = default;
FieldValue& FieldValue::operator=(FieldValue&& other) noexcept = default;
FieldValue::~FieldValue() = default;

void FieldValue::set_flag(bool v) { value_ = v; }
void FieldValue::set_signed(std::int64_t v) { value_ = v; }
void FieldValue::set_unsigned(std::uint64_t v) { value_ = v; }

void FieldValue::write_json(std::string& out) const {
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::nullptr_t>) {
          out += "null";
        } else if constexpr (std::is_same_v<V, bool>) {
          out += v ? "true" : "false";
        } else if constexpr (std::is_same_v<V, std::int64_t> || std::is_same_v<V, std::uint64_t>) {
          // Unsigned values have their own alternative, so one above the int64 range still prints
          // its exact digits.
          out += std::to_string(v);
        } else if constexpr (std::is_same_v<V, std::string>) {
          append_json_string(out, v);
        } else if constexpr (std::is_same_v<V, List>) {
          out.push_back('[');
          for (size_t i = 0; i < v.size(); ++i) {
            if (i > 0) out.push_back(',');
            v[i].write_json(out);
          }
          out.push_back(']');
        } else {
          // The only alternative left is Object.
          write_object(out, v);
        }
      },
      value_);
}

Fields::Fields() = default;
// Keeps the list in order, so a key given twice keeps the later value when json() writes it.
Fields::Fields(std::initializer_list<FieldValue::Member> members) : members_(members) {}
Fields::Fields(const Fields& other) = default;
Fields::Fields(Fields&& other) noexcept = default;
Fields& Fields::operator=(const Fields& other) = default;
Fields& Fields::operator=(Fields&& other) noexcept = default;
Fields::~Fields() = default;

// Appends rather than replaces: both copies stay in members() until the JSON is written, where
// sorted_members keeps the last.
Fields& Fields::set(std::string key, FieldValue value) {
  members_.emplace_back(std::move(key), std::move(value));
  return *this;
}

std::string Fields::json() const {
  std::string out;
  write_object(out, members_);
  return out;
}

}  // namespace zuvo::store
