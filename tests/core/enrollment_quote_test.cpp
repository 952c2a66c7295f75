// The enrolment quote's money: price and prorated first month, discounts in basis points (half
// up) and in dirhams, fee lines, the fee total on the first instalment, and the refusals in the
// order they are met.
#include "core/enrollment_quote.h"

#include <gtest/gtest.h>

#include "tests/support/money.h"

namespace zuvo::core {
namespace {

// Tests quote_enrollment on requests built by QuoteCase, a chainable builder. Its constructor sets
// a group of the given price with 10 places and none taken, and a first due date of 31 January
// 2025, the same as today. percent, fixed, fee and in add a discount, a fee item or an instalment
// plan. Each fee call pushes the request item and its price at the same index, so id "fee-N" lines
// up with facts.fees[N]. Each result is a std::expected, checked either for its amounts and lines
// or for its error text.
CalendarDate day(std::int32_t y, std::uint8_t m, std::uint8_t d) { return *make_date(y, m, d); }

struct QuoteCase {
  EnrollRequest request;
  QuoteFacts facts;

  QuoteCase(std::int64_t price, PricingType pricing = PricingType::fixed) {
    request.group_id = "g1";
    request.first_due_date = day(2025, 1, 31);
    request.today = request.first_due_date;
    facts.group =
        GroupQuoteRow{"g1", "إنجليزي", "مسائي", pricing, Dirhams(price), 10, 0, "2025-01-01", GroupStatus::open};
  }
  QuoteCase& percent(std::int64_t bp, std::string reason = "") {
    request.discount = RequestedDiscount{BasisPoints(bp), std::move(reason)};
    return *this;
  }
  QuoteCase& fixed(std::int64_t dh) {
    request.discount = RequestedDiscount{Dirhams(dh), ""};
    return *this;
  }
  QuoteCase& fee(std::int64_t price, std::uint32_t qty, std::string name = "كتاب") {
    request.fee_items.push_back({"fee-" + std::to_string(request.fee_items.size()), qty});
    facts.fees.push_back(FeeItemPrice{std::move(name), Dirhams(price)});
    return *this;
  }
  QuoteCase& in(std::uint32_t count) {
    request.plan = PlanChoice::equal_installments(count);
    return *this;
  }
  // quote() is const, so one QuoteCase can be quoted again after more chained changes, as the
  // monthly test does.
  std::expected<EnrollQuote, QuoteError> quote() const { return quote_enrollment(request, facts); }
};

std::vector<std::int64_t> amounts(const std::vector<PlannedInstallment>& dues) {
  std::vector<std::int64_t> out;
  for (const PlannedInstallment& due : dues) out.push_back(due.amount_dh.value());
  return out;
}

TEST(EnrollmentQuote, FeesAreLinesOfTheirOwnAndJoinTheFirstInstallmentOnly) {
  // 100000 in 3 instalments splits as 33000, 33000 and 34000, with the remainder on the last. The
  // fees, 5000 x 2 = 10000 plus 7000 x 0 = 0, join only the first instalment, giving 43000 and a
  // total of 110000.
  auto quote = QuoteCase(100000).in(3).fee(5000, 2).fee(7000, 0, "زي").quote();
  ASSERT_TRUE(quote);
  EXPECT_EQ(amounts(quote->course_installments), (std::vector<std::int64_t>{33000, 33000, 34000}));
  EXPECT_EQ(amounts(quote->installments), (std::vector<std::int64_t>{43000, 33000, 34000}));
  // The second due is one month after 31 January, cut to 28 February 2025.
  EXPECT_EQ(format_date(quote->installments[1].due_date), "2025-02-28");
  ASSERT_EQ(quote->lines.size(), 3u);
  EXPECT_EQ(quote->lines[0].label, "إنجليزي — مسائي");
  EXPECT_EQ(quote->lines[0].amount_dh, 100000);
  EXPECT_EQ(quote->lines[1].label, "كتاب × 2");
  EXPECT_EQ(quote->lines[1].amount_dh, 10000);
  EXPECT_EQ(quote->lines[2].label, "زي");  // a quantity of 0 is a line of 0 under the bare name
  EXPECT_EQ(quote->lines[2].amount_dh, 0);
  EXPECT_EQ(quote_line_kind_text(quote->lines[1].kind), "fee");
  // The zero-quantity fee still counts as a fee charge, so there are two.
  ASSERT_EQ(quote->fee_charges.size(), 2u);
  EXPECT_EQ(quote->fee_charges[0].name, "كتاب");
  EXPECT_EQ(quote->total_dh, 110000);
  // A fixed-price group has no billing day.
  EXPECT_FALSE(quote->billing_day);
  EXPECT_FALSE(quote->has_discount);
}

TEST(EnrollmentQuote, DiscountsInBasisPointsRoundHalfUpAndInDirhamsStayWithinThePrice) {
  struct Case {
    const char* name;
    QuoteCase input;
    std::int64_t discount;
  };
  // Rounding is half up. 3333 x 1250 / 10000 = 416.625 gives 417, 4999 x 1 / 10000 = 0.4999 gives
  // 0, and 5000 x 1 / 10000 = 0.5 gives 1.
  const Case cases[] = {
      {"12.5 % of 3333 is 416.625", QuoteCase(3333).percent(1250), 417},
      {"1 bp of 4999 rounds to nothing", QuoteCase(4999).percent(1), 0},
      {"1 bp of 5000 is exactly half", QuoteCase(5000).percent(1), 1},
      {"the whole price", QuoteCase(100000).percent(10000), 100000},
      {"a fixed amount equal to the price", QuoteCase(100000).fixed(100000), 100000},
      {"a fixed amount", QuoteCase(100000).fixed(2500), 2500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto quote = c.input.quote();
    ASSERT_TRUE(quote);
    EXPECT_EQ(quote->discount_dh, c.discount);
    // In each case net equals gross minus the discount.
    EXPECT_EQ(quote->net_dh.value(), quote->gross_dh.value() - c.discount);
    EXPECT_EQ(quote->has_discount, c.discount > 0);
    EXPECT_EQ(quote->lines.size(), c.discount > 0 ? 2u : 1u);  // no discount line for a discount of 0
  }
  auto reasoned = QuoteCase(10000).percent(1000, "أخوة").quote();
  ASSERT_TRUE(reasoned);
  EXPECT_EQ(reasoned->lines[1].label, "خصم — أخوة");
  // The discount line has a negative amount, and a reason follows the label after a dash. Without
  // a reason the label is bare.
  EXPECT_EQ(reasoned->lines[1].amount_dh, -1000);
  EXPECT_EQ(QuoteCase(10000).fixed(10).quote()->lines[1].label, "خصم");
}

TEST(EnrollmentQuote, AFullDiscountLeavesOnlyTheFeesToPlan) {
  // Nothing of the course is left to split, so an out-of-range count is not refused.
  auto quote = QuoteCase(100000).percent(10000).in(30).fee(5000, 1).quote();
  ASSERT_TRUE(quote);
  EXPECT_EQ(quote->net_dh, 0);
  EXPECT_TRUE(quote->course_installments.empty());
  // Only the fee's 5000 is left, as a single due.
  EXPECT_EQ(amounts(quote->installments), (std::vector<std::int64_t>{5000}));
  EXPECT_EQ(quote->total_dh, 5000);
  auto nothing = QuoteCase(100000).percent(10000).quote();
  ASSERT_TRUE(nothing);
  // With no fees either, the plan has no dues at all.
  EXPECT_TRUE(nothing->installments.empty());
}

TEST(EnrollmentQuote, AMonthlyGroupProratesItsFirstMonthAndPaysItAtOnce) {
  QuoteCase monthly(58000, PricingType::monthly);
  monthly.facts.prorate_first_month = true;
  // From 20 February 2024 to the end of the month is 10 days out of 29 (a leap year), so the first
  // month is 58000 x 10 / 29 = 20000.
  monthly.request.first_due_date = day(2024, 2, 20);
  auto quote = monthly.in(3).quote();
  ASSERT_TRUE(quote);
  EXPECT_EQ(quote->pricing, Pricing::monthly);
  EXPECT_EQ(quote->gross_dh, 20000);
  EXPECT_EQ(quote->list_price_dh, 58000);
  // The billing day comes from the day of the first due date.
  EXPECT_EQ(quote->billing_day, 20);
  EXPECT_EQ(amounts(quote->installments), (std::vector<std::int64_t>{20000}));  // one due whatever the plan
  // A fixed discount is compared with the prorated month, not the monthly price.
  EXPECT_TRUE(monthly.fixed(20000).quote());
  // fixed() replaces the discount set before, so this asks for 20001, one above the prorated
  // 20000.
  auto above = monthly.fixed(20001).quote();
  ASSERT_FALSE(above);
  EXPECT_EQ(above.error().text(), "الخصم أكبر من السعر.");

  QuoteCase late(58000, PricingType::monthly);
  late.request.first_due_date = day(2025, 3, 31);
  // A first due date on the 31st is capped to billing day 28.
  EXPECT_EQ(late.quote()->billing_day, 28);
  // prorate_first_month is not set on this case, so gross is the whole monthly price.
  EXPECT_EQ(late.quote()->gross_dh, 58000);  // the centre charges the first month in full
}

TEST(EnrollmentQuote, ReportsAFullGroupWithoutRefusingIt) {
  QuoteCase full(1000);
  // The group counts as full once enrolled reaches the capacity of 10. The quote still succeeds
  // and only flags it.
  full.facts.group.enrolled = 10;
  EXPECT_TRUE(full.quote()->group_full);
  full.facts.group.enrolled = 9;
  EXPECT_FALSE(full.quote()->group_full);
}

TEST(EnrollmentQuote, RefusalsComeInTheOrderTheyAreMet) {
  // Resetting the price leaves facts.fees[0] empty, which stands for an item the group does not
  // offer.
  QuoteCase unknown_fee = QuoteCase(1000).fee(100, 1);
  unknown_fee.facts.fees[0].reset();
  struct Case {
    const char* name;
    QuoteCase input;
    std::string text;
  };
  // The checks are met in this order: price, rate, discount against price, fee items, fee amount
  // overflow, fee total overflow, grand total overflow, then the plan. A price of -1 with a 200 %
  // rate reports the plan text, which shows the price is checked first. (INT64_MAX / 2 + 1) x 2 is
  // more than INT64_MAX.
  const Case cases[] = {
      {"negative price before the discount", QuoteCase(-1).percent(20000), "خطة الدفع غير صحيحة."},
      {"a rate above 100 %", QuoteCase(1000).percent(10001), "قيمة الخصم غير صحيحة."},
      {"a huge rate", QuoteCase(1000).percent(INT64_MAX), "قيمة الخصم غير صحيحة."},
      {"the discount before the fee items", QuoteCase(1000).fixed(1001).fee(1, 1), "الخصم أكبر من السعر."},
      {"a fee item not offered", unknown_fee, "بند الرسوم غير متاح."},
      {"a fee amount beyond 64 bits", QuoteCase(1000).fee(INT64_MAX / 2 + 1, 2), "money overflow"},
      {"the fee total", QuoteCase(1000).fee(INT64_MAX, 1).fee(1, 1), "money overflow"},
      {"the total", QuoteCase(1).fee(INT64_MAX, 1), "money overflow"},
      {"the plan after the fees", QuoteCase(1000).in(25).fee(1, 1), "خطة الدفع غير صحيحة."},
      {"too small to split", QuoteCase(2).in(3),
       "المبلغ 0.002 د.ل أصغر من أن يُقسَّم على 3 أقساط؛ اختر عدداً أقل من الأقساط أو الدفع كاملاً."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto quote = c.input.quote();
    ASSERT_FALSE(quote);
    // Only the error text is compared, so each case is told apart by its message.
    EXPECT_EQ(quote.error().text(), c.text);
  }
}

}  // namespace
}  // namespace zuvo::core
