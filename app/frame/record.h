// Records described once. A record's field list (its JSON keys and the members they fill) drives
// both reading it from the page's JSON and writing it back: the bridge's refusal texts when a
// field is missing or of the wrong type, the repeated-key refusal (made when the body is read),
// the object-or-list form, and the refusal of a typed value that does not parse (a date, a fixed
// choice, a text holding control characters), which is kept until the caller's checks have run.
//
//   struct RoomIn { std::optional<std::string> id; std::string name; std::int64_t capacity; };
//   template <>
//   struct RecordOf<RoomIn> {
//     static constexpr auto description = record<RoomIn>(
//         {"RoomIn", RecordForm::named}, field("id", &RoomIn::id), field("name", &RoomIn::name),
//         field("capacity", &RoomIn::capacity));
//   };
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/dispatch/command_error.h"
#include "app/dispatch/json.h"
#include "app/dispatch/json_text.h"
#include "core/calendar.h"
#include "core/money.h"

namespace zuvo::app {

// How a record takes a value that is not an object.
enum class RecordForm {
  object,          // refused as "expected a map"
  named,           // refused as "expected struct {name}"
  object_or_list,  // a list of exactly its field values in order; other values "expected a map"
  named_or_list,   // the same, other values "expected struct {name}"
};

struct RecordInfo {
  std::string_view name;
  RecordForm form = RecordForm::object;
};

// What a text field may hold.
enum class TextKind {
  line,       // no control characters at all
  multiline,  // line breaks and tabs allowed
  secret,     // taken as typed (a password): never judged, never repeated
};

// The refusal of a field whose value has the right JSON type but no meaning (a date that is not a
// day, a fixed choice outside its list, control characters): raised after the command's checks.
inline constexpr std::string_view kBadDateText = "التاريخ غير صحيح.";
inline constexpr std::string_view kControlCharText = "النص يحتوي على رموز تحكم غير مسموح بها.";

template <class T, class M>
struct Field {
  std::string_view key;
  M T::*member;
  TextKind text = TextKind::line;
  bool omit_when_none = false;     // writing: leave an absent optional out instead of null
  bool defaulted = false;          // reading: an absent key keeps the member's default
  bool null_defaulted = false;     // reading: null too keeps it (an optional list sent as null)
  std::string_view refusal;        // a typed value that does not parse (empty: the default)
  std::string_view refusal_field;  // the field that refusal names (empty: the key)

  constexpr Field multiline() const {
    return with([](Field& f) { f.text = TextKind::multiline; });
  }
  constexpr Field secret() const {
    return with([](Field& f) { f.text = TextKind::secret; });
  }
  constexpr Field omit_none() const {
    return with([](Field& f) { f.omit_when_none = true; });
  }
  constexpr Field or_default() const {
    return with([](Field& f) { f.defaulted = true; });
  }
  constexpr Field or_default_on_null() const {
    return with([](Field& f) {
      f.defaulted = true;
      f.null_defaulted = true;
    });
  }
  constexpr Field refuse(std::string_view message, std::string_view field = {}) const {
    return with([&](Field& f) {
      f.refusal = message;
      f.refusal_field = field;
    });
  }

 private:
  template <class F>
  constexpr Field with(F change) const {
    Field copy = *this;
    change(copy);
    return copy;
  }
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view key, M T::*member) {
  return Field<T, M>{key, member};
}

template <class T, class... F>
struct RecordDescription {
  RecordInfo info;
  std::tuple<F...> fields;
};

template <class T, class... F>
constexpr RecordDescription<T, F...> record(RecordInfo info, F... fields) {
  return RecordDescription<T, F...>{info, std::tuple<F...>(fields...)};
}

// The description of record T, given by specialising this template next to the record's use.
template <class T>
struct RecordOf;

template <class T>
concept Described = requires {
  RecordOf<T>::description;
};

// Fixed choices: `enum_text(E)` and `parse_enum(std::string_view, E&)` are found for them.
template <class E>
concept Choice = std::is_enum_v<E> && requires(E e, std::string_view text) {
  { enum_text(e) } -> std::convertible_to<std::string_view>;
  { parse_enum(text, e) } -> std::same_as<bool>;
};

// ---------------------------------------------------------------------------------------------
// Reading

// The state of one reading: the first structural fault (the bridge's refusal detail) and the
// first value refusal.
struct Reading {
  std::optional<std::string> fault;
  std::optional<CommandError> refusal;

