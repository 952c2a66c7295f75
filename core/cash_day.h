// The cash day's arithmetic and wording: a day's movements of one money account summed into
// money in, money out and the expected amount, and grouped into at most seven worded lines
// (receipts, expenses, payouts, refunds, transfers in, transfers out, adjustments).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/ledger.h"
#include "core/money.h"

namespace zuvo::core {

// One entry's net effect on the account: positive when money came in. A reversal carries the
// kind of the entry it reverses.
struct CashMovement {
  Dirhams amount;
  EntryKind kind = EntryKind::charge;
};

struct CashDayLine {
  std::string kind;  // receipts | expenses | payouts | refunds | transfers_in | transfers_out | adjustments
  std::string label;
  Dirhams amount;
};

struct CashMovementSummary {
  std::vector<CashDayLine> lines;
  Dirhams cash_in;
  Dirhams cash_out;  // a positive number
  Dirhams expected;  // opening + cash_in - cash_out
};

std::expected<CashMovementSummary, MoneyOverflow> describe_cash_movements(Dirhams opening,
                                                                          const std::vector<CashMovement>& movements);

// Arabic counted noun: 1 -> "1 {singular}", 2 -> "{dual}", 3..10 -> "n {plural}",
// 0 and 11+ -> "n {accusative}".
std::string count_phrase(std::int64_t n, std::string_view singular, std::string_view dual, std::string_view plural,
                         std::string_view accusative);

}  // namespace zuvo::core
