// The call record of one command call, the decoding of its arguments with the bridge's own
// plain-text refusals, and the senders that answer it with a JSON result or an error record.
// A call is answered exactly once; decoders answer a refused argument themselves and give none.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command_error.h"
#include "core/money.h"

// Amounts and rates travel as plain JSON whole numbers.
namespace nlohmann {
template <>
struct adl_serializer<zuvo::core::Dirhams> {
  static void to_json(json& out, zuvo::core::Dirhams amount) { out = amount.value(); }
  static void to_json(ordered_json& out, zuvo::core::Dirhams amount) { out = amount.value(); }
};
template <>
struct adl_serializer<zuvo::core::BasisPoints> {
  static void to_json(json& out, zuvo::core::BasisPoints rate) { out = rate.value(); }
  static void to_json(ordered_json& out, zuvo::core::BasisPoints rate) { out = rate.value(); }
};
}  // namespace nlohmann

namespace zuvo::app {

using Json = nlohmann::json;               // keys written in ascending byte order
using OrderedJson = nlohmann::ordered_json;  // keys written in the order they were set

// Answers once: ok = true resolves with `json`, false rejects with it.
using Responder = std::function<void(bool ok, std::string json)>;

class CallRecord {
 public:
  CallRecord(std::string name, std::string_view args_json, bool bytes_payload, Responder responder);
  CallRecord(std::string name, Json args, Responder responder);
  CallRecord(CallRecord&&) = default;
  CallRecord& operator=(CallRecord&&) = default;

  const std::string& name() const { return name_; }
  const Json& args() const { return args_; }
  bool bytes_payload() const { return bytes_payload_; }
  bool answered() const { return !responder_; }

  void resolve(std::string json);
  void reject(std::string json);
  // The bridge's own refusal: a plain JSON string, never an error record.
  void reject_plain(std::string_view text);

 private:
  std::string name_;
  Json args_;
  bool bytes_payload_ = false;
  Responder responder_;
};

// Compact JSON text; object keys of Json values come out in ascending byte order; non-finite
// numbers as null; invalid UTF-8 replaced.
std::string to_json_text(const Json& value);
std::string to_json_text(const OrderedJson& value);

// Success: the value (keys in ascending byte order). Failure: the encoded CommandError.
void send_command_result(CallRecord& call, const std::expected<Json, CommandError>& outcome);
// The same for a list: a JSON array of the values in their order.
void send_list_result(CallRecord& call, const std::expected<std::vector<Json>, CommandError>& outcome);
// A record the command serialises itself, members in their declared order.
void send_own_record(CallRecord& call, const std::expected<OrderedJson, CommandError>& outcome);
// An error alone.
void send_error(CallRecord& call, const CommandError& error);

// ----------------------------------------------------------------------------------------------
// Record decoding. A RecordReader reads fields of one JSON object by name, ignoring unknown keys;
// the first missing or ill-typed field is remembered (the JSON reader's "missing field `x`" /
// "invalid type: found, expected wanted"; never the value itself, which may be a password).

class RecordReader {
 public:
  explicit RecordReader(const Json& object);

  std::string text(std::string_view field);
  std::optional<std::string> opt_text(std::string_view field);  // absent or null: none
  bool flag(std::string_view field);
  std::optional<bool> opt_flag(std::string_view field);
  std::int64_t integer(std::string_view field);  // whole number in the signed 64-bit range
  std::optional<std::int64_t> opt_integer(std::string_view field);
  Json value(std::string_view field);               // any JSON value; absent is an error
  std::optional<Json> opt_value(std::string_view field);  // absent or null: none
  std::vector<std::string> text_list(std::string_view field);
  std::optional<std::vector<std::string>> opt_text_list(std::string_view field);

  // A nested record decoded by `decode(RecordReader&, R&)`.
  template <class R>
  R record(std::string_view field);
  template <class R>
  std::optional<R> opt_record(std::string_view field);
  template <class R>
  std::vector<R> record_list(std::string_view field);

  // Whether the field is present at all (a null counts as present).
  bool has(std::string_view field) { return find(field) != nullptr; }

  bool ok() const { return !error_; }
  const std::optional<std::string>& error() const { return error_; }
  void fail(std::string message) {
    if (!error_) error_ = std::move(message);
  }

