// Call records, JSON text, senders and argument decoding.
#include "app/call.h"

#include <limits>

namespace zuvo::app {

CallRecord::CallRecord(std::string name, std::string_view args_json, bool bytes_payload, Responder responder)
    : name_(std::move(name)), bytes_payload_(bytes_payload), responder_(std::move(responder)) {
  // A bytes payload leaves `args_` as a default Json; otherwise the text is parsed without
  // exceptions, and malformed text becomes an empty object, so every key then reads as missing.
  if (!bytes_payload_) {
    args_ = Json::parse(args_json, nullptr, /*allow_exceptions=*/false);
    if (args_.is_discarded()) args_ = Json::object();
  }
}

CallRecord::CallRecord(std::string name, Json args, Responder responder)
    : name_(std::move(name)), args_(std::move(args)), responder_(std::move(responder)) {}

void CallRecord::resolve(std::string json) {
  if (!responder_) return;
  // The responder is moved out and explicitly nulled before it is called, so `answered()` is true
  // and any later resolve or reject returns at once; a moved-from std::function is not guaranteed
  // to be empty.
  auto respond = std::move(responder_);
  responder_ = nullptr;
  respond(true, std::move(json));
}

void CallRecord::reject(std::string json) {
  if (!responder_) return;
  auto respond = std::move(responder_);
  responder_ = nullptr;
  respond(false, std::move(json));
}

void CallRecord::reject_plain(std::string_view text) { reject(to_json_text(Json(std::string(text)))); }

std::string to_json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string to_json_text(const OrderedJson& value) {
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

void send_error(CallRecord& call, const CommandError& error) { call.reject(to_json_text(encode_command_error(error))); }

void send_command_result(CallRecord& call, const std::expected<Json, CommandError>& outcome) {
  // Returns the void result of send_error, so the call is answered with the error record and
  // nothing else.
  if (!outcome) return send_error(call, outcome.error());
  call.resolve(to_json_text(*outcome));
}

void send_list_result(CallRecord& call, const std::expected<std::vector<Json>, CommandError>& outcome) {
  if (!outcome) return send_error(call, outcome.error());
  Json list = Json::array();
  // Each item is copied into a fresh array, keeping the order of the vector.
  for (const Json& item : *outcome) list.push_back(item);
  call.resolve(to_json_text(list));
}

void send_own_record(CallRecord& call, const std::expected<OrderedJson, CommandError>& outcome) {
  if (!outcome) return send_error(call, outcome.error());
  call.resolve(to_json_text(*outcome));
}

// ---------------------------------------------------------------- records

std::string_view json_kind_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::number_integer:
    // Signed and unsigned integers share the name "integer", so a message never says which storage
    // the parser chose.
    case Json::value_t::number_unsigned: return "integer";
    case Json::value_t::number_float: return "floating point";
    case Json::value_t::string: return "string";
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

namespace {

std::string type_mismatch(const Json& found, std::string_view expected) {
  return "invalid type: " + std::string(json_kind_name(found)) + ", expected " + std::string(expected);
}

// A JSON whole number within the signed 64-bit range; fractions and exponents were read as floats.
std::optional<std::int64_t> whole_number(const Json& value) {
  // `is_number_integer` is also true for unsigned values, hence the exclusion; an unsigned value
  // above the signed maximum, such as 9223372036854775808, falls through to none.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(v);
  }
  return std::nullopt;
}

}  // namespace

RecordReader::RecordReader(const Json& object) : object_(object) {}

const Json* RecordReader::find(std::string_view field) {
  // A non-object has no fields, so every required read on it reports a missing field.
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(std::string(field));
  return it == object_.end() ? nullptr : &*it;
}

bool RecordReader::check(const Json& value, bool (Json::*is)() const noexcept, const char* expected) {
  // `is` is a pointer to a Json predicate such as `is_string`; a false result records the first
  // mismatch only, since `fail` keeps an earlier error.
  if ((value.*is)()) return true;
  fail(type_mismatch(value, expected));
  return false;
}

std::string RecordReader::text(std::string_view field) {
  const Json* v = find(field);
  if (v == nullptr) {
    fail("missing field `" + std::string(field) + "`");
    return {};
  }
  // On a mismatch an empty string is returned and the error recorded, so callers must check `ok()`
  // rather than the value.
  return check(*v, &Json::is_string, "a string") ? v->get<std::string>() : std::string();
}

std::optional<std::string> RecordReader::opt_text(std::string_view field) {
  const Json* v = find(field);
  // Absent and null both give none, but a present value of the wrong type still fails the reader.
  if (v == nullptr || v->is_null()) return std::nullopt;
  if (!check(*v, &Json::is_string, "a string")) return std::nullopt;
  return v->get<std::string>();
}

bool RecordReader::flag(std::string_view field) {
  const Json* v = find(field);
  if (v == nullptr) {
    fail("missing field `" + std::string(field) + "`");
    return false;
  }
  return check(*v, &Json::is_boolean, "a boolean") && v->get<bool>();
}

std::optional<bool> RecordReader::opt_flag(std::string_view field) {
  const Json* v = find(field);
  if (v == nullptr || v->is_null()) return std::nullopt;
  if (!check(*v, &Json::is_boolean, "a boolean")) return std::nullopt;
  return v->get<bool>();
}

std::int64_t RecordReader::integer(std::string_view field) {
  const Json* v = find(field);
  if (v == nullptr) {
    fail("missing field `" + std::string(field) + "`");
    return 0;
  }
  auto number = whole_number(*v);
  if (!number) {
    // A number that is not a whole signed 64-bit value, such as 1.5, gives "invalid value:
    // floating point, expected i64"; a string gives "invalid type: string, expected i64".
    fail(v->is_number() ? std::string("invalid value: ") + std::string(json_kind_name(*v)) + ", expected i64"
                        : type_mismatch(*v, "i64"));
    return 0;
  }
  return *number;
}

std::optional<std::int64_t> RecordReader::opt_integer(std::string_view field) {
  const Json* v = find(field);
  if (v == nullptr || v->is_null()) return std::nullopt;
  // Presence has been checked, so `integer` cannot report the field as missing; any failure is a
  // type or range one.
  return integer(field);
}

Json RecordReader::value(std::string_view field) {
  const Json* v = find(field);
  if (v == nullptr) {
    fail("missing field `" + std::string(field) + "`");
    // A missing field yields JSON null alongside the recorded error.
    return nullptr;
  }
  return *v;
}

std::optional<Json> RecordReader::opt_value(std::string_view field) {
  const Json* v = find(field);
  if (v == nullptr || v->is_null()) return std::nullopt;
  return *v;
}

std::vector<std::string> RecordReader::text_list(std::string_view field) {
  const Json* v = find(field);
  if (v == nullptr) {
    fail("missing field `" + std::string(field) + "`");
    return {};
  }
  if (!check(*v, &Json::is_array, "a sequence")) return {};
  std::vector<std::string> out;
  for (const Json& item : *v) {
    // One element that is not a string discards the whole list and returns it empty.
    if (!check(item, &Json::is_string, "a string")) return {};
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::optional<std::vector<std::string>> RecordReader::opt_text_list(std::string_view field) {
  const Json* v = find(field);
  if (v == nullptr || v->is_null()) return std::nullopt;
  return text_list(field);
}

// ---------------------------------------------------------------- arguments

void refuse_arg(CallRecord& call, std::string_view key, std::string_view detail) {
  std::string text = "invalid args `";
  // For key "id" in command "x" this builds "invalid args `id` for command `x`: " followed by the
  // detail.
  text.append(key).append("` for command `").append(call.name()).append("`: ").append(detail);
  call.reject_plain(text);
}

const Json* arg_present(CallRecord& call, std::string_view key) {
  // A bytes payload has no keys to look up, so every key is refused this way.
  if (call.bytes_payload()) {
    refuse_arg(call, key,
               "command " + call.name() + " expected a value for key " + std::string(key) +
                   " but the IPC call used a bytes payload");
    return nullptr;
  }
  auto it = call.args().find(std::string(key));
  // Parsed arguments that are an array or a scalar have no keys, so `find` gives `end()` and the
  // key is refused as missing.
  if (it == call.args().end()) {
    refuse_arg(call, key, "command " + call.name() + " missing required key " + std::string(key));
    return nullptr;
  }
  return &*it;
}

std::optional<std::string> arg_text(CallRecord& call, std::string_view key) {
  const Json* v = arg_present(call, key);
  if (v == nullptr) return std::nullopt;
  if (!v->is_string()) {
    refuse_arg(call, key, type_mismatch(*v, "a string"));
    return std::nullopt;
  }
  return v->get<std::string>();
}

std::optional<std::optional<std::string>> arg_optional_text(CallRecord& call, std::string_view key) {
  if (call.bytes_payload()) {
    // With a bytes payload `arg_present` always refuses and gives null, so this returns none after
    // the call has been answered.
    if (arg_present(call, key) == nullptr) return std::nullopt;
  }
  auto it = call.args().find(std::string(key));
  // An absent key is not an error here: the outer optional is present and holds none, which tells
  // "given as nothing" apart from "refused".
  if (it == call.args().end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) {
    refuse_arg(call, key, type_mismatch(*it, "a string"));
    return std::nullopt;
  }
  return std::optional<std::string>(it->get<std::string>());
}

std::optional<bool> arg_flag(CallRecord& call, std::string_view key) {
  const Json* v = arg_present(call, key);
  if (v == nullptr) return std::nullopt;
  if (!v->is_boolean()) {
    refuse_arg(call, key, type_mismatch(*v, "a boolean"));
    return std::nullopt;
  }
  return v->get<bool>();
}

std::optional<Json> arg_value(CallRecord& call, std::string_view key) {
  const Json* v = arg_present(call, key);
  if (v == nullptr) return std::nullopt;
  return *v;
}

std::optional<std::int64_t> decode_amount_arg(CallRecord& call, std::string_view key) {
  const Json* v = arg_present(call, key);
  if (v == nullptr) return std::nullopt;
  auto number = whole_number(*v);
  if (!number) {
    refuse_arg(call, key,
               v->is_number() ? "invalid value: " + std::string(json_kind_name(*v)) + ", expected i64"
                              : type_mismatch(*v, "i64"));
    return std::nullopt;
  }
  // Any whole number in range is accepted, negative ones included; the sign is left to the
  // command.
  return number;
}

std::optional<Json> arg_record_object(CallRecord& call, std::string_view key, std::span<const std::string_view> fields,
                                      std::string_view record_name) {
  const Json* value = arg_present(call, key);
  if (value == nullptr) return std::nullopt;
  // A value that is not an array is passed through untouched; `decode_record_value` later refuses
  // anything that is not an object.
  if (!value->is_array()) return *value;
  // With three fields and a two-element array this refuses with "invalid length 2, expected struct
  // R with 3 elements", where R is `record_name`.
  if (value->size() != fields.size()) {
    refuse_arg(call, key,
               "invalid length " + std::to_string(value->size()) + ", expected struct " + std::string(record_name) +
                   " with " + std::to_string(fields.size()) + " elements");
    return std::nullopt;
  }
  Json object = Json::object();
  // Element i is named by `fields[i]`, so the array must follow the record's declared field order
  // exactly.
  for (std::size_t i = 0; i < fields.size(); ++i) object[std::string(fields[i])] = (*value)[i];
  return object;
}

}  // namespace zuvo::app
