// Dates as the store stamps and reads them: the business date of a write transaction, and a
// stored date text read back as a date.
#pragma once

#include <string_view>

#include "core/calendar.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// The business date of the transaction's own clock reading, so everything one action posts and
// stamps falls on the same day even when the action runs across midnight.
core::CalendarDate tx_business_date(const WriteTx& tx);

// A stored date (its first ten bytes) as a date; otherwise the Domain error "bad date {text}".
StoreResult<core::CalendarDate> parse_store_date(std::string_view text);

}  // namespace zuvo::store
