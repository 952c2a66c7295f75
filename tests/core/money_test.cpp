// Money arithmetic: overflow at the edges, half-up percentages, the dinar text.
#include <gtest/gtest.h>

#include "core/money.h"

namespace zuvo::core {
namespace {

TEST(Money, SumsDetectOverflowAtBothEnds) {
  EXPECT_EQ(checked_add(INT64_MAX - 1, 1), INT64_MAX);
  EXPECT_FALSE(checked_add(INT64_MAX, 1));
  EXPECT_FALSE(checked_sub(INT64_MIN, 1));
  EXPECT_FALSE(checked_neg(INT64_MIN));
  EXPECT_FALSE(checked_mul(INT64_MAX / 2 + 1, 2));
  // Order matters: the first step that leaves the range fails even if later steps come back.
  EXPECT_FALSE(checked_sum({INT64_MAX, 1, -1}));
  EXPECT_EQ(checked_sum({INT64_MAX, -1, 1}), INT64_MAX);
  EXPECT_FALSE(MoneySum().add(INT64_MAX).add(1).sub(5).total());
}

TEST(Money, PercentOfRoundsHalfUpInWideArithmetic) {
  struct Case {
    Dirhams amount;
    BasisPoints bp;
    std::optional<Dirhams> expected;
  };
  const Case cases[] = {
      {10000, 1250, 1250},
      {3, 5000, 2},        // 1.5 rounds up
      {1, 4999, 0},        // 0.4999 rounds down
      {1, 5000, 1},        // exactly half rounds up
      {-3, 5000, -2},      // half away from zero
      {INT64_MAX, 10000, INT64_MAX},
      {INT64_MAX, 10001, std::nullopt},
      {INT64_MIN, 10000, INT64_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.amount) + " x " + std::to_string(c.bp));
    auto got = percent_of(c.amount, c.bp);
    if (c.expected) {
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, *c.expected);
    } else {
      EXPECT_FALSE(got);
    }
  }
}

TEST(Money, TextWritesDinarsWithThreeDecimals) {
  struct Case {
    Dirhams amount;
    const char* text;
  };
  const Case cases[] = {{0, "0.000"},       {2, "0.002"},         {58000, "58.000"},
                        {-1500, "-1.500"},  {12500, "12.500"},    {-1, "-0.001"},
                        {INT64_MIN, "-9223372036854775.808"}, {INT64_MAX, "9223372036854775.807"}};
  for (const Case& c : cases) EXPECT_EQ(money_text(c.amount), c.text);
}

}  // namespace
}  // namespace zuvo::core
