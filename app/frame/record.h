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
//
// A record's key order (ascending, the default, or as declared: `{"Name", form, KeyOrder::declared}`)
// is part of its description, so every answer that carries it writes it the same way. A nested
// record's members may stand beside the record's own (`members_inline()`), and a flag may be
// written as one of two words (`words("overdue", "due")`).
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
#include "core/sent_choice.h"

namespace zuvo::app {

// How a record takes a value that is not an object.
enum class RecordForm {
  object,          // refused as "expected a map"
  named,           // refused as "expected struct {name}"
  object_or_list,  // a list of exactly its field values in order; other values "expected a map"
  named_or_list,   // the same, other values "expected struct {name}"
};

// How the keys of a written record follow each other: a flag of the record, so that every answer
// that carries it writes it the same way.
enum class KeyOrder {
  sorted,    // ascending byte order (the order a Json object keeps)
  declared,  // the field list's order
};

struct RecordInfo {
  std::string_view name;
  RecordForm form = RecordForm::object;
  KeyOrder order = KeyOrder::sorted;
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

// The description of record T, given by specialising this template next to the record's use.
template <class T>
struct RecordOf;

template <class T>
concept Described = requires {
  RecordOf<T>::description;
};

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
  bool inlined = false;            // a nested record whose members stand beside the record's own
  std::string_view when_true;      // a flag written as one of two words (written only)
  std::string_view when_false;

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
  constexpr Field members_inline() const requires Described<M> {
    return with([](Field& f) { f.inlined = true; });
  }
  constexpr Field words(std::string_view yes, std::string_view no) const requires std::same_as<M, bool> {
    return with([&](Field& f) {
      f.when_true = yes;
      f.when_false = no;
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

// Fixed choices: `enum_text(E)` is found for them, and `parse_enum(std::string_view, E&)` for
// those that are read.
template <class E>
concept NamedChoice = std::is_enum_v<E> && requires(E e) {
  { enum_text(e) } -> std::convertible_to<std::string_view>;
};
template <class E>
concept Choice = NamedChoice<E> && requires(E e, std::string_view text) {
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

// A JSON value kept as its text (a stored preference): written as the value the text holds, null
// when the text holds none.
struct StoredJson {
  std::string text;
};

// Any JSON value taken as it comes, for a command that judges it itself: whether it is an object,
// and its members in ascending key order with their texts (none for a value that is not a text).
struct TextMembers {
  bool object = false;
  std::vector<std::pair<std::string, std::optional<std::string>>> members;
};

// The text a JSON text holds when it is a JSON string.
std::optional<std::string> json_string_value(std::string_view json_text);

// ---------------------------------------------------------------------------------------------
// Member codecs: one table of functions per member type, written once out of line for the plain
// types (texts, flags, integers, amounts, rates, dates) and made from small templates for the
// shapes (optional, list, fixed choice, nested record). A type with none is a compile error.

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
  // Writes the member as JSON text (null for types that are only read).
  void (*write_text)(const void* member, JsonTextWriter& out) = nullptr;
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
ZUVO_LEAF_CODEC(std::nullptr_t);  // an answer of nothing: null
ZUVO_LEAF_CODEC(StoredJson);
ZUVO_LEAF_CODEC(TextMembers);  // read only
#undef ZUVO_LEAF_CODEC

// The plain types that are only ever written.
template <class M>
inline constexpr bool kWriteOnly =
    std::is_same_v<M, std::string_view> || std::is_same_v<M, std::nullptr_t> || std::is_same_v<M, StoredJson>;

// A type's own codec, specialised next to it: `read(const Json&, T&, const FieldContext&,
// Reading&)` and/or `write_text(const T&, JsonTextWriter&)`.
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
// Maps keyed by text in byte order: written as objects, members in the map's (ascending) order.
// Another container of (key, value) members kept in that order may say so by specialising this.
template <class M>
inline constexpr bool kMapMember = false;
template <class M>
inline constexpr bool kSentChoice = false;
template <class E>
inline constexpr bool kSentChoice<core::SentChoice<E>> = true;
template <class V>
inline constexpr bool kMapMember<std::map<std::string, V>> = true;
template <class V>
inline constexpr bool kMapMember<std::map<std::string, V, std::less<>>> = true;

template <class M>
constexpr const MemberOps& ops_for();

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
void write_list_text(const void* list, const ListAccess& access, const MemberOps& element, JsonTextWriter& out);
// Visits a map's members in its order: `visit(context, key, value)`.
struct MapAccess {
  void (*each)(const void* map, void* context, void (*visit)(void* context, std::string_view key, const void* value));
};
void write_map_text(const void* map, const MapAccess& access, const MemberOps& element, JsonTextWriter& out);
bool is_null(const Json& value);
void read_choice(const Json& value, void* member, bool (*parse)(std::string_view, void*), const FieldContext& context,
                 Reading& reading);

template <class M>
struct OptionalOps {
  using O = std::optional<M>;
  static void read(const Json& value, void* member, const FieldContext& context, Reading& reading) {
    ops_for<M>().read(value, &static_cast<O*>(member)->emplace(), context, reading);
  }
  static void reset(void* member) { static_cast<O*>(member)->reset(); }
  static bool none(const void* member) { return !static_cast<const O*>(member)->has_value(); }
  static void write_text(const void* member, JsonTextWriter& out) {
    const O& value = *static_cast<const O*>(member);
    if (!value) return out.null_value();
    ops_for<M>().write_text(&*value, out);
  }
  static constexpr MemberOps ops{Presence::optional, readable<M>() ? &read : nullptr, &reset, &none, &write_text};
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
  static void write_text(const void* member, JsonTextWriter& out) {
    write_list_text(member, access, ops_for<M>(), out);
  }
  static constexpr MemberOps ops{Presence::required, readable<M>() ? &read : nullptr, nullptr, nullptr, &write_text};
};

template <class M>
struct MapOps {
  static void each(const void* map, void* context, void (*visit)(void*, std::string_view, const void*)) {
    for (const auto& [key, value] : *static_cast<const M*>(map)) visit(context, key, &value);
  }
  static constexpr MapAccess access{&each};
  using V = std::remove_cvref_t<decltype(std::declval<const M&>().begin()->second)>;
  static void write_text(const void* member, JsonTextWriter& out) { write_map_text(member, access, ops_for<V>(), out); }
  static constexpr MemberOps ops{Presence::required, nullptr, nullptr, nullptr, &write_text};
};

template <NamedChoice E>
struct ChoiceOps {
  static bool parse(std::string_view text, void* member) { return parse_enum(text, *static_cast<E*>(member)); }
  static void read(const Json& value, void* member, const FieldContext& context, Reading& reading) {
    read_choice(value, member, &parse, context, reading);
  }
  static constexpr auto kRead = [] {
    void (*read_fn)(const Json&, void*, const FieldContext&, Reading&) = nullptr;
    if constexpr (Choice<E>) read_fn = &read;
    return read_fn;
  }();
  static void write_text(const void* member, JsonTextWriter& out) {
    out.string(enum_text(*static_cast<const E*>(member)));
  }
  static constexpr MemberOps ops{Presence::required, kRead, nullptr, nullptr, &write_text};
};

// A fixed choice read leniently: any text is taken as a text field takes it (a string, no
// control characters), a known one as its value, any other kept as sent for the rule that refuses
// it; written as its text.
template <Choice E>
struct SentChoiceOps {
  using S = core::SentChoice<E>;
  static void read(const Json& value, void* member, const FieldContext& context, Reading& reading) {
    std::string text;
    Leaf<std::string>::ops.read(value, &text, context, reading);
    *static_cast<S*>(member) = S(text);
  }
  static void write_text(const void* member, JsonTextWriter& out) {
    const S& choice = *static_cast<const S*>(member);
    out.string(choice.known() ? enum_text(*choice.known()) : std::string_view(choice.unknown_text()));
  }
  static constexpr MemberOps ops{Presence::required, &read, nullptr, nullptr, &write_text};
};

// A type's own codec.
template <class M>
struct OwnCodecOps {
  static void read(const Json& value, void* member, const FieldContext& context, Reading& reading) {
    Codec<M>::read(value, *static_cast<M*>(member), context, reading);
  }
  static void write_text(const void* member, JsonTextWriter& out) {
    Codec<M>::write_text(*static_cast<const M*>(member), out);
  }
  static constexpr bool kReads = requires(const Json& v, M& m, const FieldContext& c, Reading& r) {
    Codec<M>::read(v, m, c, r);
  };
  static constexpr bool kWrites = requires(const M& m, JsonTextWriter& out) { Codec<M>::write_text(m, out); };
  static constexpr MemberOps make() {
    MemberOps ops{kMayBeAbsent<M> ? Presence::may_be_absent : Presence::required};
    if constexpr (kReads) ops.read = &read;
    if constexpr (kWrites) ops.write_text = &write_text;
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
  std::string_view when_true;  // a flag written as a word
  std::string_view when_false;
};

// A record's constant table: its fields in declared order and their positions in ascending key
// order (the order a Json object keeps).
struct RecordTable {
  RecordInfo info;
  std::vector<FieldEntry> fields;
  std::vector<std::size_t> sorted;
};

// Orders the positions; the fields' keys are unique.
RecordTable make_record_table(RecordInfo info, std::vector<FieldEntry> fields);

// Adds one field to a table being built: `entry`, or, for a nested record whose members stand
// beside the record's own, the members of `inlined` moved by the entry's offset.
void add_field(std::vector<FieldEntry>& fields, const FieldEntry& entry, const RecordTable* inlined);

template <Described T>
const RecordTable& table_of() {
  static const RecordTable table = [] {
    const auto& description = RecordOf<T>::description;
    const T probe{};
    const auto* base = reinterpret_cast<const char*>(&probe);
    std::vector<FieldEntry> fields;
    fields.reserve(std::tuple_size_v<std::remove_cvref_t<decltype(description.fields)>>);
    std::apply(
        [&](const auto&... f) {
          auto add = [&](const auto& one) {
            using M = std::remove_cvref_t<decltype(probe.*(one.member))>;
            const RecordTable* inlined = nullptr;
            if constexpr (Described<M>) {
              if (one.inlined) inlined = &table_of<M>();
            }
            add_field(fields,
                      FieldEntry{one.key, reinterpret_cast<const char*>(&(probe.*(one.member))) - base, &ops_for<M>(),
                                 one.text, one.omit_when_none, one.defaulted, one.null_defaulted, one.refusal,
                                 one.refusal_field, one.when_true, one.when_false},
                      inlined);
          };
          (add(f), ...);
        },
        description.fields);
    return make_record_table(description.info, std::move(fields));
  }();
  return table;
}

// Reads a record from its JSON value into `out` (a fresh record); false with the structural fault
// left in `reading`.
bool read_record(const Json& value, void* out, const RecordTable& table, Reading& reading);

// Whole-number members written beside a record's own, as if set on its object afterwards.
using ExtraMembers = std::initializer_list<std::pair<std::string_view, std::int64_t>>;
// The record as a JSON object's text in its table's order; `extras` (in ascending key order) join
// it as members of their own, replacing a field of the same key.
void write_record_text(const void* record, const RecordTable& table, JsonTextWriter& out, ExtraMembers extras = {});

template <Described R>
struct RecordOps {
  static void read(const Json& value, void* member, const FieldContext&, Reading& reading) {
    read_record(value, member, table_of<R>(), reading);
  }
  static void write_text(const void* member, JsonTextWriter& out) { write_record_text(member, table_of<R>(), out); }
  static constexpr MemberOps ops{Presence::required, &read, nullptr, nullptr, &write_text};
};

template <class M>
inline constexpr bool kNoCodec = false;

template <class M>
constexpr const MemberOps& ops_for() {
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
  } else if constexpr (kMapMember<M>) {
    return MapOps<M>::ops;
  } else if constexpr (NamedChoice<M>) {
    return ChoiceOps<M>::ops;
  } else if constexpr (kSentChoice<M>) {
    return SentChoiceOps<typename M::value_type>::ops;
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
    return !kWriteOnly<M>;
  } else if constexpr (kMapMember<M>) {
    return false;
  } else if constexpr (kOptionalMember<M> || kListMember<M>) {
    return readable<typename M::value_type>();
  } else if constexpr (Described<M>) {
    return std::apply(
        [](const auto&... f) {
          return ((f.when_true.empty() && readable<std::remove_cvref_t<decltype(std::declval<M&>().*(f.member))>>()) &&
                  ...);
        },
        RecordOf<M>::description.fields);
  } else if constexpr (std::is_enum_v<M>) {
    return Choice<M>;
  } else {
    return true;
  }
}

// ---------------------------------------------------------------------------------------------
// Writing: every answer is written as JSON text through the one writer.

template <class M>
void write_value_text(const M& value, JsonTextWriter& out) {
  ops_for<M>().write_text(&value, out);
}

template <Described T>
void write_record_text(const T& value, JsonTextWriter& out, ExtraMembers extras = {}) {
  write_record_text(&value, table_of<T>(), out, extras);
}

}  // namespace zuvo::app
