// The shared pieces of records: the plain types' codecs, reading and writing a record through its
// table, whole numbers and their refusals, and the control-character rule for texts.
#include "app/frame/record.h"

#include <algorithm>
#include <limits>

#include "app/dispatch/json.h"
#include "core/text.h"

namespace zuvo::app {

// Goes through fail, so only the first structural fault of a reading is kept; a later mismatch in
// the same body does not replace it.
void Reading::mismatch(const Json& found, std::string_view expected) {
  fail(std::string("invalid type: ") + json_kind_name(found) + ", expected " + std::string(expected));
}

// The JSON library marks a non-negative parsed integer as unsigned, and is_number_integer is true
// for it too, so the first test takes only negative integers and the second takes unsigned ones up
// to the signed maximum; 9223372036854775808, 4000.0 and "4000" all give none.
std::optional<std::int64_t> whole_number(const Json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(v);
  }
  return std::nullopt;
}

// The refusal text follows the JSON kind: 4000.0 or an integer beyond the signed 64-bit range is
// still a number and reads "invalid value: ..., expected i64", while "4000" gives the type
// mismatch.
void refuse_number(const Json& value, Reading& reading, std::string_view type) {
  if (value.is_number()) {
    reading.fail(std::string("invalid value: ") + json_kind_name(value) + ", expected " + std::string(type));
  } else {
    reading.mismatch(value, type);
  }
}

