// First-month proration, month arithmetic on a billing day, and equal instalment plans.
#include "core/installment_plan.h"

#include <algorithm>

#include "core/sent_choice.h"

namespace zuvo::core {
namespace {

// A price times up to 31 days could pass the 64-bit range, so the product is taken in 128 bits.
__extension__ typedef __int128 Wide;  // price × days before the division

// One dinar in dirhams, the step the instalment base is floored to.
constexpr std::int64_t kDinar = 1000;
constexpr std::uint32_t kMostInstallments = 24;

}  // namespace

std::string QuoteError::text() const {
  switch (kind) {
    case Kind::bad_discount: return "قيمة الخصم غير صحيحة.";
    case Kind::discount_above_price: return "الخصم أكبر من السعر.";
    case Kind::bad_plan: return "خطة الدفع غير صحيحة.";
    case Kind::too_small:
      // The refusal quotes the amount and count carried in the error.
      return "المبلغ " + money_text(amount) + " د.ل أصغر من أن يُقسَّم على " + std::to_string(count) +
             " أقساط؛ اختر عدداً أقل من الأقساط أو الدفع كاملاً.";
    case Kind::fee_unavailable: return "بند الرسوم غير متاح.";
    case Kind::money_overflow: return std::string(kMoneyOverflowText);
  }
  return {};
}

Dirhams prorate_first_month(Dirhams price, const CalendarDate& first_day, bool prorate) {
  if (!prorate) return price;
  const std::int64_t days = days_in_month(first_day.year, first_day.month);
  // The first day is counted as left: day 1 leaves the whole month, and 20 March leaves 31 − 20 +
  // 1 = 12.
  const std::int64_t left = days - first_day.day + 1;
  const Wide product = static_cast<Wide>(price.value()) * left;
  Wide quotient = product / days;
  const Wide remainder = product % days;
  // |remainder| >= days / 2, compared without halving an odd month length.
  if (2 * (remainder < 0 ? -remainder : remainder) >= days) quotient += product < 0 ? -1 : 1;
  return Dirhams(static_cast<std::int64_t>(quotient));
}

CalendarDate month_on_day(const CalendarDate& from, std::int64_t months_later, std::uint8_t day) {
  const std::int64_t index = static_cast<std::int64_t>(from.year) * 12 + (from.month - 1) + months_later;
  // Floor division keeps negative month indexes right: index −1 gives year −1 and month 12.
  const std::int64_t year = index >= 0 ? index / 12 : (index - 11) / 12;
  const auto month = static_cast<std::uint8_t>(index - year * 12 + 1);
  const std::uint8_t last = days_in_month(year, month);
  // The day is clamped to 1..last: day 31 in February 2026 becomes 28, and day 0 becomes 1.
  return CalendarDate{static_cast<std::int32_t>(year), month, std::clamp<std::uint8_t>(day, 1, last)};
}

namespace {
constexpr ChoiceText<PlanChoice::Kind> kPlanKinds[] = {{PlanChoice::Kind::full, "full"},
                                                       {PlanChoice::Kind::equal_installments, "equal_installments"}};
}  // namespace

std::string_view enum_text(PlanChoice::Kind kind) { return text_in(kPlanKinds, kind); }
bool parse_enum(std::string_view text, PlanChoice::Kind& out) { return parse_in(kPlanKinds, text, out); }

std::expected<std::vector<PlannedInstallment>, QuoteError> build_installment_plan(Dirhams amount, PlanChoice plan,
                                                                                  const CalendarDate& first_due) {
  // A full payment is one instalment, seq 1, holding the whole amount, and no count is checked.
  if (plan.kind == PlanChoice::Kind::full) return std::vector<PlannedInstallment>{{first_due, 1, amount}};
  const std::uint32_t count = plan.count;
  if (count < 1 || count > kMostInstallments) return std::unexpected(QuoteError{QuoteError::Kind::bad_plan});
  // Each instalment must get at least one dirham.
  if (amount.value() < static_cast<std::int64_t>(count)) {
    return std::unexpected(QuoteError{QuoteError::Kind::too_small, count, amount});
  }
  std::int64_t base = amount.value() / count;
  // For 100000 in 3 parts, the base 33333 is floored to 33000 and the last part is 34000. For 2500
  // in 3 parts, the base 833 is under one dinar and stays, and the last part is 834.
  if (base >= kDinar) base -= base % kDinar;
  // (count - 1) × base never exceeds the amount, so the last share cannot overflow.
  const std::int64_t last = amount.value() - static_cast<std::int64_t>(count - 1) * base;
  std::vector<PlannedInstallment> plan_out;
  plan_out.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Each due date is counted from first_due, not from the previous one, so a day-31 plan gives
    // Jan 31, Feb 28, then Mar 31.
    plan_out.push_back(
        PlannedInstallment{month_on_day(first_due, i, first_due.day), i + 1, Dirhams(i + 1 == count ? last : base)});
  }
  return plan_out;
}

}  // namespace zuvo::core
