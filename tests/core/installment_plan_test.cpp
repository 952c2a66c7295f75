// Money of the instalment plan: first-month proration, equal instalments floored to whole dinars
// with the last absorbing the remainder, due dates cut to short months, and the plan's refusals.
#include "core/installment_plan.h"

#include <gtest/gtest.h>

#include "tests/support/money.h"

namespace zuvo::core {
namespace {

CalendarDate day(std::int32_t y, std::uint8_t m, std::uint8_t d) { return *make_date(y, m, d); }

TEST(InstallmentPlan, ProratesTheFirstMonthByTheDaysLeft) {
  struct Case {
    std::int64_t price;
    CalendarDate first;
    bool prorate;
    std::int64_t expected;
  };
  const Case cases[] = {
      {60000, day(2025, 4, 16), true, 30000},   // 15 of 30 days
      {100000, day(2025, 1, 10), true, 70968},  // 22/31 = 70967.74
      {58000, day(2024, 2, 20), true, 20000},   // 10 of 29 days in a leap February
      {58000, day(2025, 2, 20), true, 18643},   // 9 of 28 days: 18642.86
      {100000, day(2025, 1, 1), true, 100000},  // the whole month
      {100000, day(2025, 1, 31), true, 3226},   // one day: 3225.8
      {1, day(2025, 4, 16), true, 1},           // 0.5 rounds up: the remainder is exactly half
      {100000, day(2025, 1, 10), false, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(format_date(c.first) + " " + std::to_string(c.price));
    EXPECT_EQ(prorate_first_month(Dirhams(c.price), c.first, c.prorate), c.expected);
  }
  // The product is taken in 128 bits: the largest price does not overflow on the way.
  EXPECT_EQ(prorate_first_month(Dirhams(INT64_MAX), day(2025, 1, 1), true), INT64_MAX);
}

TEST(InstallmentPlan, EqualInstallmentsAreWholeDinarsAndTheLastTakesTheRest) {
  struct Case {
    std::int64_t amount;
    std::uint32_t count;
    std::vector<std::int64_t> expected;
  };
  const Case cases[] = {
      {100000, 3, {33000, 33000, 34000}},
      {2500, 3, {833, 833, 834}},  // below a dinar a share is not floored to dinars
      {1000, 3, {333, 333, 334}},
      {3000, 3, {1000, 1000, 1000}},
      {5999, 2, {2000, 3999}},  // 2999.5 floors to 2 dinars, the last absorbs 1999
      {7, 7, {1, 1, 1, 1, 1, 1, 1}},
      {99999, 1, {99999}},
      {240000, 24, std::vector<std::int64_t>(24, 10000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.amount) + " in " + std::to_string(c.count));
    auto plan = build_installment_plan(Dirhams(c.amount), PlanChoice::equal_installments(c.count), day(2025, 3, 5));
    ASSERT_TRUE(plan);
    std::vector<std::int64_t> amounts;
    for (const PlannedInstallment& due : *plan) amounts.push_back(due.amount_dh.value());
    EXPECT_EQ(amounts, c.expected);
    EXPECT_EQ(plan->back().seq, c.count);
    EXPECT_GE(plan->back().amount_dh, plan->front().amount_dh);
  }
}

TEST(InstallmentPlan, EachDueDateCountsFromTheFirstAndIsCutToShortMonths) {
  auto plan = build_installment_plan(Dirhams(400000), PlanChoice::equal_installments(4), day(2024, 1, 31));
  ASSERT_TRUE(plan);
  std::vector<std::string> dates;
  for (const PlannedInstallment& due : *plan) dates.push_back(format_date(due.due_date));
  // February is cut, March goes back to the 31st; December rolls into the next year.
  EXPECT_EQ(dates, (std::vector<std::string>{"2024-01-31", "2024-02-29", "2024-03-31", "2024-04-30"}));
  EXPECT_EQ(format_date(month_on_day(day(2025, 11, 30), 3, 30)), "2026-02-28");
  EXPECT_EQ(format_date(month_on_day(day(2025, 1, 15), 0, 15)), "2025-01-15");

  auto full = build_installment_plan(Dirhams(5), PlanChoice::full(), day(2025, 2, 1));
  ASSERT_TRUE(full);
  EXPECT_EQ(*full, (std::vector<PlannedInstallment>{{day(2025, 2, 1), 1, Dirhams(5)}}));
}

TEST(InstallmentPlan, RefusesCountsOutsideOneToTwentyFourAndAmountsTooSmallToSplit) {
  for (std::uint32_t count : {0u, 25u, 4294967295u}) {
    auto plan = build_installment_plan(Dirhams(100000), PlanChoice::equal_installments(count), day(2025, 1, 1));
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.error().text(), "خطة الدفع غير صحيحة.");
  }
  auto small = build_installment_plan(Dirhams(2), PlanChoice::equal_installments(3), day(2025, 1, 1));
  ASSERT_FALSE(small);
  EXPECT_EQ(small.error().text(),
            "المبلغ 0.002 د.ل أصغر من أن يُقسَّم على 3 أقساط؛ اختر عدداً أقل من الأقساط أو الدفع كاملاً.");
}

}  // namespace
}  // namespace zuvo::core
