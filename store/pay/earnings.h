// Instructor and staff earnings: the one operation that writes an earning (at most one per source,
// source id and person) together with its balanced journal entry. Everything that earns (charges,
// payments, sessions, fixed amounts, salaries, adjustments, cancellations) goes through it, inside
// the caller's write transaction.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/accounts.h"
#include "core/money.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// The kind of event an earning comes from; stored as its text.
enum class EarningSource { payment, charge, session, fixed, salary, adjustment };
std::string_view earning_source_text(EarningSource source);

struct NewEarning {
  std::string instructor_id;
  std::optional<std::string> group_id;
  EarningSource source = EarningSource::adjustment;
  std::optional<std::string> source_id;   // the event's key within its source; none is never a repeat
  core::Dirhams amount;                   // signed; negative lowers what the person is owed
  std::string description_ar;             // also the entry's memo
  std::string business_date;              // YYYY-MM-DD
  core::AccountCode expense_account = 0;  // 5100 or 5300
};

// Writes the earning and its entry (kind earning, Dr expense / Cr 2100, or the reverse for a
// negative amount) on the date the posting guard allows, and gives the new earning's id. Nothing
// is written, and none given, for an amount of 0 or an event the person has already earned.
// Refusals: "المبلغ غير صالح." for the smallest 64-bit amount, the ledger's text, the posting
// guard's "bad business date ..." or locked-day text.
StoreResult<std::optional<std::string>> post_instructor_earning(WriteTx& tx, const NewEarning& earning);

}  // namespace zuvo::store
