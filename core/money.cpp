// Checked money arithmetic and the dinar text of an amount.
#include "core/money.h"

namespace zuvo::core {

MoneyResult<Dirhams> checked_add(Dirhams a, Dirhams b) {
  std::int64_t out = 0;
  // The builtins return true on overflow; the wrapped result then left in out is dropped.
  if (__builtin_add_overflow(a.value(), b.value(), &out)) return std::unexpected(MoneyOverflow{});
  return Dirhams(out);
}

MoneyResult<Dirhams> checked_sub(Dirhams a, Dirhams b) {
  std::int64_t out = 0;
  if (__builtin_sub_overflow(a.value(), b.value(), &out)) return std::unexpected(MoneyOverflow{});
  return Dirhams(out);
}

MoneyResult<Dirhams> checked_mul(Dirhams a, std::int64_t factor) {
  std::int64_t out = 0;
  if (__builtin_mul_overflow(a.value(), factor, &out)) return std::unexpected(MoneyOverflow{});
  return Dirhams(out);
}

// Fails only for the smallest 64-bit amount, whose negation does not fit.
MoneyResult<Dirhams> checked_neg(Dirhams a) { return checked_sub(kZeroDirhams, a); }

MoneyResult<Dirhams> checked_sum(std::initializer_list<Dirhams> amounts) {
  MoneySum sum;
  for (Dirhams amount : amounts) sum.add(amount);
  return sum.total();
}

MoneySum& MoneySum::add(Dirhams amount) {
  // After the first overflow total_ holds a wrapped value and later steps are skipped, so total()
  // reports the error whatever follows.
  if (!overflow_ && __builtin_add_overflow(total_, amount.value(), &total_)) overflow_ = true;
  return *this;
}

MoneySum& MoneySum::sub(Dirhams amount) {
  if (!overflow_ && __builtin_sub_overflow(total_, amount.value(), &total_)) overflow_ = true;
  return *this;
}

MoneyResult<Dirhams> MoneySum::total() const {
  if (overflow_) return std::unexpected(MoneyOverflow{});
  return Dirhams(total_);
}

namespace {
__extension__ typedef unsigned __int128 Wide;  // 128-bit intermediates for amount × basis points

std::uint64_t magnitude(std::int64_t v) {
  // Negating in unsigned arithmetic gives the magnitude even for the smallest 64-bit value, 2^63.
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}
}  // namespace

MoneyResult<Dirhams> percent_of(Dirhams amount, BasisPoints bp) {
  const bool negative = (amount.value() < 0) != (bp.value() < 0);
  // Each magnitude is at most 2^63, so the product stays below 2^127.
  Wide product = static_cast<Wide>(magnitude(amount.value())) * magnitude(bp.value());
  Wide quotient = product / 10000 + (product % 10000 >= 5000 ? 1 : 0);
  // A negative result may reach 2^63, which still fits as the smallest 64-bit value. Example:
  // -1005 at 5000 bp is 5025000 / 10000 = 502 remainder 5000, rounded to 503, giving -503.
  const Wide limit = static_cast<Wide>(INT64_MAX) + (negative ? 1 : 0);
  if (quotient > limit) return std::unexpected(MoneyOverflow{});
  auto result = static_cast<std::uint64_t>(quotient);
  return Dirhams(negative ? static_cast<std::int64_t>(0 - result) : static_cast<std::int64_t>(result));
}

std::string money_text(Dirhams amount) {
  const std::uint64_t dirhams = magnitude(amount.value());
  // The sign comes from the amount, not from the dinar part, so -7 prints "-0.007".
  std::string fraction = std::to_string(dirhams % 1000);
  fraction.insert(0, 3 - fraction.size(), '0');
  return (amount.is_negative() ? "-" : "") + std::to_string(dirhams / 1000) + "." + fraction;
}

}  // namespace zuvo::core
