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
//
// The field list becomes a constant table (key, member offset, the member type's codec) read and
// written by ordinary functions compiled once in record.cpp; a command file instantiates only the
// table and the small shape templates, never the JSON library's own members.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/dispatch/command_error.h"
#include "app/dispatch/json_fwd.h"
#include "app/dispatch/json_text.h"
#include "core/calendar.h"
#include "core/money.h"
#include "core/permissions.h"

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
  // "invalid type: {kind}, expected {expected}".
  void mismatch(const Json& found, std::string_view expected);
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

// Whole numbers within the signed 64-bit range; fractions and exponents are read as floats.
std::optional<std::int64_t> whole_number(const Json& value);
// "invalid value: {kind}, expected {type}" for a number, else the type mismatch.
void refuse_number(const Json& value, Reading& reading, std::string_view type = "i64");

// A bound of a dated list: absent, null or the empty text is no bound.
struct DateBound {
  std::optional<core::CalendarDate> date;
  std::optional<std::string> text() const {
    return date ? std::optional<std::string>(core::format_date(*date)) : std::nullopt;
  }
};

// ---------------------------------------------------------------------------------------------
// Member codecs: one table of functions per member type, written once out of line for the plain
// types (texts, flags, integers, amounts, rates, dates) and made from small templates for the
// shapes (optional, list, fixed choice, nested record). A type with none is a compile error.

// How the keys of a written object follow each other.
enum class KeyOrder {
  declared,  // the field list's order (an OrderedJson tree)
  sorted,    // ascending byte order (a Json tree)
};
template <class J>
inline constexpr KeyOrder kKeyOrderOf = std::is_same_v<J, OrderedJson> ? KeyOrder::declared : KeyOrder::sorted;

// What an absent member means when it is read.
enum class Presence {
  required,       // "missing field"
  optional,       // absent or null: none
  may_be_absent,  // the type says (left as it is when absent)
};

struct MemberOps {
  Presence presence = Presence::required;
  // Reads a present value into the member (null for types that are only written).
  void (*read)(const Json& value, void* member, const FieldContext& context, Reading& reading) = nullptr;
  // An optional member: made none, and whether it holds none.
  void (*reset)(void* member) = nullptr;
  bool (*none)(const void* member) = nullptr;
  void (*write_json)(const void* member, Json& out) = nullptr;
  void (*write_ordered)(const void* member, OrderedJson& out) = nullptr;
  void (*write_text)(const void* member, KeyOrder order, JsonTextWriter& out) = nullptr;
};

// The codecs of the plain types, defined in record.cpp.
template <class M>
struct Leaf;
#define ZUVO_LEAF_CODEC(Type)   \
  template <>                   \
  struct Leaf<Type> {           \
    static const MemberOps ops; \
  }
ZUVO_LEAF_CODEC(std::string);
ZUVO_LEAF_CODEC(std::string_view);  // texts the program owns (catalogue keys and labels), written only
ZUVO_LEAF_CODEC(bool);
ZUVO_LEAF_CODEC(std::int64_t);
ZUVO_LEAF_CODEC(std::int32_t);
ZUVO_LEAF_CODEC(std::uint8_t);
ZUVO_LEAF_CODEC(std::uint16_t);
ZUVO_LEAF_CODEC(std::uint32_t);
ZUVO_LEAF_CODEC(std::uint64_t);
ZUVO_LEAF_CODEC(core::Dirhams);
ZUVO_LEAF_CODEC(core::BasisPoints);
ZUVO_LEAF_CODEC(core::CalendarDate);
ZUVO_LEAF_CODEC(DateBound);
ZUVO_LEAF_CODEC(Json);  // any JSON value, handed on unchanged
ZUVO_LEAF_CODEC(core::PermissionOverrides);
#undef ZUVO_LEAF_CODEC

// A type's own codec, specialised next to it: `read(const Json&, T&, const FieldContext&,
// Reading&)`, `write<J>(const T&)` and optionally `write_text<J>(const T&, JsonTextWriter&)`.
template <class M>
struct Codec;

// A member whose own type says what absent means (it is never "missing").
template <class T>
inline constexpr bool kMayBeAbsent = false;

template <class M>
inline constexpr bool kOptionalMember = false;
template <class M>
inline constexpr bool kOptionalMember<std::optional<M>> = true;
template <class M>
inline constexpr bool kListMember = false;
template <class M>
inline constexpr bool kListMember<std::vector<M>> = true;

