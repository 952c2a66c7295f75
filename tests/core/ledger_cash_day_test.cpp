// The cash day's sums, its seven lines in fixed order, and their Arabic counted wording.
#include <gtest/gtest.h>

#include <climits>

#include "core/cash_day.h"
#include "tests/support/money.h"

namespace zuvo::core {
namespace {

// The sign carries the direction: positive amounts are cash in, negative ones cash out.
CashMovement mv(EntryKind kind, std::int64_t amount) { return CashMovement{Dirhams(amount), kind}; }

// cash_in sums the positive amounts and cash_out the sizes of the negative ones. Expected is
// opening + in - out: 100000 + 145700 - 90000 = 155700. Transfers are split by sign into two
// lines, and the earning lands in adjustments.
TEST(CashDay, AWholeDayInAnyEntryOrderGivesTheLinesInFixedOrder) {
  // Entered out of line order on purpose.
  std::vector<CashMovement> day = {
      mv(EntryKind::transfer, -40000), mv(EntryKind::expense, -12500), mv(EntryKind::payment, 50000),
      mv(EntryKind::earning, 700),     mv(EntryKind::payment, 50000),  mv(EntryKind::refund, -5000),
      mv(EntryKind::payout, -30000),   mv(EntryKind::expense, -2500),  mv(EntryKind::transfer, 20000),
      mv(EntryKind::payment, 25000),
  };
  auto summary = describe_cash_movements(Dirhams(100000), day);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->cash_in, 50000 + 50000 + 25000 + 20000 + 700);
  EXPECT_EQ(summary->cash_out, 40000 + 12500 + 5000 + 30000 + 2500);
  EXPECT_EQ(summary->expected, 100000 + 145700 - 90000);
  struct Want {
    const char* kind;
    const char* label;
    std::int64_t amount;
  };
  // Line amounts are net per kind: two payments of 50000 and one of 25000 give 125000. The two
  // expenses take the dual form with no digit.
  const Want want[] = {
      {"receipts", "مقبوضات الطلاب (3 إيصالات)", 125000},
      {"expenses", "المصروفات (مصروفان)", -15000},
      {"payouts", "صرف الأجور والمستحقات (1 سند)", -30000},
      {"refunds", "الاسترجاعات (1 استرجاع)", -5000},
      {"transfers_in", "تحويلات واردة", 20000},
      {"transfers_out", "تحويلات صادرة", -40000},
      {"adjustments", "تسويات وتصحيحات", 700},
  };
  ASSERT_EQ(summary->lines.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(summary->lines[i].kind, want[i].kind);
    EXPECT_EQ(summary->lines[i].label, want[i].label);
    EXPECT_EQ(summary->lines[i].amount, want[i].amount);
  }
}

// Only movements in a kind's usual direction are counted in its label, while every movement moves
// the line amount and cash_in or cash_out.
TEST(CashDay, ReversalsMoveTheirLineButAreNotCounted) {
  // A receipt of an earlier day voided today: the reversal carries the payment kind.
  auto voided = describe_cash_movements(kZeroDirhams, {mv(EntryKind::payment, -8000)});
  ASSERT_TRUE(voided);
  ASSERT_EQ(voided->lines.size(), 1u);
  // A count of zero takes the same form count_phrase gives for 11 and 100.
  EXPECT_EQ(voided->lines[0].label, "مقبوضات الطلاب (0 إيصالاً)");
  EXPECT_EQ(voided->lines[0].amount, -8000);
  EXPECT_EQ(voided->cash_out, 8000);
  EXPECT_EQ(voided->expected, -8000);

  // Taken and voided the same day.
  auto netted = describe_cash_movements(kZeroDirhams, {mv(EntryKind::payment, 8000), mv(EntryKind::payment, -8000)});
  ASSERT_TRUE(netted);
  EXPECT_EQ(netted->lines[0].label, "مقبوضات الطلاب (1 إيصال)");
  EXPECT_EQ(netted->lines[0].amount, 0);
  EXPECT_EQ(netted->cash_in, 8000);
  EXPECT_EQ(netted->cash_out, 8000);

  // A reversed expense raises the expenses line without counting as an expense.
  auto reversed = describe_cash_movements(kZeroDirhams, {mv(EntryKind::expense, -300), mv(EntryKind::expense, 300)});
  ASSERT_TRUE(reversed);
  EXPECT_EQ(reversed->lines[0].label, "المصروفات (1 مصروف)");
}

// With no movements there are no lines at all, not seven zero lines.
TEST(CashDay, EmptyDayExpectsTheOpening) {
  auto summary = describe_cash_movements(Dirhams(4200), {});
  ASSERT_TRUE(summary);
  EXPECT_TRUE(summary->lines.empty());
  EXPECT_EQ(summary->cash_in, 0);
  EXPECT_EQ(summary->cash_out, 0);
  EXPECT_EQ(summary->expected, 4200);
}

// Each case returns an empty result: a sum past INT64_MAX, an INT64_MIN outflow whose size cannot
// be negated, and an opening plus cash_in past the limit.
TEST(CashDay, SumsAreOverflowChecked) {
  EXPECT_FALSE(describe_cash_movements(kZeroDirhams, {mv(EntryKind::payment, INT64_MAX), mv(EntryKind::payment, 1)}));
  EXPECT_FALSE(describe_cash_movements(kZeroDirhams, {mv(EntryKind::expense, INT64_MIN)}));  // its negation
  EXPECT_FALSE(describe_cash_movements(Dirhams(INT64_MAX), {mv(EntryKind::payment, 1)}));    // the expected amount
}

// 1 and 3 to 10 use the singular or plural with a digit, 2 uses the dual alone, and 0 and 11
// upward use the last form with a digit.
TEST(CountPhrase, FollowsArabicNumberAgreement) {
  struct Case {
    std::int64_t n;
    const char* phrase;
  };
  const Case cases[] = {{0, "0 إيصالاً"},    {1, "1 إيصال"},    {2, "إيصالان"},     {3, "3 إيصالات"},
                        {10, "10 إيصالات"}, {11, "11 إيصالاً"}, {100, "100 إيصالاً"}};
  for (const Case& c : cases) EXPECT_EQ(count_phrase(c.n, "إيصال", "إيصالان", "إيصالات", "إيصالاً"), c.phrase);
}

}  // namespace
}  // namespace zuvo::core
