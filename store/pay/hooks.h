// What class groups, billing and payments ask of instructor pay: the earnings a group start, a
// charge or collected money creates, their cancellation when a receipt is voided, and the pause
// recorded when a finished group is reopened. Every operation runs inside the caller's write
// transaction and never begins or ends one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "core/money.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// One earning as find_earnings reads it.
struct EarningRef {
  std::string id;
  std::string instructor_id;
  std::optional<std::string> group_id;
  core::Dirhams amount_dh;
};

// The fixed questions asked of the earnings table; the parameter is bound to ?1.
enum class EarningsOf {
  payment_allocations,  // earned from the allocations of the payment whose id is given
  credit_applications,  // earned from the credit applications posted by the entry whose id is given
};

StoreResult<std::vector<EarningRef>> find_earnings(Connection& conn, EarningsOf which, std::string_view param);

// Posts, for each earning in order, the adjustment that cancels it (source id "{tag}:{id}", so
// an earning is cancelled at most once per tag);
// gives how many were written.
StoreResult<std::uint32_t> post_earning_reversal(WriteTx& tx, const std::vector<EarningRef>& earnings,
                                                 std::string_view tag, std::string_view description,
                                                 std::string_view business_date);

// Cancels the earnings made from a payment's allocations (tag "void").
StoreResult<void> reverse_payment_earnings(WriteTx& tx, std::string_view payment_id, std::string_view business_date);

// The earning on a charge just posted (percent of what was billed).
struct BilledCharge {
  std::optional<std::string> group_id;
  std::string charge_id;
  std::string kind;  // "course", "monthly", "fee_item", ...
  core::Dirhams net;
  std::string label;
  std::string student_id;
  core::CalendarDate business_date;
};
StoreResult<void> earn_on_charge(WriteTx& tx, const BilledCharge& charge);

// The earning on money collected for an instalment (percent of what was collected).
StoreResult<void> earn_on_installment(WriteTx& tx, std::string_view source_id, std::string_view installment_id,
                                      core::Dirhams amount, std::string_view description, std::string_view student_name,
                                      const core::CalendarDate& business_date);

// A fixed amount due when the group starts, once only.
StoreResult<void> earn_fixed_at_group_start(WriteTx& tx, std::string_view group_id, const core::CalendarDate& date);

// The months a finished group stood still, recorded when it is reopened (fixed monthly pay only).
StoreResult<void> record_group_pause(WriteTx& tx, std::string_view group_id, const core::CalendarDate& today);

}  // namespace zuvo::store