// A secret is never judged; a line text refuses every byte below 0x20 that remains after trimming,
// a multiline text every such byte but line feed, carriage return and tab.
bool has_forbidden_controls(std::string_view text, TextKind kind) {
  if (kind == TextKind::secret) return false;
  // White space at either end is trimmed before anything is kept, so only what stays is judged.
  for (char c : core::trim(text)) {
    // Taken unsigned so that UTF-8 bytes from 0x80 up stay above 0x20 and pass, instead of
    // counting as negative values.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20) continue;
    if (kind == TextKind::multiline && (c == '\n' || c == '\r' || c == '\t')) continue;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// The plain types

namespace {

// Casts an untyped member pointer back to its type; this holds only while each ops table is used
// for the member type ops_for chose it for.
template <class M>
const M& as(const void* member) {
  return *static_cast<const M*>(member);
}
template <class M>
M& as(void* member) {
  return *static_cast<M*>(member);
}

// The type name shown in a refusal, as in "expected u8"; any N not listed here is named i64.
template <class N>
constexpr std::string_view number_type_name() {
  if constexpr (std::is_same_v<N, std::uint16_t>) return "u16";
  if constexpr (std::is_same_v<N, std::uint32_t>) return "u32";
  if constexpr (std::is_same_v<N, std::int32_t>) return "i32";
  if constexpr (std::is_same_v<N, std::uint8_t>) return "u8";
  if constexpr (std::is_same_v<N, std::uint64_t>) return "u64";
  return "i64";
}

// Small counts and codes (chart codes, versions): written as numbers, read within their range.
template <class N>
constexpr MemberOps integer_ops() {
  // Reads through whole_number, then checks N's limits: for u8, 300 fails the upper bound and -1
  // fails the lower bound of 0, each giving "invalid value: ..., expected u8"; a text gives the
  // type mismatch, and on any refusal the member is left unchanged.
  return MemberOps{Presence::required,
                   [](const Json& value, void* member, const FieldContext&, Reading& reading) {
                     auto number = whole_number(value);
                     const bool fits = number && *number >= static_cast<std::int64_t>(std::numeric_limits<N>::min()) &&
                                       static_cast<std::uint64_t>(*number) <=
                                           static_cast<std::uint64_t>(std::numeric_limits<N>::max());
                     if (!fits) return refuse_number(value, reading, number_type_name<N>());
                     as<N>(member) = static_cast<N>(*number);
                   },
                   nullptr, nullptr,
                   [](const void* member, JsonTextWriter& out) {
                     // Unsigned types go through unsigned_integer, so a u64 value above the signed
                     // maximum is written as itself rather than through a signed conversion.
                     if constexpr (std::is_signed_v<N>) {
                       out.integer(as<N>(member));
                     } else {
                       out.unsigned_integer(as<N>(member));
                     }
                   }};
}

// The text is stored even when it holds a forbidden control: refuse only records the first value
// refusal and leaves ok() true, so the rest of the record is still read and the command's checks
// still run before that refusal is raised.
void read_text(const Json& value, void* member, const FieldContext& context, Reading& reading) {
  if (!value.is_string()) return reading.mismatch(value, "a string");
  auto& out = as<std::string>(member);
  out = value.get<std::string>();
  if (has_forbidden_controls(out, context.text)) reading.refuse(kControlCharText, context.key);
}

// A string that is not a calendar day records the field's own refusal text, or kBadDateText when
// it has none, under refusal_key(), and the member is left unchanged.
void read_date(const Json& value, void* member, const FieldContext& context, Reading& reading) {
  if (!value.is_string()) return reading.mismatch(value, "a string");
  auto date = core::parse_date(value.get_ref<const std::string&>());
  if (!date) return reading.refuse(context.refusal.empty() ? kBadDateText : context.refusal, context.refusal_key());
  as<core::CalendarDate>(member) = *date;
}

// An amount typed by a person: beyond the amount limit either way it is refused on its own field
// before anything is written, so no stored figure can carry a later sum out of 64 bits.
void read_amount(const Json& value, void* member, const FieldContext& context, Reading& reading) {
  auto number = whole_number(value);
  if (!number) return refuse_number(value, reading);
  // The refusal is only recorded: the out-of-limit value is still stored on the next line, and the
  // rest of the record is still read.
  if (!core::within_amount_limit(*number)) reading.refuse(core::kInvalidAmountMessage, context.refusal_key());
  as<core::Dirhams>(member) = core::Dirhams(*number);
}

// Unlike read_amount, no limit is checked here: any whole number within the signed 64-bit range is
// stored.
void read_rate(const Json& value, void* member, const FieldContext&, Reading& reading) {
  auto number = whole_number(value);
  if (!number) return refuse_number(value, reading);
  as<core::BasisPoints>(member) = core::BasisPoints(*number);
}

// Null and the empty text leave the bound as it was, as absence does through may_be_absent; for a
// fresh record that is no bound.
void read_date_bound(const Json& value, void* member, const FieldContext& context, Reading& reading) {
  if (value.is_null()) return;
  if (!value.is_string()) return reading.mismatch(value, "a string");
  if (value.get_ref<const std::string&>().empty()) return;
  core::CalendarDate date;
  read_date(value, &date, context, reading);
  as<DateBound>(member).date = date;
}

// A map of flags keyed by text (permission overrides).
void read_flags(const Json& value, void* member, const FieldContext&, Reading& reading) {
  if (!value.is_object()) return reading.mismatch(value, "a map");
  auto& out = as<core::PermissionOverrides>(member);
  // Cleared first so that only the sent keys remain; a non-boolean value stops the loop with a
  // type mismatch, keeping the flags read before it.
  out.clear();
  for (const auto& [key, flag] : value.items()) {
    if (!flag.is_boolean()) return reading.mismatch(flag, "a boolean");
    out.insert_or_assign(key, flag.get<bool>());
  }
}

// The flags are held in ascending key order, the order of a JSON object's members.
void write_flags(const void* member, JsonTextWriter& out) {
  out.begin_object();
  for (const auto& [key, flag] : as<core::PermissionOverrides>(member)) {
    out.key(key);
    out.boolean(flag);
  }
  out.end_object();
}

}  // namespace

// Texts are read through read_text, so each text field is judged for control characters by its own
// TextKind from the field entry.
constinit const MemberOps Leaf<std::string>::ops{
    Presence::required, &read_text, nullptr, nullptr,
    [](const void* member, JsonTextWriter& out) { out.string(as<std::string>(member)); }};

// No read function: a record holding a string_view member cannot be read, as kWriteOnly and
// readable() say.
constinit const MemberOps Leaf<std::string_view>::ops{
    Presence::required, nullptr, nullptr, nullptr,
    [](const void* member, JsonTextWriter& out) { out.string(as<std::string_view>(member)); }};

constinit const MemberOps Leaf<bool>::ops{
    Presence::required,
    [](const Json& value, void* member, const FieldContext&, Reading& reading) {
      if (!value.is_boolean()) return reading.mismatch(value, "a boolean");
      as<bool>(member) = value.get<bool>();
    },
    nullptr, nullptr, [](const void* member, JsonTextWriter& out) { out.boolean(as<bool>(member)); }};

// Any whole number within the signed 64-bit range is taken; the narrower widths below go through
// integer_ops for their range check.
constinit const MemberOps Leaf<std::int64_t>::ops{
    Presence::required,
    [](const Json& value, void* member, const FieldContext&, Reading& reading) {
      auto number = whole_number(value);
      if (!number) return refuse_number(value, reading);
      as<std::int64_t>(member) = *number;
    },
    nullptr, nullptr, [](const void* member, JsonTextWriter& out) { out.integer(as<std::int64_t>(member)); }};

constinit const MemberOps Leaf<std::int32_t>::ops = integer_ops<std::int32_t>();
constinit const MemberOps Leaf<std::uint8_t>::ops = integer_ops<std::uint8_t>();
constinit const MemberOps Leaf<std::uint16_t>::ops = integer_ops<std::uint16_t>();
constinit const MemberOps Leaf<std::uint32_t>::ops = integer_ops<std::uint32_t>();
constinit const MemberOps Leaf<std::uint64_t>::ops = integer_ops<std::uint64_t>();

// Read through read_amount and its limit refusal; written as the plain whole value.
constinit const MemberOps Leaf<core::Dirhams>::ops{
    Presence::required, &read_amount, nullptr, nullptr,
    [](const void* member, JsonTextWriter& out) { out.integer(as<core::Dirhams>(member).value()); }};

constinit const MemberOps Leaf<core::BasisPoints>::ops{
    Presence::required, &read_rate, nullptr, nullptr,
    [](const void* member, JsonTextWriter& out) { out.integer(as<core::BasisPoints>(member).value()); }};

constinit const MemberOps Leaf<core::CalendarDate>::ops{
    Presence::required, &read_date, nullptr, nullptr,
    [](const void* member, JsonTextWriter& out) { out.string(core::format_date(as<core::CalendarDate>(member))); }};

// Read only, with no write function; an absent key leaves the bound unset because of
// may_be_absent.
constinit const MemberOps Leaf<DateBound>::ops{Presence::may_be_absent, &read_date_bound};

// Any value, null included, is copied whole and never refused; it is written back as to_json_text
// renders it.
constinit const MemberOps Leaf<Json>::ops{
    Presence::required,
    [](const Json& value, void* member, const FieldContext&, Reading&) { as<Json>(member) = value; }, nullptr, nullptr,
    [](const void* member, JsonTextWriter& out) { out.json_text(to_json_text(as<Json>(member))); }};

constinit const MemberOps Leaf<core::PermissionOverrides>::ops{Presence::required, &read_flags, nullptr, nullptr,
                                                               &write_flags};

// Writes null whatever the member holds, for an answer that carries nothing.
constinit const MemberOps Leaf<std::nullptr_t>::ops{Presence::required, nullptr, nullptr, nullptr,
                                                    [](const void*, JsonTextWriter& out) { out.null_value(); }};

namespace {

// The stored text in its normal form: the table takes any text, so it is read as JSON (white space
// around it allowed, null when it holds no one value) and written compact, an object's keys in
// ascending order whichever way the record around it is written.
std::string stored_value(const void* member) {
  // A stored text of ' {"b":1,"a":2} ' is written as {"a":2,"b":1}; a text such as "1 2", which
  // holds no single value, is written as null. Parsing without exceptions means a bad stored text
  // never throws here.
  const std::string& text = as<StoredJson>(member).text;
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  return value.is_discarded() ? std::string("null") : to_json_text(value);
}

}  // namespace

constinit const MemberOps Leaf<StoredJson>::ops{
    Presence::required, nullptr, nullptr, nullptr,
    [](const void* member, JsonTextWriter& out) { out.json_text(stored_value(member)); }};

// Never refuses: a value that is not an object gives `object` false and no members; an object's
// members are kept in the Json object's order, and a member that is not a string is kept with
// none.
constinit const MemberOps Leaf<TextMembers>::ops{
    Presence::required, [](const Json& value, void* member, const FieldContext&, Reading&) {
      auto& out = as<TextMembers>(member);
      out.object = value.is_object();
      out.members.clear();
      if (!out.object) return;
      for (const auto& [key, item] : value.items()) {
        out.members.emplace_back(key, item.is_string() ? std::optional(item.get<std::string>()) : std::nullopt);
      }
    }};

// Parsed without exceptions: the text "\"ab\"" gives ab, while 12 or a text that is not JSON give
// none.
std::optional<std::string> json_string_value(std::string_view json_text) {
  Json value = Json::parse(json_text.begin(), json_text.end(), nullptr, /*allow_exceptions=*/false);
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

// ---------------------------------------------------------------------------------------------
// The shapes

void read_member(const Json* value, void* member, const MemberOps& ops, const FieldContext& context, Reading& reading) {
  // Absence is settled here, before the codec runs, so each read function only ever sees a present
  // value.
  switch (ops.presence) {
    case Presence::may_be_absent:
      if (value != nullptr) ops.read(*value, member, context, reading);
      return;
    case Presence::optional:
      // Both absent and null make the optional none; any other value is read into a freshly
      // emplaced value.
      if (value == nullptr || value->is_null()) return ops.reset(member);
      ops.read(*value, member, context, reading);
      return;
    case Presence::required:
      // A required field left out is a structural fault, such as "missing field `capacity`", and
      // the member is not touched.
      if (value == nullptr) return reading.fail("missing field `" + std::string(context.key) + "`");
      ops.read(*value, member, context, reading);
      return;
  }
}

// The list is cleared and reserved to the array's size before its items are read, so what it held
// before is lost; a structural fault in an item stops the loop, a value refusal does not.
void read_list(const Json& value, void* list, const ListAccess& access, const MemberOps& element,
               const FieldContext& context, Reading& reading) {
  if (!value.is_array()) return reading.mismatch(value, "a sequence");
  access.clear(list, value.size());
  for (const Json& item : value) {
    element.read(item, access.append(list), context, reading);
    if (!reading.ok()) return;
  }
}

void write_list_text(const void* list, const ListAccess& access, const MemberOps& element, JsonTextWriter& out) {
  out.begin_array();
  const std::size_t size = access.size(list);
  for (std::size_t i = 0; i < size; ++i) element.write_text(access.at(list, i), out);
  out.end_array();
}

// The map's keys are unique and ascending, the order of a JSON object's members.
void write_map_text(const void* map, const MapAccess& access, const MemberOps& element, JsonTextWriter& out) {
  // The element codec and writer travel through void* because MapAccess::each takes a plain
  // function pointer, so the visitor lambda below cannot capture them.
  struct Context {
    const MemberOps& element;
    JsonTextWriter& out;
  } context{element, out};
  out.begin_object();
  access.each(map, &context, [](void* raw, std::string_view key, const void* value) {
    auto& c = *static_cast<Context*>(raw);
    c.out.key(key);
    c.element.write_text(value, c.out);
  });
  out.end_object();
}

// Kept out of line so that the header's templates can test for null without instantiating the JSON
// library's members.
bool is_null(const Json& value) { return value.is_null(); }

// A non-string is a type mismatch; a string the parser does not accept records the field's refusal
// text under refusal_key().
void read_choice(const Json& value, void* member, bool (*parse)(std::string_view, void*), const FieldContext& context,
                 Reading& reading) {
  if (!value.is_string()) return reading.mismatch(value, "a string");
  if (!parse(value.get_ref<const std::string&>(), member)) reading.refuse(context.refusal, context.refusal_key());
}

// ---------------------------------------------------------------------------------------------
// Records

RecordTable make_record_table(RecordInfo info, std::vector<FieldEntry> fields) {
  // Only positions are sorted, so `fields` keeps declared order for the list form and for declared
  // writing; since the keys are unique no ties arise, and the unstable std::sort gives one order.
  std::vector<std::size_t> sorted(fields.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i] = i;
  std::sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) { return fields[a].key < fields[b].key; });
  return RecordTable{info, std::move(fields), std::move(sorted)};
}

// An inlined entry is not added itself: each nested field's offset, counted within the nested
// record, is shifted by the entry's offset, so a nested member at 8 inside a record placed at 16
// lands at 24; the nested fields join in their own declared order.
void add_field(std::vector<FieldEntry>& fields, const FieldEntry& entry, const RecordTable* inlined) {
  if (inlined == nullptr) return fields.push_back(entry);
  for (FieldEntry nested : inlined->fields) {
    nested.offset += entry.offset;
    fields.push_back(nested);
  }
}

namespace {

void* member_at(void* record, const FieldEntry& field) { return static_cast<char*>(record) + field.offset; }
const void* member_at(const void* record, const FieldEntry& field) {
  return static_cast<const char*>(record) + field.offset;
}

}  // namespace

// Returns false only on a structural fault; value refusals stay in `reading` and the result is
// still true.
bool read_record(const Json& value, void* out, const RecordTable& table, Reading& reading) {
  const RecordInfo& info = table.info;
  const std::size_t count = table.fields.size();
  const bool named = info.form == RecordForm::named || info.form == RecordForm::named_or_list;
  const bool list = info.form == RecordForm::object_or_list || info.form == RecordForm::named_or_list;
  // The length is checked before the type, so the list form sent with 2 items for 3 fields gets
  // "invalid length 2, expected struct RoomIn with 3 elements" rather than a mismatch.
  if (list && value.is_array() && value.size() != count) {
    reading.fail("invalid length " + std::to_string(value.size()) + ", expected struct " + std::string(info.name) +
                 " with " + std::to_string(count) + " elements");
    return false;
  }
  // Anything else is a mismatch: "struct RoomIn" for a named form, "a map" otherwise, which
  // includes a list sent to a record without a list form.
  if (!value.is_object() && !(list && value.is_array())) {
    reading.mismatch(value, named ? "struct " + std::string(info.name) : std::string("a map"));
    return false;
  }
  // Stops at the first structural fault; fields are visited in declared order, which is also the
  // position order the list form uses.
  for (std::size_t position = 0; position < count && reading.ok(); ++position) {
    const FieldEntry& f = table.fields[position];
    const Json* member = nullptr;
    if (value.is_array()) {
      member = &value[position];
    } else if (auto it = value.find(f.key); it != value.end()) {
      member = &*it;
    }
    // A defaulted field left out keeps what the fresh record already holds, and with
    // null_defaulted a null does too; any other case goes to read_member.
    if (member == nullptr && f.defaulted) continue;
    if (member != nullptr && member->is_null() && f.null_defaulted) continue;
    read_member(member, member_at(out, f), *f.ops, FieldContext{f.key, f.text, f.refusal, f.refusal_field}, reading);
  }
  return reading.ok();
}

namespace {

// Only a field marked omit_when_none whose type can report none, such as an optional, is left out,
// and then its key is not written at all.
bool left_out(const void* member, const FieldEntry& f) {
  return f.omit_when_none && f.ops->none != nullptr && f.ops->none(member);
}

// The member is a bool here, since words() exists only for bool fields.
std::string_view word_of(const void* member, const FieldEntry& f) {
  return *static_cast<const bool*>(member) ? f.when_true : f.when_false;
}

void write_field_text(const void* record, const FieldEntry& f, JsonTextWriter& out) {
  const void* member = member_at(record, f);
  if (left_out(member, f)) return;
  out.key(f.key);
  // A worded flag is written as its word, such as true as "overdue", instead of through its codec.
  if (!f.when_true.empty()) return out.string(word_of(member, f));
  f.ops->write_text(member, out);
}

}  // namespace

// An extra whose key matches a field is written in that field's place even when the field would
// have been left out by omit_when_none.
void write_record_text(const void* record, const RecordTable& table, JsonTextWriter& out, ExtraMembers extras) {
  auto extra_for = [&](std::string_view key) {
    return std::find_if(extras.begin(), extras.end(), [&](const auto& extra) { return extra.first == key; });
  };
  auto write_extra = [&](const auto& extra) {
    out.key(extra.first);
    out.integer(extra.second);
  };
  out.begin_object();
  // In declared order an extra naming a field takes that field's place, and extras naming no field
  // follow at the end in the order given.
  if (table.info.order == KeyOrder::declared) {
    for (const FieldEntry& f : table.fields) {
      if (auto extra = extra_for(f.key); extra != extras.end()) {
        write_extra(*extra);
        continue;
      }
      write_field_text(record, f, out);
    }
    for (const auto& extra : extras) {
      const bool is_field = std::any_of(table.fields.begin(), table.fields.end(),
                                        [&](const FieldEntry& f) { return f.key == extra.first; });
      if (!is_field) write_extra(extra);
    }
  } else {
    // Merges the ascending extras into the sorted fields: fields a and c with extras b=1 and c=2
    // give a, then b:1 and c:2 once field c is reached, and field c itself is skipped because an
    // extra replaced it.
    auto next_extra = extras.begin();
    for (std::size_t position : table.sorted) {
      const FieldEntry& f = table.fields[position];
      for (; next_extra != extras.end() && next_extra->first <= f.key; ++next_extra) write_extra(*next_extra);
      if (extra_for(f.key) == extras.end()) write_field_text(record, f, out);
    }
    // Extras whose keys sort after every field are written last.
    for (; next_extra != extras.end(); ++next_extra) write_extra(*next_extra);
  }
  out.end_object();
}

}  // namespace zuvo::app