  bool ok() const { return !fault; }
  void fail(std::string detail) {
    if (!fault) fault = std::move(detail);
  }
  void mismatch(const Json& found, std::string_view expected) {
    fail(std::string("invalid type: ") + json_kind_name(found) + ", expected " + std::string(expected));
  }
  void refuse(std::string_view message, std::string_view field) {
    if (!refusal) refusal = validation_error(std::string(message), std::string(field));
  }
};

// True when the text holds a character the field does not allow.
bool has_forbidden_controls(std::string_view text, TextKind kind);

struct FieldContext {
  std::string_view key;
  TextKind text = TextKind::line;
  std::string_view refusal;
  std::string_view refusal_field;
  std::string_view refusal_key() const { return refusal_field.empty() ? key : refusal_field; }
};

template <class M>
struct Codec;

template <class T>
std::optional<T> read_record_value(const Json& value, Reading& reading);

// A field that is absent reads as absent only for optional members.
template <class M>
inline constexpr bool kOptionalMember = false;
template <class M>
inline constexpr bool kOptionalMember<std::optional<M>> = true;
// A member whose own type says what absent means (it is never "missing").
template <class T>
inline constexpr bool kMayBeAbsent = false;

template <class M>
void read_member(const Json* value, M& out, const FieldContext& context, Reading& reading) {
  if constexpr (kMayBeAbsent<M>) {
    if (value != nullptr) Codec<M>::read(*value, out, context, reading);
  } else if constexpr (kOptionalMember<M>) {
    if (value == nullptr || value->is_null()) {
      out.reset();
      return;
    }
    typename M::value_type inner{};
    Codec<typename M::value_type>::read(*value, inner, context, reading);
    out = std::move(inner);
  } else {
    if (value == nullptr) {
      reading.fail("missing field `" + std::string(context.key) + "`");
      return;
    }
    Codec<M>::read(*value, out, context, reading);
  }
}

// Whole numbers within the signed 64-bit range; fractions and exponents are read as floats.
std::optional<std::int64_t> whole_number(const Json& value);
// "invalid value: {kind}, expected {type}" for a number, else the type mismatch.
void refuse_number(const Json& value, Reading& reading, std::string_view type = "i64");

template <class N>
constexpr std::string_view number_type_name() {
  if constexpr (std::is_same_v<N, std::uint16_t>) return "u16";
  if constexpr (std::is_same_v<N, std::uint32_t>) return "u32";
  if constexpr (std::is_same_v<N, std::int32_t>) return "i32";
  if constexpr (std::is_same_v<N, std::uint8_t>) return "u8";
  if constexpr (std::is_same_v<N, std::uint64_t>) return "u64";
  return "i64";
}

template <>
struct Codec<std::string> {
  static void read(const Json& value, std::string& out, const FieldContext& context, Reading& reading) {
    if (!value.is_string()) return reading.mismatch(value, "a string");
    out = value.get<std::string>();
    if (has_forbidden_controls(out, context.text)) reading.refuse(kControlCharText, context.key);
  }
  template <class J>
  static J write(const std::string& value) {
    return J(value);
  }
  template <class J>
  static void write_text(const std::string& value, JsonTextWriter& out) {
    out.string(value);
  }
};

// Texts the program owns (catalogue keys and labels), written only.
template <>
struct Codec<std::string_view> {
  template <class J>
  static J write(std::string_view value) {
    return J(std::string(value));
  }
  template <class J>
  static void write_text(std::string_view value, JsonTextWriter& out) {
    out.string(value);
  }
};

template <>
struct Codec<bool> {
  static void read(const Json& value, bool& out, const FieldContext&, Reading& reading) {
    if (!value.is_boolean()) return reading.mismatch(value, "a boolean");
    out = value.get<bool>();
  }
  template <class J>
  static J write(bool value) {
    return J(value);
  }
  template <class J>
  static void write_text(bool value, JsonTextWriter& out) {
    out.boolean(value);
  }
};

template <>
struct Codec<std::int64_t> {
  static void read(const Json& value, std::int64_t& out, const FieldContext&, Reading& reading) {
    auto number = whole_number(value);
    if (!number) return refuse_number(value, reading);
    out = *number;
  }
  template <class J>
  static J write(std::int64_t value) {
    return J(value);
  }
  template <class J>
  static void write_text(std::int64_t value, JsonTextWriter& out) {
    out.integer(value);
  }
};

// Small counts and codes (chart codes, versions): written as numbers, read within their range.
template <class N>
requires(std::is_integral_v<N> && !std::is_same_v<N, bool> && !std::is_same_v<N, std::int64_t>) struct Codec<N> {
  static void read(const Json& value, N& out, const FieldContext&, Reading& reading) {
    auto number = whole_number(value);
    const bool fits = number && *number >= static_cast<std::int64_t>(std::numeric_limits<N>::min()) &&
                      static_cast<std::uint64_t>(*number) <= static_cast<std::uint64_t>(std::numeric_limits<N>::max());
    if (!fits) return refuse_number(value, reading, number_type_name<N>());
    out = static_cast<N>(*number);
  }
  template <class J>
  static J write(N value) {
    return J(value);
  }
  template <class J>
  static void write_text(N value, JsonTextWriter& out) {
    if constexpr (std::is_signed_v<N>) {
      out.integer(value);
    } else {
      out.unsigned_integer(value);
    }
  }
};

// An amount typed by a person: beyond the amount limit either way it is refused on its own field
// before anything is written, so no stored figure can carry a later sum out of 64 bits.
template <>
struct Codec<core::Dirhams> {
  static void read(const Json& value, core::Dirhams& out, const FieldContext& context, Reading& reading) {
    auto number = whole_number(value);
    if (!number) return refuse_number(value, reading);
    if (!core::within_amount_limit(*number)) reading.refuse(core::kInvalidAmountMessage, context.refusal_key());
    out = core::Dirhams(*number);
  }
  template <class J>
  static J write(core::Dirhams value) {
    return J(value.value());
  }
  template <class J>
  static void write_text(core::Dirhams value, JsonTextWriter& out) {
    out.integer(value.value());
  }
};

template <>
struct Codec<core::BasisPoints> {
  static void read(const Json& value, core::BasisPoints& out, const FieldContext&, Reading& reading) {
    auto number = whole_number(value);
    if (!number) return refuse_number(value, reading);
    out = core::BasisPoints(*number);
  }
  template <class J>
  static J write(core::BasisPoints value) {
    return J(value.value());
  }
  template <class J>
  static void write_text(core::BasisPoints value, JsonTextWriter& out) {
    out.integer(value.value());
  }
};

template <>
struct Codec<core::CalendarDate> {
  static void read(const Json& value, core::CalendarDate& out, const FieldContext& context, Reading& reading) {
    if (!value.is_string()) return reading.mismatch(value, "a string");
    auto date = core::parse_date(value.get_ref<const std::string&>());
    if (!date) {
      return reading.refuse(context.refusal.empty() ? kBadDateText : context.refusal, context.refusal_key());
    }
    out = *date;
  }
  template <class J>
  static J write(const core::CalendarDate& value) {
    return J(core::format_date(value));
  }
  template <class J>
  static void write_text(const core::CalendarDate& value, JsonTextWriter& out) {
    out.string(core::format_date(value));
  }
};

// A bound of a dated list: absent, null or the empty text is no bound.
struct DateBound {
  std::optional<core::CalendarDate> date;
  std::optional<std::string> text() const {
    return date ? std::optional<std::string>(core::format_date(*date)) : std::nullopt;
  }
};
template <>
inline constexpr bool kMayBeAbsent<DateBound> = true;

template <>
struct Codec<DateBound> {
  static void read(const Json& value, DateBound& out, const FieldContext& context, Reading& reading) {
    if (value.is_null()) return;
    if (!value.is_string()) return reading.mismatch(value, "a string");
    if (value.get_ref<const std::string&>().empty()) return;
    core::CalendarDate date;
    Codec<core::CalendarDate>::read(value, date, context, reading);
    out.date = date;
  }
};

// A member where absent and null mean different things: absent leaves it none ("keep what is
// stored"), null gives a present none ("remove it"), any other value the inner record.
template <class M>
inline constexpr bool kMayBeAbsent<std::optional<std::optional<M>>> = true;

template <class M>
struct Codec<std::optional<std::optional<M>>> {
  static void read(const Json& value, std::optional<std::optional<M>>& out, const FieldContext& context,
                   Reading& reading) {
    if (value.is_null()) {
      out.emplace(std::nullopt);
      return;
    }
    M inner{};
    Codec<M>::read(value, inner, context, reading);
    out.emplace(std::move(inner));
  }
};

// Any JSON value, handed on unchanged.
template <>
struct Codec<Json> {
  static void read(const Json& value, Json& out, const FieldContext&, Reading&) { out = value; }
  template <class J>
  static J write(const Json& value) {
    return J(value);
  }
};

template <Choice E>
struct Codec<E> {
  static void read(const Json& value, E& out, const FieldContext& context, Reading& reading) {
    if (!value.is_string()) return reading.mismatch(value, "a string");
    if (!parse_enum(value.get_ref<const std::string&>(), out)) {
      reading.refuse(context.refusal, context.refusal_key());
    }
  }
  template <class J>
  static J write(E value) {
    return J(std::string(enum_text(value)));
  }
  template <class J>
  static void write_text(E value, JsonTextWriter& out) {
    out.string(enum_text(value));
  }
};

template <class M>
struct Codec<std::vector<M>> {
  static void read(const Json& value, std::vector<M>& out, const FieldContext& context, Reading& reading) {
    if (!value.is_array()) return reading.mismatch(value, "a sequence");
    out.clear();
    out.reserve(value.size());
    for (const Json& item : value) {
      M element{};
      Codec<M>::read(item, element, context, reading);
      if (!reading.ok()) return;
      out.push_back(std::move(element));
    }
  }
  template <class J>
  static J write(const std::vector<M>& values) {
    J out = J::array();
    for (const M& value : values) out.push_back(Codec<M>::template write<J>(value));
    return out;
  }
  template <class J>
  static void write_text(const std::vector<M>& values, JsonTextWriter& out);
};

// A map of flags keyed by text (permission overrides).
template <class Compare>
struct Codec<std::map<std::string, bool, Compare>> {
  using Map = std::map<std::string, bool, Compare>;
  static void read(const Json& value, Map& out, const FieldContext&, Reading& reading) {
    if (!value.is_object()) return reading.mismatch(value, "a map");
    out.clear();
    for (const auto& [key, flag] : value.items()) {
      if (!flag.is_boolean()) return reading.mismatch(flag, "a boolean");
      out.insert_or_assign(key, flag.template get<bool>());
    }
  }
  template <class J>
  static J write(const Map& values) {
    J out = J::object();
    for (const auto& [key, flag] : values) out[key] = flag;
    return out;
  }
};

template <Described R>
struct Codec<R> {
  static void read(const Json& value, R& out, const FieldContext&, Reading& reading) {
    auto decoded = read_record_value<R>(value, reading);
    if (decoded) out = std::move(*decoded);
  }
  template <class J>
  static J write(const R& value);
  template <class J>
  static void write_text(const R& value, JsonTextWriter& out);
};

// Reads a record from its JSON value, or leaves the structural fault in `reading`.
template <class T>
std::optional<T> read_record_value(const Json& value, Reading& reading) {
  const auto& description = RecordOf<T>::description;
  const RecordInfo& info = description.info;
  constexpr std::size_t count = std::tuple_size_v<decltype(description.fields)>;
  const bool named = info.form == RecordForm::named || info.form == RecordForm::named_or_list;
  const bool list = info.form == RecordForm::object_or_list || info.form == RecordForm::named_or_list;
  if (list && value.is_array() && value.size() != count) {
    reading.fail("invalid length " + std::to_string(value.size()) + ", expected struct " + std::string(info.name) +
                 " with " + std::to_string(count) + " elements");
    return std::nullopt;
  }
  if (!value.is_object() && !(list && value.is_array())) {
    reading.mismatch(value, named ? "struct " + std::string(info.name) : std::string("a map"));
    return std::nullopt;
  }
  T out{};
  std::size_t position = 0;
  std::apply(
      [&](const auto&... fields) {
        auto one = [&](const auto& f) {
          if (!reading.ok()) return;
          const Json* member = nullptr;
          if (value.is_array()) {
            member = &value[position];
          } else if (auto it = value.find(std::string(f.key)); it != value.end()) {
            member = &*it;
          }
          ++position;
          if (member == nullptr && f.defaulted) return;
          if (member != nullptr && member->is_null() && f.null_defaulted) return;
          read_member(member, out.*(f.member), FieldContext{f.key, f.text, f.refusal, f.refusal_field}, reading);
        };
        (one(fields), ...);
      },
      description.fields);
  if (!reading.ok()) return std::nullopt;
  return out;
}

// ---------------------------------------------------------------------------------------------
// Writing

template <class J, class M>
J write_value(const M& value) {
  return Codec<M>::template write<J>(value);
}

// The record as a JSON object: members in the field list's order for OrderedJson, in ascending
// key order for Json.
template <class J, Described T>
J write_record(const T& value) {
  const auto& description = RecordOf<T>::description;
  J out = J::object();
  std::apply(
      [&](const auto&... fields) {
        auto one = [&](const auto& f) {
          const auto& member = value.*(f.member);
          using M = std::remove_cvref_t<decltype(member)>;
          if constexpr (kOptionalMember<M>) {
            if (!member) {
              if (!f.omit_when_none) out[std::string(f.key)] = nullptr;
              return;
            }
            out[std::string(f.key)] = write_value<J>(*member);
          } else {
            out[std::string(f.key)] = write_value<J>(member);
          }
        };
        (one(fields), ...);
      },
      description.fields);
  return out;
}

template <Described R>
template <class J>
J Codec<R>::write(const R& value) {
  return write_record<J>(value);
}

// ---------------------------------------------------------------------------------------------
// Writing text: the same bytes as the tree above would give, written without the tree.

// A value whose codec writes text itself; any other is written through its tree.
template <class J, class M>
void write_value_text(const M& value, JsonTextWriter& out) {
  if constexpr (requires { Codec<M>::template write_text<J>(value, out); }) {
    Codec<M>::template write_text<J>(value, out);
  } else {
    out.tree(Codec<M>::template write<J>(value));
  }
}

template <class J, class T, class F>
void write_member_text(const T& value, const F& f, JsonTextWriter& out) {
  const auto& member = value.*(f.member);
  using M = std::remove_cvref_t<decltype(member)>;
  if constexpr (kOptionalMember<M>) {
    if (!member) {
      if (f.omit_when_none) return;
      out.key(f.key);
      out.null_value();
      return;
    }
    out.key(f.key);
    write_value_text<J>(*member, out);
  } else {
    out.key(f.key);
    write_value_text<J>(member, out);
  }
}

// The positions of a record's fields, taken in ascending key order (the order Json writes).
template <Described T>
const auto& fields_in_key_order() {
  static const auto order = [] {
    const auto& fields = RecordOf<T>::description.fields;
    constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
    std::array<std::string_view, count> keys{};
    std::apply(
        [&](const auto&... f) {
          std::size_t i = 0;
          ((keys[i++] = f.key), ...);
        },
        fields);
    std::array<std::size_t, count> positions{};
    for (std::size_t i = 0; i < count; ++i) positions[i] = i;
    std::sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return positions;
  }();
  return order;
}

template <class Tuple, class Visit, std::size_t... I>
void visit_field_at(const Tuple& fields, std::size_t position, Visit&& visit, std::index_sequence<I...>) {
  ((position == I ? (visit(std::get<I>(fields)), 0) : 0), ...);
}

// Whole-number members written beside a record's own, as if set on its object afterwards.
using ExtraMembers = std::initializer_list<std::pair<std::string_view, std::int64_t>>;

// The record as a JSON object's text: members in the field list's order for OrderedJson, in
// ascending key order for Json; `extras` (in ascending key order) join them as members of their
// own, replacing a field of the same key.
template <class J, Described T>
void write_record_text(const T& value, JsonTextWriter& out, ExtraMembers extras = {}) {
  const auto& fields = RecordOf<T>::description.fields;
  using Fields = std::remove_cvref_t<decltype(fields)>;
  constexpr auto indices = std::make_index_sequence<std::tuple_size_v<Fields>>{};
  auto replaced = [&](std::string_view key) {
    return std::any_of(extras.begin(), extras.end(), [&](const auto& extra) { return extra.first == key; });
  };
  auto write_extra = [&](const auto& extra) {
    out.key(extra.first);
    out.integer(extra.second);
  };
  out.begin_object();
  if constexpr (std::is_same_v<J, OrderedJson>) {
    auto extra_for = [&](std::string_view key) {
      return std::find_if(extras.begin(), extras.end(), [&](const auto& extra) { return extra.first == key; });
    };
    std::apply(
        [&](const auto&... f) {
          auto one = [&](const auto& field) {
            if (auto extra = extra_for(field.key); extra != extras.end()) return write_extra(*extra);
            write_member_text<J>(value, field, out);
          };
          (one(f), ...);
        },
        fields);
    for (const auto& extra : extras) {
      bool is_field = false;
      std::apply([&](const auto&... f) { is_field = ((f.key == extra.first) || ...); }, fields);
      if (!is_field) write_extra(extra);
    }
  } else {
    auto next_extra = extras.begin();
    for (std::size_t position : fields_in_key_order<T>()) {
      visit_field_at(
          fields, position,
          [&](const auto& f) {
            for (; next_extra != extras.end() && next_extra->first <= f.key; ++next_extra) write_extra(*next_extra);
            if (!replaced(f.key)) write_member_text<J>(value, f, out);
          },
          indices);
    }
    for (; next_extra != extras.end(); ++next_extra) write_extra(*next_extra);
  }
  out.end_object();
}

template <Described R>
template <class J>
void Codec<R>::write_text(const R& value, JsonTextWriter& out) {
  write_record_text<J>(value, out);
}

template <class M>
template <class J>
void Codec<std::vector<M>>::write_text(const std::vector<M>& values, JsonTextWriter& out) {
  out.begin_array();
  for (const M& value : values) write_value_text<J>(value, out);
  out.end_array();
}

// A list of records.
template <class J, Described T>
J write_records(const std::vector<T>& values) {
  J out = J::array();
  for (const T& value : values) out.push_back(write_record<J>(value));
  return out;
}

}  // namespace zuvo::app
