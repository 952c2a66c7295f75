// The shared frame of the finance commands: the mapping of store failures to the page's error
// record (which also names the input field an Arabic message speaks of), the reading of date
// arguments and list bounds.
#pragma once

#include <expected>
#include <optional>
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

}  // namespace zuvo::app