template <class M>
const MemberOps& ops_for();

// True when a member of type M can be read (some types are only ever written); reading a record
// with a member that cannot be read is a compile error.
template <class M>
constexpr bool readable();

// Reads one member: absent (`value` null) as its presence says, else through its codec.
void read_member(const Json* value, void* member, const MemberOps& ops, const FieldContext& context, Reading& reading);
template <class M>
void read_member(const Json* value, M& out, const FieldContext& context, Reading& reading) {
  read_member(value, &out, ops_for<M>(), context, reading);
}

// The shapes' out-of-line halves.
struct ListAccess {
  void (*clear)(void* list, std::size_t reserve);
  void* (*append)(void* list);
  std::size_t (*size)(const void* list);
  const void* (*at)(const void* list, std::size_t index);
};
void read_list(const Json& value, void* list, const ListAccess& access, const MemberOps& element,
               const FieldContext& context, Reading& reading);
void write_list_json(const void* list, const ListAccess& access, const MemberOps& element, Json& out);
void write_list_ordered(const void* list, const ListAccess& access, const MemberOps& element, OrderedJson& out);
void write_list_text(const void* list, const ListAccess& access, const MemberOps& element, KeyOrder order,
                     JsonTextWriter& out);
bool is_null(const Json& value);
void write_null(Json& out);
void write_null(OrderedJson& out);
void read_choice(const Json& value, void* member, bool (*parse)(std::string_view, void*), const FieldContext& context,
                 Reading& reading);
void write_text_value(std::string_view text, Json& out);
void write_text_value(std::string_view text, OrderedJson& out);

template <class M>
struct OptionalOps {
  using O = std::optional<M>;
  static void read(const Json& value, void* member, const FieldContext& context, Reading& reading) {
    ops_for<M>().read(value, &static_cast<O*>(member)->emplace(), context, reading);
  }
  static void reset(void* member) { static_cast<O*>(member)->reset(); }
  static bool none(const void* member) { return !static_cast<const O*>(member)->has_value(); }
  template <class J>
  static void write(const void* member, J& out) {
    const O& value = *static_cast<const O*>(member);
    if (!value) return write_null(out);
    if constexpr (std::is_same_v<J, Json>) {
      ops_for<M>().write_json(&*value, out);
    } else {
      ops_for<M>().write_ordered(&*value, out);
    }
  }
  static void write_text(const void* member, KeyOrder order, JsonTextWriter& out) {
    const O& value = *static_cast<const O*>(member);
    if (!value) return out.null_value();
    ops_for<M>().write_text(&*value, order, out);
  }
  static constexpr MemberOps ops{
      Presence::optional, readable<M>() ? &read : nullptr, &reset, &none, &write<Json>, &write<OrderedJson>,
      &write_text};
};

// A member where absent and null mean different things: absent leaves it none ("keep what is
// stored"), null gives a present none ("remove it"), any other value the inner record.
template <class M>
struct NestedOptionalOps {
  using O = std::optional<std::optional<M>>;
  static void read(const Json& value, void* member, const FieldContext& context, Reading& reading) {
    auto& out = *static_cast<O*>(member);
    out.emplace();
    if (!is_null(value)) ops_for<M>().read(value, &out->emplace(), context, reading);
  }
  static constexpr MemberOps ops{Presence::may_be_absent, &read};
};

template <class M>
struct ListOps {
  using L = std::vector<M>;
  static constexpr ListAccess access{
      [](void* list, std::size_t reserve) {
        static_cast<L*>(list)->clear();
        static_cast<L*>(list)->reserve(reserve);
      },
      [](void* list) -> void* { return &static_cast<L*>(list)->emplace_back(); },
      [](const void* list) { return static_cast<const L*>(list)->size(); },
      [](const void* list, std::size_t index) -> const void* { return &(*static_cast<const L*>(list))[index]; }};
  static void read(const Json& value, void* member, const FieldContext& context, Reading& reading) {
    read_list(value, member, access, ops_for<M>(), context, reading);
  }
  static void write_json(const void* member, Json& out) { write_list_json(member, access, ops_for<M>(), out); }
  static void write_ordered(const void* member, OrderedJson& out) {
    write_list_ordered(member, access, ops_for<M>(), out);
  }
  static void write_text(const void* member, KeyOrder order, JsonTextWriter& out) {
    write_list_text(member, access, ops_for<M>(), order, out);
  }
  static constexpr MemberOps ops{
      Presence::required, readable<M>() ? &read : nullptr, nullptr, nullptr, &write_json, &write_ordered, &write_text};
};

