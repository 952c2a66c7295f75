// Money: signed 64-bit whole dirhams (1000 dirhams = 1 dinar), percentages in whole basis points
// (10000 = 100 %). Every sum, difference and product is overflow-checked; no floating point.
#pragma once

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zuvo::core {

using Dirhams = std::int64_t;
using BasisPoints = std::int64_t;

// The one overflow error of all money arithmetic; its text is "money overflow".
struct MoneyOverflow {};
inline constexpr std::string_view kMoneyOverflowText = "money overflow";

template <class T>
using MoneyResult = std::expected<T, MoneyOverflow>;

MoneyResult<Dirhams> checked_add(Dirhams a, Dirhams b);
MoneyResult<Dirhams> checked_sub(Dirhams a, Dirhams b);
MoneyResult<Dirhams> checked_mul(Dirhams a, std::int64_t factor);
MoneyResult<Dirhams> checked_neg(Dirhams a);
// Sum in order; the first step that leaves the 64-bit range fails.
MoneyResult<Dirhams> checked_sum(std::initializer_list<Dirhams> amounts);

// Adds amounts one at a time, remembering the first overflow.
class MoneySum {
 public:
  MoneySum& add(Dirhams amount);
  MoneySum& sub(Dirhams amount);
  MoneyResult<Dirhams> total() const;

 private:
  Dirhams total_ = 0;
  bool overflow_ = false;
};

// amount × bp / 10000, exact in 128 bits, rounded half up on the magnitude (ties away from zero);
// fails when the result does not fit.
MoneyResult<Dirhams> percent_of(Dirhams amount, BasisPoints bp);

// Dinar text: "-" for a negative amount, whole dinars, ".", three digits (2 -> "0.002",
// 58000 -> "58.000", -1500 -> "-1.500"); works on the unsigned magnitude, so the smallest 64-bit
// amount prints "-9223372036854775.808".
std::string money_text(Dirhams amount);

}  // namespace zuvo::core
