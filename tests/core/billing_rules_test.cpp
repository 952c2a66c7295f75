// Billing's small rules: month names and charge labels, the percent text, allocation oldest due
// first, the months a monthly enrolment owes, and its every-month discount.
#include <gtest/gtest.h>

#include "core/billing.h"
#include "core/billing_text.h"
#include "core/dues.h"
#include "core/monthly_billing.h"
#include "core/sent_choice.h"
#include "tests/support/money.h"

namespace zuvo::core {
namespace {

// Calls billing's plain functions directly: the text helpers, allocate_payment over OpenDue lists,
// due_months over MonthlyTerms, and monthly_discount over a price. day() dereferences make_date
// without a check, so every date passed to it must be real. Table cases are labelled through
// SCOPED_TRACE or the streamed key, so a failure names its row.
CalendarDate day(std::int32_t y, std::uint8_t m, std::uint8_t d) { return *make_date(y, m, d); }

TEST(BillingText, MonthNamesLabelsAndPercents) {
  EXPECT_EQ(month_name_ar(day(2025, 3, 15)), "شهر مارس 2025");
  EXPECT_EQ(month_name_ar(day(2024, 12, 1)), "شهر ديسمبر 2024");
  EXPECT_EQ(arabic_month_name(1), "يناير");
  // Month 13 gives an empty name, not an error.
  EXPECT_EQ(arabic_month_name(13), "");
  EXPECT_EQ(monthly_charge_label(course_label("رياضيات", "أ"), day(2025, 5, 1)), "رياضيات — أ · شهر مايو 2025");
  EXPECT_EQ(installment_label("رياضيات — أ", 2, 3), "رياضيات — أ · القسط 2 من 3");
  // One instalment out of one returns the base label unchanged, with no instalment suffix.
  EXPECT_EQ(installment_label("رياضيات — أ", 1, 1), "رياضيات — أ");
  // Basis points are hundredths of a percent and print with trailing zeros dropped. 1250 gives
  // 12.5, 1205 keeps its inner zero as 12.05, and 5 gives 0.05.
  const std::pair<std::uint32_t, const char*> percents[] = {{4000, "40"}, {1250, "12.5"}, {1234, "12.34"}, {5, "0.05"},
                                                            {0, "0"},     {10000, "100"}, {1205, "12.05"}};
  for (const auto& [bp, text] : percents) EXPECT_EQ(percent_text(bp), text) << bp;
  EXPECT_EQ(SentChoice<PaymentMethod>("Cash").known(), std::nullopt);  // exact, letter case included
  // An unknown choice keeps the text that was sent, so it can still be reported.
  EXPECT_EQ(SentChoice<PaymentMethod>("Cash").unknown_text(), "Cash");
  EXPECT_EQ(SentChoice<PaymentMethod>("transfer").known(), PaymentMethod::transfer);
  EXPECT_EQ(charge_income_account(ChargeKind::monthly), 4150);
}

TEST(Allocation, OldestDueFirstTheLastShareMayBePartial) {
  // The dues are listed out of date order, so the result shows that allocate_payment sorts them by
  // due date itself.
  const std::vector<OpenDue> dues = {
      {"c", day(2025, 3, 5), Dirhams(30000), "March"},
      {"a", day(2025, 1, 5), Dirhams(30000), "January"},
      {"b", day(2025, 2, 5), Dirhams(30000), "February"},
      {"z", day(2025, 1, 1), Dirhams(0), "settled"},  // nothing open: never served
  };
  // 45000 pays a (January) in full with 30000, which leaves 15000 for b (February). c gets nothing
  // and the remainder is 0.
  AllocationPlan plan = allocate_payment(Dirhams(45000), dues);
  EXPECT_EQ(plan.allocations, (std::vector<Allocation>{{"a", Dirhams(30000)}, {"b", Dirhams(15000)}}));
  EXPECT_EQ(plan.remainder, 0);

  // 100000 covers all three open dues (90000), and the 10000 left over comes back as the
  // remainder. z has nothing open, so it never becomes an allocation and the count is 3, not 4.
  AllocationPlan over = allocate_payment(Dirhams(100000), dues);
  EXPECT_EQ(over.allocations.size(), 3u);
  EXPECT_EQ(over.remainder, 10000);

  // The same due date: the id that sorts first byte by byte, a prefix before a longer id.
  const std::vector<OpenDue> same_day = {{"ab", day(2025, 1, 5), Dirhams(10), ""},
                                         {"a", day(2025, 1, 5), Dirhams(10), ""}};
  EXPECT_EQ(allocate_payment(Dirhams(15), same_day).allocations,
            (std::vector<Allocation>{{"a", Dirhams(10)}, {"ab", Dirhams(5)}}));

  // A zero or negative amount allocates nothing and returns the amount itself as the remainder,
  // even when it is negative.
  for (std::int64_t amount : {0, -5}) {
    AllocationPlan none = allocate_payment(Dirhams(amount), dues);
    EXPECT_TRUE(none.allocations.empty());
    EXPECT_EQ(none.remainder, amount);
  }
}

// Formats each date as text, so the case tables can compare against plain strings.
std::vector<std::string> texts(const std::vector<CalendarDate>& dates) {
  std::vector<std::string> out;
  for (const CalendarDate& d : dates) out.push_back(format_date(d));
  return out;
}

TEST(MonthlyBilling, TheMonthsOwedUpToTodayAndTheEnd) {
  struct Case {
    const char* name;
    MonthlyTerms terms;
    CalendarDate today;
    std::vector<std::string> expected;
  };
  // The first month falls on the enrolment date and later months on the billing day. A date after
  // today is left out, so 14 April stops before 15 April. Charged months are matched by their
  // YYYY-MM text. A freeze removes the dates inside it, both ends included, and a freeze with no
  // end removes all later ones. The billed-through date holds back its own month and every earlier
  // one.
  const Case cases[] = {
      {"the first on the enrolment day, then the billing day",
       {day(2025, 1, 31), 28, {}, {}, {}},
       day(2025, 3, 30),
       {"2025-01-31", "2025-02-28", "2025-03-28"}},
      {"no billing day means the 1st",
       {day(2025, 1, 31), {}, {}, {}, {}},
       day(2025, 3, 1),
       {"2025-01-31", "2025-02-01", "2025-03-01"}},
      {"a month not yet reached",
       {day(2025, 1, 15), 15, {}, {}, {}},
       day(2025, 4, 14),
       {"2025-01-15", "2025-02-15", "2025-03-15"}},
      {"months already charged",
       {day(2025, 1, 15), 15, {}, {}, {"2025-01", "2025-03"}},
       day(2025, 4, 15),
       {"2025-02-15", "2025-04-15"}},
      {"a freeze with no end",
       {day(2025, 1, 15), 15, {}, {{day(2025, 2, 1), {}}}, {}},
       day(2026, 6, 1),
       {"2025-01-15"}},
      {"a freeze of one month, ends included",
       {day(2025, 1, 15), 15, {}, {{day(2025, 2, 15), day(2025, 3, 15)}}, {}},
       day(2025, 4, 30),
       {"2025-01-15", "2025-04-15"}},
      {"the end date", {day(2025, 1, 15), 15, day(2025, 2, 20), {}, {}}, day(2025, 6, 1), {"2025-01-15", "2025-02-15"}},
      {"enrolled after today", {day(2025, 5, 1), 1, {}, {}, {}}, day(2025, 4, 30), {}},
      {"months up to the billed-through month, across a year end, charged or not",
       {day(2024, 11, 15), 15, {}, {}, {"2025-02"}, day(2025, 1, 1)},
       day(2025, 3, 15),
       {"2025-03-15"}},
      {"a billed-through month of an earlier year holds back nothing",
       {day(2025, 1, 15), 15, {}, {}, {}, day(2024, 12, 31)},
       day(2025, 2, 15),
       {"2025-01-15", "2025-02-15"}},
  };
  // SCOPED_TRACE tags a failure with the case name, because every case goes through the same
  // EXPECT.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(texts(due_months(c.terms, c.today)), c.expected);
  }
  // The walk is bounded: a century of months at most.
  EXPECT_EQ(due_months({day(1900, 1, 1), 1, {}, {}, {}}, day(2200, 1, 1)).size(), 1201u);
  // The period text keeps only the year and month, the same form the charged-months list uses.
  EXPECT_EQ(period_month_text(day(2025, 3, 9)), "2025-03");
}

TEST(MonthlyBilling, TheEveryMonthDiscount) {
  struct Case {
    std::optional<std::int64_t> bp;
    std::optional<std::int64_t> dh;
    std::int64_t expected;
  };
  const Case cases[] = {
      {1250, {}, 4375},     // 12.5 % of 35000
      {12000, {}, 35000},   // capped at 100 %
      {-5, {}, 0},          // a negative rate counts as none
      {4294967296, {}, 0},  // so does one beyond 32 bits
      {1000, 99999, 3500},  // the rate wins over an amount
      {{}, 50000, 35000},   // an amount is capped at the price
      {{}, 2000, 2000},    {{}, {}, 0},
  };
  // An absent dh stays nullopt rather than zero, so the {}/{} row tests having no discount at all.
  for (const Case& c : cases) {
    std::optional<Dirhams> fixed = c.dh ? std::optional<Dirhams>(Dirhams(*c.dh)) : std::nullopt;
    auto discount = monthly_discount(Dirhams(35000), c.bp, fixed);
    // Every case must return a value, including the out-of-range rates, so those rates count as
    // zero instead of being refused.
    ASSERT_TRUE(discount);
    EXPECT_EQ(*discount, c.expected);
  }
}

}  // namespace
}  // namespace zuvo::core
