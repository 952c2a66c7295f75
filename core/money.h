// Money: whole dirhams (1000 dirhams = 1 dinar) and percentages in whole basis points
// (10000 = 100 %), each its own type so a rate can never be added to an amount. Every sum,
// difference and product is overflow-checked; no floating point.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zuvo::core {

// An amount of money in dirhams. No arithmetic operators: sums go through the checked helpers.
class Dirhams {
 public:
  constexpr Dirhams() = default;
  constexpr explicit Dirhams(std::int64_t dirhams) : value_(dirhams) {}
  constexpr std::int64_t value() const { return value_; }
  constexpr bool is_zero() const { return value_ == 0; }
  constexpr bool is_positive() const { return value_ > 0; }
  constexpr bool is_negative() const { return value_ < 0; }
  friend constexpr auto operator<=>(Dirhams, Dirhams) = default;

 private:
  std::int64_t value_ = 0;
};

// A percentage in basis points.
class BasisPoints {
 public:
  constexpr BasisPoints() = default;
  constexpr explicit BasisPoints(std::int64_t bp) : value_(bp) {}
  constexpr std::int64_t value() const { return value_; }
  friend constexpr auto operator<=>(BasisPoints, BasisPoints) = default;

 private:
  std::int64_t value_ = 0;
};

inline constexpr Dirhams kZeroDirhams{0};
inline constexpr BasisPoints kWholePercent{10000};  // 100 %

// The largest amount or price anyone may enter, either way (one thousand million dinars). Refusing
// more where it is typed keeps every later sum and product of stored amounts far inside 64 bits,
// so no read, report or later write can fail on a figure already kept.
inline constexpr std::int64_t kAmountLimit = 1'000'000'000'000;
inline constexpr std::string_view kInvalidAmountMessage = "المبلغ غير صالح.";
constexpr bool within_amount_limit(std::int64_t dirhams) { return dirhams >= -kAmountLimit && dirhams <= kAmountLimit; }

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
  std::int64_t total_ = 0;
  bool overflow_ = false;
};

// amount × bp / 10000, exact in 128 bits, rounded half up on the magnitude (ties away from zero);
// fails when the result does not fit.
MoneyResult<Dirhams> percent_of(Dirhams amount, BasisPoints bp);

// Dinar text: "-" for a negative amount, whole dinars, ".", three digits (2 -> "0.002",
// 58000 -> "58.000", -1500 -> "-1.500"); works on the unsigned magnitude, so the smallest 64-bit
// amount prints "-9223372036854775.808".
std::string money_text(Dirhams amount);

// Literals for fixed amounts and rates written in code and tests: 12500_dh, 1250_bp, -5_dh.
namespace money_literals {
constexpr Dirhams operator""_dh(unsigned long long dirhams) { return Dirhams(static_cast<std::int64_t>(dirhams)); }
constexpr BasisPoints operator""_bp(unsigned long long bp) { return BasisPoints(static_cast<std::int64_t>(bp)); }
// Negation of a literal only; amounts computed at run time go through checked_neg.
constexpr Dirhams operator-(Dirhams amount) { return Dirhams(-amount.value()); }
}  // namespace money_literals

}  // namespace zuvo::core
