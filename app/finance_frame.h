// The shared frame of the finance commands: the mapping of store failures to the page's error
// record (which also names the input field an Arabic message speaks of), the reading of date
// arguments and list bounds, and the decoding of their input records.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/call.h"
#include "app/command_error.h"
#include "core/calendar.h"
#include "store/store_error.h"

namespace zuvo::app {

// store_error_to_command_error, then for `validation`: the field from words of the message, and
// the code not_found ("لم يُعثر") or period_locked ("مُقفلة لهذا اليوم من قبل").
CommandError finance_error(const store::StoreError& error);

// An exact YYYY-MM-DD of a real day, else validation "التاريخ غير صحيح." with field `date`.
std::expected<core::CalendarDate, CommandError> read_date_arg(std::string_view text);

// A list bound: absent or empty is no bound; a real date gives its YYYY-MM-DD text; anything else
// is the date refusal.
std::expected<std::optional<std::string>, CommandError> parse_date_bound(const std::optional<std::string>& text);

// The record argument `key`, given as an object, or as an array of exactly its field values in
// declaration order. A refusal answers the call (bridge text) and gives none.
std::optional<Json> arg_record_object(CallRecord& call, std::string_view key, std::span<const std::string_view> fields,
                                      std::string_view record_name);

template <class R>
std::optional<R> arg_finance_record(CallRecord& call, std::string_view key, std::span<const std::string_view> fields,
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