template <Choice E>
struct ChoiceOps {
  static bool parse(std::string_view text, void* member) { return parse_enum(text, *static_cast<E*>(member)); }
  static void read(const Json& value, void* member, const FieldContext& context, Reading& reading) {
    read_choice(value, member, &parse, context, reading);
  }
  template <class J>
  static void write(const void* member, J& out) {
    write_text_value(enum_text(*static_cast<const E*>(member)), out);
  }
  static void write_text(const void* member, KeyOrder, JsonTextWriter& out) {
    out.string(enum_text(*static_cast<const E*>(member)));
  }
  static constexpr MemberOps ops{Presence::required,  &read,      nullptr, nullptr, &write<Json>,
                                 &write<OrderedJson>, &write_text};
};

// A type's own codec, its tree written as text when it has no text writer.
template <class M>
struct OwnCodecOps {
  static void read(const Json& value, void* member, const FieldContext& context, Reading& reading) {
    Codec<M>::read(value, *static_cast<M*>(member), context, reading);
  }
  template <class J>
  static void write(const void* member, J& out) {
    out = Codec<M>::template write<J>(*static_cast<const M*>(member));
  }
  template <class J>
  static void write_text_as(const M& value, JsonTextWriter& out) {
    if constexpr (requires { Codec<M>::template write_text<J>(value, out); }) {
      Codec<M>::template write_text<J>(value, out);
    } else {
      out.tree(Codec<M>::template write<J>(value));
    }
  }
  static void write_text(const void* member, KeyOrder order, JsonTextWriter& out) {
    const M& value = *static_cast<const M*>(member);
    order == KeyOrder::sorted ? write_text_as<Json>(value, out) : write_text_as<OrderedJson>(value, out);
  }
  static constexpr bool kReads = requires(const Json& v, M& m, const FieldContext& c, Reading& r) {
    Codec<M>::read(v, m, c, r);
  };
  static constexpr bool kWrites = requires(const M& m) { Codec<M>::template write<Json>(m); };
  static constexpr MemberOps make() {
    MemberOps ops{kMayBeAbsent<M> ? Presence::may_be_absent : Presence::required};
    if constexpr (kReads) ops.read = &read;
    if constexpr (kWrites) {
      ops.write_json = &write<Json>;
      ops.write_ordered = &write<OrderedJson>;
      ops.write_text = &write_text;
    }
    return ops;
  }
  static constexpr MemberOps ops = make();
};

// ---------------------------------------------------------------------------------------------
// Records as tables

struct FieldEntry {
  std::string_view key;
  std::ptrdiff_t offset = 0;  // of the member within the record
  const MemberOps* ops = nullptr;
  TextKind text = TextKind::line;
  bool omit_when_none = false;
  bool defaulted = false;
  bool null_defaulted = false;
  std::string_view refusal;
  std::string_view refusal_field;
};

// A record's constant table: its fields in declared order, and their positions in ascending key
// order (the order a Json object keeps).
struct RecordTable {
  RecordInfo info;
  std::vector<FieldEntry> fields;
  std::vector<std::size_t> sorted;
};

// Orders the positions; the fields' keys are unique.
RecordTable make_record_table(RecordInfo info, std::vector<FieldEntry> fields);

template <Described T>
const RecordTable& table_of() {
  static const RecordTable table = [] {
    const auto& description = RecordOf<T>::description;
    const T probe{};
    const auto* base = reinterpret_cast<const char*>(&probe);
    std::vector<FieldEntry> fields;
    std::apply(
        [&](const auto&... f) {
          auto entry = [&](const auto& one) {
            using M = std::remove_cvref_t<decltype(probe.*(one.member))>;
            return FieldEntry{one.key,
                              reinterpret_cast<const char*>(&(probe.*(one.member))) - base,
                              &ops_for<M>(),
                              one.text,
                              one.omit_when_none,
                              one.defaulted,
                              one.null_defaulted,
                              one.refusal,
                              one.refusal_field};
          };
          fields = {entry(f)...};
        },
        description.fields);
    return make_record_table(description.info, std::move(fields));
  }();
  return table;
}

