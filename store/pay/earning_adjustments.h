// Bonuses and deductions on what a paid person is owed: the checks of a request, then, inside the
// caller's write transaction, the deduction limit, the earning (source adjustment, no group) and
// its activity row. A deduction never takes what is owed below zero.
#pragma once

#include <string>

#include "core/calendar.h"
#include "core/money.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// `earning_adjust`'s input: a positive amount is a bonus, a negative one a deduction.
struct AdjustIn {
  std::string instructor_id;
  core::Dirhams amount;
  std::string reason;
};

// A checked request with its texts.
struct Adjustment {
  std::string instructor_id;
  std::string full_name;
  std::string kind;
  core::Dirhams amount;
  std::string reason;       // trimmed
  std::string description;  // "مكافأة: {reason}" or "خصم: {reason}"
  std::string source_id;    // "manual:{new id}"
  std::string business_date;
};

// In order: "اكتب سبب المكافأة أو الخصم." (reason, under 3 characters once trimmed);
// "اكتب مبلغ المكافأة أو الخصم (لا يكون صفراً)." (amount); "المبلغ غير صالح." (amount, beyond
// kAmountLimit either way); "لم يُعثر على المدرّب." (instructor_id, not found). Reads only.
StoreResult<Adjustment> prepare_adjustment(Connection& conn, const AdjustIn& input, const core::CalendarDate& today);

// Writes the adjustment and gives the new earning's id. Refusals: "الخصم أكبر من المستحق ..."
// (amount) for a deduction beyond what is owed, "money overflow", the locked-day text.
StoreResult<std::string> post_adjustment(WriteTx& tx, const Adjustment& adjustment);

}  // namespace zuvo::store
