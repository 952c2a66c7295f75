// The chart of accounts as the rules see it: the seeded codes, the asset code of a money
// account's kind, the free code for a new expense category, and the masked form in which a bank
// account number is stored (the full number never is).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace zuvo::core {

using AccountCode = std::uint16_t;

inline constexpr AccountCode kCashAccount = 1100;     // cash boxes
inline constexpr AccountCode kBankAccount = 1200;     // bank accounts
inline constexpr AccountCode kOpeningEquity = 3100;   // counter-account of opening balances
inline constexpr AccountCode kCashSurplus = 4900;     // cash found over at a close
inline constexpr AccountCode kCashShortage = 5900;    // cash found short at a close
inline constexpr AccountCode kExpenseCodeMin = 5200;  // expense-category accounts
inline constexpr AccountCode kExpenseCodeMax = 5899;
inline constexpr AccountCode kNewCategoryCodeMin = 5250;  // codes handed to new categories
inline constexpr AccountCode kNewCategoryCodeMax = 5880;

// 1200 for a money account of kind exactly "bank", 1100 for any other.
AccountCode money_account_code(std::string_view kind);

// A code of the chart: the fixed codes and every expense code 5200..5899.
bool is_chart_code(std::int64_t code);

// The code for a new expense category given the codes of 5250..5880 already in the chart:
// 5250, 5260, ... 5880 first; when all those are taken, the lowest free code of the range;
// none when every code is taken.
std::optional<AccountCode> pick_free_expense_code(const std::set<AccountCode>& taken);

// The stored form of a typed bank account number: absent or blank -> absent; Arabic-Indic digits
// read as digits; without any digit the trimmed text as typed; otherwise "•••• " and the last
// four digits (all of them when fewer). A stored value maps to itself.
std::optional<std::string> mask_account_no(const std::optional<std::string>& typed);

// "خزينة" for cash, "حساب مصرفي" for bank.
std::string_view money_account_kind_label(std::string_view kind);

}  // namespace zuvo::core