// Reads a record from its JSON value into `out` (a fresh record); false with the structural fault
// left in `reading`.
bool read_record(const Json& value, void* out, const RecordTable& table, Reading& reading);
void write_record_json(const void* record, const RecordTable& table, Json& out);
void write_record_ordered(const void* record, const RecordTable& table, OrderedJson& out);

// Whole-number members written beside a record's own, as if set on its object afterwards.
using ExtraMembers = std::initializer_list<std::pair<std::string_view, std::int64_t>>;
// The record as a JSON object's text in `order`; `extras` (in ascending key order) join it as
// members of their own, replacing a field of the same key.
void write_record_text(const void* record, const RecordTable& table, KeyOrder order, JsonTextWriter& out,
                       ExtraMembers extras = {});

template <Described R>
struct RecordOps {
  static void read(const Json& value, void* member, const FieldContext&, Reading& reading) {
    read_record(value, member, table_of<R>(), reading);
  }
  static void write_json(const void* member, Json& out) { write_record_json(member, table_of<R>(), out); }
  static void write_ordered(const void* member, OrderedJson& out) { write_record_ordered(member, table_of<R>(), out); }
  static void write_text(const void* member, KeyOrder order, JsonTextWriter& out) {
    write_record_text(member, table_of<R>(), order, out);
  }
  static constexpr MemberOps ops{Presence::required, &read, nullptr, nullptr, &write_json, &write_ordered, &write_text};
};

template <class M>
inline constexpr bool kNoCodec = false;

template <class M>
const MemberOps& ops_for() {
  if constexpr (requires { sizeof(Codec<M>); }) {
    return OwnCodecOps<M>::ops;
  } else if constexpr (requires { Leaf<M>::ops; }) {
    return Leaf<M>::ops;
  } else if constexpr (kOptionalMember<M>) {
    using Inner = typename M::value_type;
    if constexpr (kOptionalMember<Inner>) {
      return NestedOptionalOps<typename Inner::value_type>::ops;
    } else {
      return OptionalOps<Inner>::ops;
    }
  } else if constexpr (kListMember<M>) {
    return ListOps<typename M::value_type>::ops;
  } else if constexpr (Choice<M>) {
    return ChoiceOps<M>::ops;
  } else if constexpr (Described<M>) {
    return RecordOps<M>::ops;
  } else {
    static_assert(kNoCodec<M>, "this member's type has no codec");
  }
}

template <class M>
constexpr bool readable() {
  if constexpr (requires { sizeof(Codec<M>); }) {
    return OwnCodecOps<M>::kReads;
  } else if constexpr (requires { Leaf<M>::ops; }) {
    return !std::is_same_v<M, std::string_view>;
  } else if constexpr (kOptionalMember<M> || kListMember<M>) {
    return readable<typename M::value_type>();
  } else if constexpr (Described<M>) {
    return std::apply(
        [](const auto&... f) {
          return (readable<std::remove_cvref_t<decltype(std::declval<M&>().*(f.member))>>() && ...);
        },
        RecordOf<M>::description.fields);
  } else {
    return true;
  }
}

// ---------------------------------------------------------------------------------------------
// Writing: a tree (members in the field list's order for OrderedJson, in ascending key order for
// Json) or its text, the same bytes written without the tree.

template <class J, class M>
J write_value(const M& value) {
  J out;
  if constexpr (std::is_same_v<J, Json>) {
    ops_for<M>().write_json(&value, out);
  } else {
    ops_for<M>().write_ordered(&value, out);
  }
  return out;
}

template <class J, Described T>
J write_record(const T& value) {
  return write_value<J>(value);
}

// A list of records.
template <class J, Described T>
J write_records(const std::vector<T>& values) {
  return write_value<J>(values);
}

template <class J, class M>
void write_value_text(const M& value, JsonTextWriter& out) {
  ops_for<M>().write_text(&value, kKeyOrderOf<J>, out);
}

template <class J, Described T>
void write_record_text(const T& value, JsonTextWriter& out, ExtraMembers extras = {}) {
  write_record_text(&value, table_of<T>(), kKeyOrderOf<J>, out, extras);
}

}  // namespace zuvo::app
