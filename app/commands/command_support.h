// Small steps shared by the command files: taking the `db` lock as a command error, decoding a
// record argument whose refusal names its struct, and naming the input field a refusal is about.
#pragma once

#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/app_state.h"
#include "app/call.h"
#include "app/command_error.h"

namespace zuvo::app {

using DbGuard = core::Locked<store::Store>::Guard;

// The `db` lock, or the broken-lock error.
inline std::expected<DbGuard, CommandError> lock_db(AppState& state) {
  auto guard = state.db.lock();
  if (!guard) return std::unexpected(poisoned_lock_error());
  return std::move(*guard);
}

// A record argument; a value that is no object is refused as not being "struct {name}".
template <class R>
std::optional<R> arg_struct(CallRecord& call, std::string_view key, std::string_view struct_name) {
  const Json* value = arg_present(call, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_object()) {
    refuse_arg(
        call, key,
        "invalid type: " + std::string(json_kind_name(*value)) + ", expected struct " + std::string(struct_name));
    return std::nullopt;
  }
  return arg_record<R>(call, key);
}

// One row of a save command's field table: a label word and the input field it names.
struct FieldLabel {
  std::string_view word;
  std::string_view field;
};

// Sets the field of a `validation` error from the first label word, in table order, found in its
// message; other errors and messages without a label word keep no field.
inline CommandError with_field_from_message(CommandError error, std::initializer_list<FieldLabel> table) {
  if (error.code != ErrorCode::validation) return error;
  for (const FieldLabel& label : table) {
    if (error.message_ar.find(label.word) != std::string::npos) {
      error.field = std::string(label.field);
      return error;
    }
  }
  return error;
}

}  // namespace zuvo::app