 private:
  const Json* find(std::string_view field);  // null when absent
  bool check(const Json& value, bool (Json::*is)() const noexcept, const char* expected);
  const Json& object_;
  std::optional<std::string> error_;
};

// "null", "boolean", "integer", "floating point", "string", "sequence", "map".
std::string_view json_kind_name(const Json& value);

// Decodes `value` as record R, or gives the reader's description of what is wrong.
template <class R>
std::expected<R, std::string> decode_record_value(const Json& value) {
  if (!value.is_object()) {
    return std::unexpected("invalid type: " + std::string(json_kind_name(value)) + ", expected a map");
  }
  RecordReader reader(value);
  R out{};
  decode(reader, out);
  if (!reader.ok()) return std::unexpected(*reader.error());
  return out;
}

template <class R>
R RecordReader::record(std::string_view field) {
  const Json* found = find(field);
  if (found == nullptr) {
    fail("missing field `" + std::string(field) + "`");
    return R{};
  }
  auto decoded = decode_record_value<R>(*found);
  if (!decoded) {
    fail(decoded.error());
    return R{};
  }
  return *decoded;
}

template <class R>
std::optional<R> RecordReader::opt_record(std::string_view field) {
  const Json* found = find(field);
  if (found == nullptr || found->is_null()) return std::nullopt;
  return record<R>(field);
}

template <class R>
std::vector<R> RecordReader::record_list(std::string_view field) {
  std::vector<R> out;
  const Json* found = find(field);
  if (found == nullptr) {
    fail("missing field `" + std::string(field) + "`");
    return out;
  }
  if (!found->is_array()) {
    fail("invalid type: " + std::string(json_kind_name(*found)) + ", expected a sequence");
    return out;
  }
  for (const Json& item : *found) {
    auto decoded = decode_record_value<R>(item);
    if (!decoded) {
      fail(decoded.error());
      return {};
    }
    out.push_back(std::move(*decoded));
  }
  return out;
}

// ----------------------------------------------------------------------------------------------
// Argument decoders, used in the order of the command's arguments. Each refuses the call with
// "invalid args `{key}` for command `{name}`: {detail}" and gives none on failure.

std::optional<std::string> arg_text(CallRecord& call, std::string_view key);
std::optional<std::optional<std::string>> arg_optional_text(CallRecord& call, std::string_view key);
std::optional<bool> arg_flag(CallRecord& call, std::string_view key);
std::optional<Json> arg_value(CallRecord& call, std::string_view key);
// A JSON whole number from -9223372036854775808 to 9223372036854775807 (the command checks the sign).
std::optional<std::int64_t> decode_amount_arg(CallRecord& call, std::string_view key);

// Refuses the call for argument `key` with `detail`.
void refuse_arg(CallRecord& call, std::string_view key, std::string_view detail);
// The argument's JSON value, or none after refusing a missing key or a bytes payload.
const Json* arg_present(CallRecord& call, std::string_view key);

template <class R>
std::optional<R> arg_record(CallRecord& call, std::string_view key) {
  const Json* value = arg_present(call, key);
  if (value == nullptr) return std::nullopt;
  auto decoded = decode_record_value<R>(*value);
  if (!decoded) {
    refuse_arg(call, key, decoded.error());
    return std::nullopt;
  }
  return std::move(*decoded);
}

// Absent or null: a present optional holding none.
template <class R>
std::optional<std::optional<R>> arg_optional_record(CallRecord& call, std::string_view key) {
  if (call.bytes_payload()) return arg_record<R>(call, key);  // refuses as a bytes payload
  auto it = call.args().find(std::string(key));
  if (it == call.args().end() || it->is_null()) return std::optional<R>{};
  auto decoded = decode_record_value<R>(*it);
  if (!decoded) {
    refuse_arg(call, key, decoded.error());
    return std::nullopt;
  }
  return std::optional<R>(std::move(*decoded));
}

// The record argument `key`, given as an object, or (as the JSON reader also accepts records) as
// an array of exactly its field values in declaration order. A refusal answers the call and gives
// none.
std::optional<Json> arg_record_object(CallRecord& call, std::string_view key, std::span<const std::string_view> fields,
                                      std::string_view record_name);

template <class R>
std::optional<R> arg_ordered_record(CallRecord& call, std::string_view key, std::span<const std::string_view> fields,
                                    std::string_view record_name) {
  auto object = arg_record_object(call, key, fields, record_name);
  if (!object) return std::nullopt;
  auto decoded = decode_record_value<R>(*object);
  if (!decoded) {
    refuse_arg(call, key, decoded.error());
    return std::nullopt;
  }
  return std::move(*decoded);
}

}  // namespace zuvo::app
